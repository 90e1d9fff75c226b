// One of the engine's helpers is called from outside the data layer.
#include "data/app_store.h"

void editsTheStore(zv::AppStore& store) {
    store._commit();  // refused
}
