/*
 * Puts a signed-in shop with a small catalog and a visible navigator in front of a test, and
 * offers helpers that add records and work the widgets. Records go in through the store's inner
 * access, without the screens. The widget helpers find children by object name and settle after a
 * click, so a test can check the result on its next line.
 */
#include "support/counter_fixture.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "data/app_store.h"
#include "data/store_inside.h"

namespace zv::test {

// Both references point into fx, which therefore has to be declared, and so built, before them.
CounterFixture::CounterFixture() : store(*fx.store), ctx(*fx.ctx) {
    fx.setUpShop();
    // Setup ends with everybody signed out, so the manager, first in the list, signs in here.
    store.login(inside(store).cashiers.front(), QStringLiteral("1234"));
    auto co = store.addCompany(QStringLiteral("سامسونج"));
    auto sec = store.addSection(co->id, QStringLiteral("أجهزة"));
    phones = inside(store).addCategory(sec->id, QStringLiteral("موبايلات"));
    nav = std::make_unique<Navigator>();
    nav->resize(900, 700);
    nav->show();
}

CounterFixture::~CounterFixture() {
    // Dialogs are windows of their own, and one left open would be found by name in a later test.
    // The navigator is skipped here because its unique_ptr deletes it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != nav.get() && w->inherits("QDialog")) delete w;
    nav.reset();
}

std::shared_ptr<Product> CounterFixture::product(const QString& name, double price, double stock,
                                                 bool serialized, const QString& categoryId) {
    auto p = std::make_shared<Product>();
    p->id = store.newId();
    p->name = name;
    p->price = price;
    // The other prices follow from the given one: 50 gives 40 wholesale, 30 for the third price
    // and a cost of 25. A price under 20 makes the third negative.
    p->wholesalePrice = price - 10;
    p->price3 = price - 20;
    p->cost = price / 2;
    p->stock = stock;
    p->serialized = serialized;
    p->categoryId = categoryId;
    inside(store).upsertProduct(p);
    return p;
}

std::shared_ptr<Device> CounterFixture::device(const QString& imei, const Product& product,
                                               const QString& storeId) {
    auto d = std::make_shared<Device>();
    d->id = store.newId();
    d->imei = imei;
    d->productId = product.id;
    d->storeId = storeId;
    d->cost = product.cost;
    d->history.push_back(DeviceEvent{store.clock().now(), QStringLiteral("purchase"), {}, {}});
    inside(store).devices.insert(inside(store).devices.begin(), d);
    // The device was put in the list directly, so the change has to be committed separately.
    inside(store).commit();
    return d;
}

std::shared_ptr<Party> CounterFixture::customer(const QString& name, double balance, double creditLimit) {
    auto c = std::make_shared<Party>();
    c->id = store.newId();
    c->name = name;
    c->phone = QStringLiteral("01012345678");
    c->balance = balance;
    c->creditLimit = creditLimit;
    inside(store).upsertParty(c);
    return c;
}

void CounterFixture::signInCashier() {
    for (const auto& c : inside(store).cashiers)
        if (!c->admin) store.login(c, QStringLiteral("5678"));
}

QString CounterFixture::toastText() const {
    auto labels = nav->window()->findChildren<QLabel*>(QStringLiteral("toast"), Qt::FindDirectChildrenOnly);
    // Several toasts can exist at once; the last child is the newest.
    return labels.isEmpty() ? QString() : labels.back()->text();
}

bool CounterFixture::answerDialog(const char* name, const QList<std::pair<const char*, QString>>& fields,
                                  bool accept) {
    QWidget* dlg = openDialog(name);
    if (!dlg) return false;
    for (const auto& [field, text] : fields) type(dlg, field, text);
    click(dlg, accept ? "yes" : "no");
    return true;
}

void CounterFixture::click(QWidget* root, const char* name) {
    auto* b = root->findChild<QAbstractButton*>(QLatin1String(name));
    if (!b) {
        // Marks the running test as failed and returns, so a mistyped name is reported instead of
        // crashing.
        ADD_FAILURE() << "no button " << name;
        return;
    }
    QTest::mouseClick(b, Qt::LeftButton);
    settle();
}

void CounterFixture::type(QWidget* root, const char* name, const QString& text) {
    auto* field = root->findChild<QLineEdit*>(QLatin1String(name));
    if (!field) {
        ADD_FAILURE() << "no field " << name;
        return;
    }
    // Replaces the whole text at once and emits textChanged but not textEdited, so a screen
    // listening only to the latter would not notice.
    field->setText(text);
}

UsedDraft tradeIn(const std::shared_ptr<Product>& product, const QString& imei, double price) {
    UsedDraft d;
    d.product = product;
    d.imei = imei;
    d.price = price;
    return d;
}

}  // namespace zv::test
