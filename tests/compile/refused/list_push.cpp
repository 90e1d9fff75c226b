// A list of the store gains a record outside its operations.
#include "data/app_store.h"

void editsTheStore(zv::AppStore& store) {
    store.products.push_back(std::make_shared<zv::Product>());  // refused
}
