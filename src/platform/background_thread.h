#pragma once

namespace zv {

// Marks the calling thread as one of background work: the system runs it when there is room and
// does not put it ahead of the thread that woke it, so that on a busy machine handing it work does
// not hold up the UI thread. Marking a thread again does nothing.
void markBackgroundThread();

}  // namespace zv
