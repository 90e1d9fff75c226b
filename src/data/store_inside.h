#pragma once

// The engine inside an AppStore, with its lists, settings and helpers open: for the data layer's
// own code and for the tests, benchmarks and fuzz targets that set a store up or look into it.
// The layers above the data layer build without ZARVELA_STORE_INSIDE and so cannot include it.

#ifndef ZARVELA_STORE_INSIDE
#error "data/store_inside.h is for the data layer: other layers read AppStore and call its operations"
#endif

#include "data/app_store.h"

namespace zv {

struct StoreInside {
    static StoreEngine& of(AppStore& store) { return store; }
    static const StoreEngine& of(const AppStore& store) { return store; }
};

// Short for StoreInside::of.
inline StoreEngine& inside(AppStore& store) {
    return StoreInside::of(store);
}
inline const StoreEngine& inside(const AppStore& store) {
    return StoreInside::of(store);
}

}  // namespace zv
