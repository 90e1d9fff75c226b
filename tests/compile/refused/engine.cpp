// The engine is reached by a cast from the store.
#include "data/app_store.h"

void editsTheStore(zv::AppStore& store) {
    static_cast<zv::StoreEngine&>(store).products.clear();  // refused
}
