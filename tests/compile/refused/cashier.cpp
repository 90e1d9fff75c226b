// The signed-in cashier is changed in place.
#include "data/app_store.h"

void editsTheStore(zv::AppStore& store) {
    store.currentCashier->admin = true;  // refused
}
