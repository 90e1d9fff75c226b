/*
 * Drives the screen that chooses local products and links them to the online shop, with a fake
 * shop answering the requests. A test puts products into the store, and into the fake shop where a
 * match is wanted, connects, opens the screen, then taps cards, the choose-all box or the link
 * button. The choice and the links live in the sync engine and the rows in the screen's model, so
 * results are checked in the engine, the model, the button texts and the toast. The work is
 * asynchronous, so the helpers settle the event loop before anything is read.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "screens/online/tovrix_fixture.h"
#include "screens/online/tovrix_products_screen.h"
#include "ui/card_list.h"
#include "ui/views.h"

namespace zv {
namespace {

using test::settle;
using test::wait;

class TovrixProductsTest : public ::testing::Test, public test::TovrixFixture {
  protected:
    // Puts a product priced 100 into the store with the given barcode and stock. An empty barcode
    // is allowed and shows as "no barcode" on the card.
    std::shared_ptr<Product> product(const QString& name, const QString& barcode, double stock = 5,
                                     const QString& category = QStringLiteral("cat-general")) {
        auto p = f.product(name, 100, stock, false, category);
        // The barcode is set on the object that the fixture made, so the product goes to the store
        // once more to carry it.
        p->barcode = barcode;
        inside(f.store).upsertProduct(p);
        return p;
    }
    TovrixProductsScreen* openScreen() { return screen = open(new TovrixProductsScreen(f.ctx, *sync)); }
    QListView* list() const { return screen->findChild<QListView*>("products"); }
    QStringList names() const {
        QStringList out;
        for (const auto& p : screen->model()->shown()) out << p->name;
        return out;
    }
    // Finds the row by pointer, not by name or id. A product hidden by the search or the company
    // chip gives -1, which tap() catches with its validity check.
    int rowOf(const std::shared_ptr<Product>& p) const {
        const auto& shown = screen->model()->shown();
        for (size_t i = 0; i < shown.size(); ++i)
            if (shown[i] == p) return int(i);
        return -1;
    }
    QString lineOf(const std::shared_ptr<Product>& p) const {
        return screen->model()->index(rowOf(p)).data(CardRole::Subtitle).toString();
    }
    // A tap on the product's card flips its switch.
    void tap(const std::shared_ptr<Product>& p) {
        const QModelIndex i = screen->model()->index(rowOf(p));
        ASSERT_TRUE(i.isValid());
        // The row must be scrolled into view first: the click goes to a position in the viewport,
        // and a card outside it would not be hit.
        list()->scrollTo(i);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualRect(i).center());
        settle();
    }
    QPushButton* linkButton() const { return screen->findChild<QPushButton*>("link"); }
    QCheckBox* all() const { return screen->findChild<QCheckBox*>("chooseAll"); }
    void typeSearch(const QString& s) {
        test::CounterFixture::type(screen, "search", s);
        settle();
    }

    // Null until openScreen() runs, so the helpers that read rows, buttons or the search field
    // need it to be called first.
    TovrixProductsScreen* screen = nullptr;
};

TEST_F(TovrixProductsTest, ChoosesAndLinksThreeProductsOneMatchedByBarcodeTwoCreated) {
    auto cover = product(QStringLiteral("جراب شفاف"), QStringLiteral("6221000000017"), 7.6);
    auto cable = product(QStringLiteral("كابل شحن"), QString(), -2);
    auto charger = product(QStringLiteral("شاحن سريع"), QStringLiteral("6221000000024"), 3);
    product(QStringLiteral("سماعة"), QStringLiteral("6221000000031"));  // not chosen
    // The online variant carries the same code as cover's barcode, which makes cover the one
    // match. Nothing online answers to the cable or the charger.
    fake.products.push_back(
        {"op-1", Json{{"title", "Clear case"}, {"status", "active"}}, {{"ov-1", "6221000000017", ""}}});
    // Keyed by product id and variant id. The online count of 2 differs from the local stock on
    // purpose: the card still shows 7 after linking.
    fake.inventory["op-1/ov-1"] = 2;
    connect();
    openScreen();

    // Stock is shown in whole pieces and not below zero: 7.6 reads as 7 and -2 reads as 0.
    EXPECT_EQ(lineOf(cover), "100 ج.م  •  رصيد 7  •  SKU 6221000000017");
    EXPECT_EQ(lineOf(cable), "100 ج.م  •  رصيد 0  •  بدون باركود");
    // With nothing chosen, nothing waits, so the button already has its "all chosen are linked"
    // text and is disabled.
    EXPECT_EQ(linkButton()->text(), "كل المختار مربوط");
    EXPECT_FALSE(linkButton()->isEnabled());
    EXPECT_EQ(screen->model()->index(rowOf(cover)).data(CardRole::Switch), false);

    for (const auto& p : {cover, cable, charger}) tap(p);
    // The ids come back in the order of the taps, which is why the comparison is with an ordered
    // list.
    EXPECT_EQ(sync->selected.ids(), (QStringList{cover->id, cable->id, charger->id}));
    EXPECT_EQ(screen->model()->index(rowOf(cover)).data(CardRole::Switch), true);
    EXPECT_EQ(lineOf(cable), "100 ج.م  •  رصيد 0  •  بدون باركود  •  مستني الربط");
    EXPECT_EQ(screen->waiting(), 3);
    EXPECT_EQ(linkButton()->text(), "ربط ورفع المختار (3)");
    ASSERT_TRUE(linkButton()->isEnabled());

    test::CounterFixture::click(screen, "link");
    // Three were waiting: one is matched by barcode and two are created, so the toast counts 1 and
    // 2.
    ASSERT_TRUE(toastSays("اتربط 1 بمنتجات موجودة • اترفع 2 جديد")) << f.toastText().toStdString();
    EXPECT_FALSE(toastIsError());
    settle();
    ASSERT_TRUE(sync->isLinked(cover->id));
    EXPECT_EQ(sync->links.find(cover->id)->productId, "op-1");
    EXPECT_TRUE(sync->links.find(cover->id)->matched);
    EXPECT_FALSE(sync->links.find(cable->id)->matched);
    // The shop began with op-1 alone; the matched cover adds nothing and the other two add one
    // each, 1 + 2 = 3.
    EXPECT_EQ(fake.products.size(), 3u);  // two created, none twice
    EXPECT_EQ(lineOf(cover), "100 ج.م  •  رصيد 7  •  SKU 6221000000017  •  مربوط بمنتج موجود");
    EXPECT_EQ(lineOf(charger), "100 ج.م  •  رصيد 3  •  SKU 6221000000024  •  مربوط");
    EXPECT_EQ(screen->model()->index(rowOf(cover)).data(CardRole::LeadIcon), int(Icon::CloudCheck));
    EXPECT_EQ(linkButton()->text(), "كل المختار مربوط");
    EXPECT_FALSE(linkButton()->isEnabled());

    // Choosing a linked product again changes no waiting count; an unlinked one does.
    tap(cover);
    tap(cover);
    // The two taps took cover off the choice and put it back. It is chosen again but already
    // linked, so it does not wait.
    EXPECT_EQ(screen->waiting(), 0);
}

TEST_F(TovrixProductsTest, CompanyAndSearchNarrowTheListAndTheChooseAllRow) {
    auto s1 = product(QStringLiteral("Galaxy A15"), QStringLiteral("880111"), 2, f.phones->id);
    auto s2 = product(QStringLiteral("Galaxy S24"), QStringLiteral("880222"), 2, f.phones->id);
    auto other = product(QStringLiteral("galaxy سماعة"), QStringLiteral("777"));
    connect();
    openScreen();
    EXPECT_EQ(names(), (QStringList{other->name, s2->name, s1->name}));  // newest first

    // Kept in a named variable so that the pointer from constData() stays valid during the click.
    const QByteArray chip = ("company_" + f.store.companyOfCategory(f.phones->id)->id).toUtf8();
    test::CounterFixture::click(screen, chip.constData());
    // The outer spaces are trimmed before matching; with its two leading spaces the raw text would
    // be found in neither name.
    typeSearch(QStringLiteral("  Galaxy "));
    EXPECT_EQ(names(), (QStringList{s2->name, s1->name}));  // letter case counts
    EXPECT_EQ(all()->text(), "اختيار الكل (2)");
    EXPECT_FALSE(all()->isChecked());
    all()->click();
    settle();
    // Choose-all adds the shown rows from the top down, so the newer s2 comes before s1.
    EXPECT_EQ(sync->selected.ids(), (QStringList{s2->id, s1->id}));
    EXPECT_TRUE(all()->isChecked());
    EXPECT_EQ(all()->text(), "إلغاء اختيار الكل (2)");

    typeSearch(QStringLiteral("880222"));  // the barcode
    EXPECT_EQ(names(), (QStringList{s2->name}));
    // The box acts on the shown rows only. The search leaves s2, which is chosen, so the click
    // takes s2 off while the hidden s1 stays chosen.
    all()->click();
    settle();
    EXPECT_EQ(sync->selected.ids(), (QStringList{s1->id}));

    typeSearch(QStringLiteral("لا شيء"));
    EXPECT_EQ(all()->text(), "اختيار الكل (0)");
    // An empty list does not count as "all chosen", although s1 is still chosen behind the filter.
    EXPECT_FALSE(all()->isChecked());
    EXPECT_FALSE(screen->findChild<EmptyState*>("empty")->isHidden());
    EXPECT_EQ(screen->findChild<EmptyState*>("empty")->message(), "لا توجد منتجات");

    test::CounterFixture::click(screen, "company_all");
    typeSearch(QString());
    EXPECT_EQ(names().size(), 3);
    EXPECT_TRUE(screen->findChild<QPushButton*>("company_all")->isChecked());
}

TEST_F(TovrixProductsTest, SkippedProductsEndTheMessageInRed) {
    auto a = product(QStringLiteral("جراب أحمر"), QStringLiteral("X1"));
    auto b = product(QStringLiteral("جراب أزرق"), QStringLiteral("X2"));
    // Each barcode is on an online product of two variants, not on a variant: nothing to link to.
    fake.products.push_back(
        {"op-1", Json{{"title", "Case"}, {"sku", "X1"}}, {{"v1", "", ""}, {"v2", "", ""}}});
    fake.products.push_back(
        {"op-2", Json{{"title", "Case"}, {"sku", "X2"}}, {{"v3", "", ""}, {"v4", "", ""}}});
    connect();
    // The choice is made in the engine before the screen exists, so the button text also proves
    // that the screen reads it on opening.
    wait(sync->setSelected({a->id, b->id}, true));
    openScreen();
    EXPECT_EQ(linkButton()->text(), "ربط ورفع المختار (2)");
    test::CounterFixture::click(screen, "link");
    ASSERT_TRUE(toastSays("اتربط 0 بمنتجات موجودة • اترفع 0 جديد • 2 اتخطى (شوف السجل)"))
        << f.toastText().toStdString();
    // Nothing failed here, yet skipped products alone are enough to turn the toast into an error.
    EXPECT_TRUE(toastIsError());
    EXPECT_EQ(sync->links.size(), 0u);

    // A run that cannot start gives the engine's message in red.
    wait(sync->disconnect());
    // With nothing waiting the button would be disabled and the click would do nothing, so a
    // product is chosen after disconnecting.
    wait(sync->setSelected({a->id}, true));
    settle();
    test::CounterFixture::click(screen, "link");
    ASSERT_TRUE(toastSays("اربط المتجر الأول (الرابط والتوكن)")) << f.toastText().toStdString();
    EXPECT_TRUE(toastIsError());
}

}  // namespace
}  // namespace zv
