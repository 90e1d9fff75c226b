// The record an operation made is changed after it committed.
#include "data/app_store.h"

void editsTheStore(zv::AppStore& store) {
    const auto ticket = store.openRepair(QStringLiteral("أحمد"), QStringLiteral("جهاز"),
                                         QStringLiteral("شاشة"), QString(), 100);
    ticket->estimate = 0;  // refused
}
