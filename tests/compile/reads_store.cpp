// Compiles: everything the refused files try, done the way the other layers may. It shares their
// includes and their store, so a refused file fails because of its own line and nothing else.

#include "data/app_store.h"

double readsTheStore(zv::AppStore& store) {
    double sum = double(store.products.size()) + double(store.customers.empty());
    for (const auto& p : store.products) sum += p->stock;
    for (auto p : store.cash) sum += p->amount;
    const auto first = store.products.front();
    sum += first->price + store.products[0]->cost;
    if (const auto found = store.productById(QStringLiteral("p-1"))) sum += found->price;
    sum += double(store.settings.storeName.size());
    if (store.currentCashier) sum += double(store.currentCashier->name.size());
    const auto ticket = store.openRepair(QStringLiteral("أحمد"), QStringLiteral("جهاز"),
                                         QStringLiteral("شاشة"), QString(), 100);
    sum += ticket->estimate;
    // An edit form works on a copy and hands it to an operation.
    zv::Product copy = *first;
    copy.name = QStringLiteral("اسم جديد");
    store.saveProduct(first, copy);
    store.setStoreOpen(!store.settings.storeOpen);
    return sum;
}
