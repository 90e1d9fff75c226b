// Records met while walking a list are changed in place.
#include "data/app_store.h"

void editsTheStore(zv::AppStore& store) {
    for (const auto& p : store.products) p->price = 0;  // refused
}
