#pragma once

// What a screen is told of the store's changes, one kind at a time: a shop with a record of every
// kind, a commit for each kind that names one of its records, and the check that a widget
// refreshes on exactly the kinds it shows.

#include <gtest/gtest.h>

#include <QObject>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "support/counter_fixture.h"

namespace zv::test {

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

// A row of a screens' table: the screen, how it is made and the kinds it shows.
struct FollowCase {
    const char* screen;
    std::function<QWidget*()> make;
    std::set<std::string> shown;
};

// Makes each case's screen, pushes it on the fixture's navigator unless it came up by itself (a
// sheet shows itself), and checks that it follows exactly the kinds it shows.
void expectEachFollowsOnly(CounterFixture& f, const std::vector<FollowCase>& cases);

// A shop with a record of every kind, the modules named turned on first.
class FollowsStore : public ::testing::Test {
  protected:
    explicit FollowsStore(std::initializer_list<bool AppSettings::*> modules = {}) {
        for (bool AppSettings::*module : modules) inside(f.store).settings.*module = true;
        fillEveryKind(f);
    }
    template <class S>
    S* open(S* screen) {
        f.nav->push(screen);
        settle();
        return screen;
    }
    CounterFixture f;
};

}  // namespace zv::test
