#include "data/app_store.h"

namespace zv {

// Until the demonstration shop exists, the demo start gets the fresh store.
void AppStore::_seed() {
    _fresh();
}

}  // namespace zv
