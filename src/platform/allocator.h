#pragma once

namespace zv {

// Set once, as the program starts. The store's records are copied on the UI thread and let go of on
// the saving threads; glibc keeps such small frees in lists that the next large allocation on the UI
// thread then sorts out all at once, a tenth of a millisecond inside a commit. With those lists off,
// each free is put away when it is made, on the thread that makes it. Elsewhere it does nothing.
void tuneAllocator();

}  // namespace zv
