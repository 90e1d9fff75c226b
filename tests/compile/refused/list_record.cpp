// A record read from a list is changed in place.
#include "data/app_store.h"

void editsTheStore(zv::AppStore& store) {
    store.products.front()->stock = 0;  // refused
}
