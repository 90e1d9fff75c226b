#pragma once

// What a screen is told of the store's changes, one kind at a time: a shop with a record of every
// kind, a commit for each kind that names one of its records, and the check that a widget
// refreshes on exactly the kinds it shows.

#include <QObject>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "data/app_store.h"

namespace zv::test {

class CounterFixture;

// Puts a record of every kind the store keeps into the shop, through the store's operations where
// it has one: a customer and a supplier, a purchase and a sale (invoices and cash moves), an order,
// a wallet and a move of it; and two of each kind a screen shows one of: products, devices, used
// buys, repair tickets and installment plans.
void fillEveryKind(CounterFixture& f);

// One commit for each kind of record, naming a record of its list that is not among `spared` and
// changing nothing, and one that changes the shop's footer only. Kinds are named as the classes
// are ("Product", "Party", ...); the settings as "settings".
struct KindChange {
    std::string kind;
    std::function<void()> commit;
};
std::vector<KindChange> everyKindOfChange(AppStore& store, const std::set<const void*>& spared = {});

// Makes every kind of change in turn: the widget refreshes on each kind of `shown` and on a change
// of everything, and on no other kind.
void expectFollowsOnly(const QObject* widget, AppStore& store, const std::set<std::string>& shown,
                       const std::set<const void*>& spared = {});

}  // namespace zv::test
