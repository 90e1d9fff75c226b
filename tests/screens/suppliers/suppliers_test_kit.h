#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <memory>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "support/counter_fixture.h"
#include "ui/bidi.h"

namespace zv::test {

// The counter's shop with suppliers, credit purchases and cash in the box.
class SuppliersFixture : public CounterFixture {
  public:
    std::shared_ptr<Party> supplier(const QString& name, double opening = 0) {
        auto p = std::make_shared<Party>();
        p->id = store.newId();
        p->name = name;
        p->supplier = true;
        inside(store).upsertParty(p);
        if (opening != 0) store.setOpening(*p, opening);
        return p;
    }
    // A purchase of one line worth `total`, of which `paid` was paid at once, `daysAgo` days back.
    std::shared_ptr<Invoice> purchase(const std::shared_ptr<Party>& s, double total, double paid = 0,
                                      int daysAgo = 0) {
        if (!stock_) stock_ = product(QStringLiteral("شاحن"), 50, 0);
        std::vector<Line> lines{Line(stock_->id, stock_->name, 1, total, total)};
        PurchaseOptions o;
        o.date = fx.clock.now().addDays(-daysAgo);
        return inside(store).savePurchase(lines, s, paid, o);
    }
    void deposit(double amount) {
        store.addCash(QStringLiteral("deposit"), QStringLiteral("رأس مال"), amount);
    }

    template <class T>
    T* show(T* screen) {
        nav->push(screen);
        settle();
        return screen;
    }
    // The visible children of that name, in the order they were made.
    template <class T = QWidget>
    static QList<T*> shown(QWidget* root, const char* name) {
        QList<T*> out;
        for (T* w : root->findChildren<T*>(QLatin1String(name)))
            if (w->isVisibleTo(root)) out << w;
        return out;
    }
    // The text of the label of that name under the widget, without its direction marks.
    static QString text(QWidget* root, const char* name) {
        auto* l = root->findChild<QLabel*>(QLatin1String(name));
        return l ? withoutBidiMarks(l->text()) : QStringLiteral("<none>");
    }

  private:
    std::shared_ptr<Product> stock_;
};

}  // namespace zv::test
