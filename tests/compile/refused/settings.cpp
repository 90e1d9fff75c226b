// The shop's settings are changed outside their operations.
#include "data/app_store.h"

void editsTheStore(zv::AppStore& store) {
    store.settings.storeName = QStringLiteral("محل");  // refused
}
