// A record leaves a list of the store outside its operations.
#include <vector>

#include "data/app_store.h"

void editsTheStore(zv::AppStore& store) {
    std::erase(store.customers, nullptr);  // refused
}
