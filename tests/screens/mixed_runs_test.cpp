// Arabic texts that hold a Latin model, a count, a code or a figure read, on screen and in the
// PDF, in the order they are written: each such run keeps its place in the right-to-left line.

#include <gtest/gtest.h>

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <optional>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "print/documents.h"
#include "screens/counter/invoices_screen.h"
#include "screens/devices/contract_screen.h"
#include "screens/devices/repair_detail_screen.h"
#include "screens/parties/parties_screen.h"
#include "screens/stock/product_movement_screen.h"
#include "support/counter_fixture.h"
#include "support/pdf_probe.h"
#include "support/text_probe.h"
#include "support/wait.h"
#include "ui/card_list.h"

namespace zv {
namespace {

// Where the widget draws a run: the x of its first character inside the piece that holds it
// (a run is drawn left to right inside its piece), or nothing when it is not drawn.
std::optional<double> drawnAt(QWidget* w, const QString& run) {
    // The run as a whole word: "1" is not the 1 of "A15".
    const QRegularExpression whole(QStringLiteral("(?<![0-9A-Za-z./:-])") + QRegularExpression::escape(run) +
                                   QStringLiteral("(?![0-9A-Za-z./:-])"));
    for (const auto& t : test::drawnTexts(w)) {
        const auto m = whole.match(t.text);
        if (!m.hasMatch() || t.text.isEmpty()) continue;
        return t.box.left() + t.box.width() * double(m.capturedStart()) / double(t.text.size());
    }
    return std::nullopt;
}

// A right-to-left reader meets `first` before `second`: it is drawn further right.
::testing::AssertionResult readsBefore(QWidget* w, const QString& first, const QString& second) {
    const auto a = drawnAt(w, first), b = drawnAt(w, second);
    if (!a || !b) return ::testing::AssertionFailure() << "not drawn: " << (a ? second : first).toStdString();
    if (*a > *b) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << first.toStdString() << " is read after " << second.toStdString()
                                         << ": " << test::shownLeftToRight(w).toStdString();
}

QString lineWith(const QStringList& lines, const QString& part) {
    for (const QString& l : lines)
        if (l.contains(part)) return l;
    return {};
}

class MixedRunsTest : public ::testing::Test {
  protected:
    MixedRunsTest() {
        f.nav->setLayoutDirection(Qt::RightToLeft);
        f.nav->setHome(new QWidget);
        mona = f.customer(QStringLiteral("منى"));
        cover = f.product(QStringLiteral("جراب سامسونج A15"), 150, 10);
    }
    template <class T>
    T* show(T* screen) {
        f.nav->push(screen);
        test::settle();
        return screen;
    }
    // An installment sale of one cover to Mona: plan T-1, six installments, none paid.
    std::pair<std::shared_ptr<Invoice>, std::shared_ptr<InstallmentPlan>> planSale() {
        std::vector<Line> lines{Line(cover->id, cover->name, 1, 1500, 75)};
        return inside(f.store).saveInstallmentSale(mona, DateTime(2026, 4, 1), Guarantor{}, lines, 6, 300, 0,
                                                   0);
    }
    test::CounterFixture f;
    std::shared_ptr<Party> mona;
    std::shared_ptr<Product> cover;
};

TEST_F(MixedRunsTest, ARepairPartReadsNameModelThenCount) {
    auto ticket = inside(f.store).openRepair(QStringLiteral("منى"), QStringLiteral("A15"),
                                             QStringLiteral("الشاشة"), QStringLiteral("01012345678"), 0);
    ASSERT_FALSE(f.store.addRepairPart(*ticket, *cover));
    auto* detail = show(new RepairDetailScreen(f.ctx, ticket));
    auto* row = detail->findChild<QWidget*>("part");
    ASSERT_NE(row, nullptr);
    auto* name = row->findChild<QLabel*>("name");
    EXPECT_TRUE(readsBefore(name, "A15", "1"));
    // It starts at the row's start edge (the right), as the Arabic around it does.
    EXPECT_GT(drawnAt(name, "A15").value_or(0), name->width() / 2);
}

TEST_F(MixedRunsTest, ThePlanButtonReadsCodeThenPaidCount) {
    auto [invoice, plan] = planSale();
    ASSERT_TRUE(plan);
    auto* detail = show(new InvoiceDetailScreen(f.ctx, invoice));
    auto* button = detail->findChild<QPushButton*>("planButton");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    EXPECT_TRUE(readsBefore(button, "T-1", "0/6"));
}

TEST_F(MixedRunsTest, TheContractGoodsLineReadsNameModelThenCountOnScreenAndInThePdf) {
    auto [invoice, plan] = planSale();
    ASSERT_TRUE(plan);
    auto* contract = show(new ContractScreen(f.ctx, plan));
    auto* text = contract->findChild<QWidget*>("text");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(readsBefore(text, "A15", "1"));

    const Docs docs = test::wait(Docs::load());
    const QByteArray pdf = test::wait(
        docs.installmentContract(inside(f.store).settings, *plan, ContractScreen::text(f.store, *plan)));
    const QStringList lines = test::pdfLinesLeftToRight(pdf);
    // Left to right on the page: the count, the sign, then the model, the Arabic name to their right.
    EXPECT_TRUE(lineWith(lines, "A15").contains(QStringLiteral("1 × A15")))
        << lines.join(u'\n').toStdString();
}

TEST_F(MixedRunsTest, AStatementLineReadsEachInvoiceNumberBeforeItsAmount) {
    auto inv = std::make_shared<Invoice>();
    inv->id = f.store.newId();
    inv->number = 40;
    inv->type = QStringLiteral("sale");
    inv->partyId = mona->id;
    inv->partyName = mona->name;
    inv->lines.push_back(Line(cover->id, cover->name, 1, 2151, 75));
    inv->date = f.fx.clock.now();
    inside(f.store).invoices.insert(inside(f.store).invoices.begin(), inv);
    mona->balance = 2151;
    inside(f.store).commit();
    f.store.settle(*mona, 2151);

    auto* detail = show(new PartyDetailScreen(f.ctx, mona));
    auto* list = detail->findChild<QListView*>("statement");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(readsBefore(list->viewport(), "40", "2151.00"));
}

TEST_F(MixedRunsTest, TheMovementPickCardReadsCategoryThenBarcodeAtTheStartEdge) {
    auto co = inside(f.store).addCompany(QStringLiteral("Anker"));
    auto sec = inside(f.store).addSection(co->id, QStringLiteral("شواحن"));
    auto cat = inside(f.store).addCategory(sec->id, QStringLiteral("Chargers"));
    auto charger = f.product(QStringLiteral("Anker 20W"), 400, 3, false, cat->id);
    charger->barcode = QStringLiteral("6221234567890");
    inside(f.store).commit();
    auto* screen = show(new ProductMovementScreen(f.ctx, charger));
    auto* card = screen->findChild<LinkCard*>("pickCard");
    ASSERT_NE(card, nullptr);
    auto* subtitle = card->findChild<QLabel*>("subtitle");
    EXPECT_TRUE(readsBefore(subtitle, "Chargers", "6221234567890"));
    // Lines that start with Latin text still sit at the start edge (the right).
    for (auto* label : {card->findChild<QLabel*>("title"), subtitle}) {
        const auto drawn = test::drawnTexts(label);
        ASSERT_FALSE(drawn.isEmpty());
        double right = 0;
        for (const auto& t : drawn) right = std::max(right, t.box.right());
        EXPECT_NEAR(right, label->contentsRect().right(), 3) << label->objectName().toStdString();
    }
    EXPECT_EQ(card->subtitle(), QStringLiteral("Chargers  •  6221234567890"));
}

}  // namespace
}  // namespace zv
