#include "data/app_store.h"

namespace zv {

// Settlements are not spread over open invoices yet.
void AppStore::_allocateAll() {}

}  // namespace zv
