// The data layer's own way into the engine is included from outside it.
#include "data/store_inside.h"

void editsTheStore(zv::AppStore& store) {
    zv::inside(store).products.clear();
}
