// The engine's door to a record that is not const is used from outside the data layer.
#include "data/app_store.h"

void editsTheStore(zv::AppStore& store) {
    store._edit(*store.products.front()).stock = 0;  // refused
}
