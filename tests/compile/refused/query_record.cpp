// A record found by a query is changed in place.
#include "data/app_store.h"

void editsTheStore(zv::AppStore& store) {
    store.productById(QStringLiteral("p-1"))->price = 0;  // refused
}
