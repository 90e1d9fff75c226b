#include <gtest/gtest.h>

#include <QListView>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardItemModel>
#include <cstdlib>
#include <functional>

#include "support/app_fixture.h"
#include "support/painted_rows.h"
#include "support/text_probe.h"
#include "ui/card_list.h"
#include "ui/icons.h"

namespace zv {
namespace {

// A card row (the product picker's, the lists of parties and devices) draws a Latin name at the
// start of a right-to-left row and keeps signed amounts and dates in their written order.
TEST(CardList, TextsReadAsWrittenAndStartAtTheRowsStart) {
    QStandardItemModel model;
    auto* item = new QStandardItem();
    item->setData(QStringLiteral("Galaxy A15"), CardRole::Title);
    item->setData(QStringLiteral("متوفر: -2  •  دخل 2025/03/07  02:05 PM"), CardRole::Subtitle);
    item->setData(QStringLiteral("-230 ج.م"), CardRole::Trailing);
    model.appendRow(item);
    QWidget host;
    host.setLayoutDirection(Qt::RightToLeft);
    host.resize(420, 200);
    QListView* list = makeCardList(&host, &model, 66, QStringLiteral("list"));
    list->setGeometry(host.rect());
    host.show();
    test::settle();

    const QString shown = test::shownLeftToRight(list->viewport());
    EXPECT_TRUE(shown.contains(QStringLiteral("-2"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("-230"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("2025/03/0702:05PM"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QRegularExpression(QStringLiteral("[0-9]-(?![0-9])"))))
        << shown.toStdString();
    for (const auto& t : test::drawnTexts(list->viewport())) {
        if (t.text.contains(QStringLiteral("Galaxy"))) {
            EXPECT_GT(t.box.left(), list->viewport()->width() / 2.0) << t.box.left();
        }
    }
}

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
  public:
    explicit PaintCounter(QWidget* w) : QObject(w) { w->installEventFilter(this); }
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

void settleFully() {
    for (int i = 0; i < 4; ++i) test::settle();
}

QStandardItem* card(const QString& title) {
    auto* item = new QStandardItem();
    item->setData(title, CardRole::Title);
    return item;
}

// A change of the rows is laid out at once, whatever kind of change it is: painted right away (as
// a keystroke's filter is), the rows need no second paint after the view's own delayed layout.
TEST(CardList, EveryKindOfChangeOfTheRowsIsPaintedOnce) {
    const auto rows = [](QStandardItemModel& m, int at, int count) {
        for (int i = 0; i < count; ++i) m.insertRow(at + i, card(QStringLiteral("صنف %1").arg(at + i)));
    };
    const std::vector<std::pair<const char*, std::function<void(QStandardItemModel&)>>> changes = {
        {"reset",
         [&](QStandardItemModel& m) {
             m.clear();
             rows(m, 0, 10);
         }},
        {"insert", [&](QStandardItemModel& m) { rows(m, 0, 40); }},
        {"remove", [](QStandardItemModel& m) { m.removeRows(0, 30); }},
        {"layout", [](QStandardItemModel& m) { m.sort(0, Qt::DescendingOrder); }},
    };
    for (const auto& [name, change] : changes) {
        QStandardItemModel model;
        rows(model, 0, 40);
        QWidget host;
        host.resize(420, 300);
        QListView* list = makeCardList(&host, &model, 66, QStringLiteral("list"));
        list->setGeometry(host.rect());
        host.show();
        settleFully();
        const int range = list->verticalScrollBar()->maximum();
        auto* counter = new PaintCounter(list->viewport());
        change(model);
        list->viewport()->repaint();
        settleFully();
        EXPECT_EQ(counter->paints, 1) << name;
        EXPECT_EQ(list->verticalScrollBar()->maximum() == range, std::string(name) == "layout") << name;
        EXPECT_EQ(list->indexAt(QPoint(200, 33)).data(CardRole::Title),
                  model.index(0, 0).data(CardRole::Title))
            << name;
    }
}

// Over a see-through parent, a list with a backdrop repaints its rows alone; without one, the
// widgets under it are painted again too.
TEST(CardList, ABackdropKeepsARowsRepaintOffTheWidgetsUnderIt) {
    for (const bool backdrop : {false, true}) {
        QStandardItemModel model;
        model.appendRow(card(QStringLiteral("صنف")));
        QWidget host;
        host.resize(420, 300);
        auto* under = new QWidget(&host);  // see-through, as a sheet's page over its scrim
        under->setGeometry(host.rect());
        QListView* list = makeCardList(under, &model, 66, QStringLiteral("list"));
        list->setGeometry(under->rect());
        if (backdrop) setCardListBackdrop(list, Qt::white);
        host.show();
        settleFully();
        auto* beneath = new PaintCounter(under);
        auto* rows = new PaintCounter(list->viewport());
        model.item(0)->setData(QStringLiteral("صنف آخر"), CardRole::Title);
        settleFully();
        EXPECT_EQ(rows->paints, 1) << backdrop;
        EXPECT_EQ(beneath->paints, backdrop ? 0 : 1) << backdrop;
        if (backdrop) {
            EXPECT_EQ(list->viewport()->grab().toImage().pixelColor(2, 150), QColor(Qt::white));
        }
    }
}

// The frames, circles and pills are copied from pictures made once: a row's new colours are still
// painted, and the row looks as it does drawn directly (as on a print, never from the pictures).
TEST(CardList, ARowsColoursArePaintedWhenTheyChange) {
    QStandardItemModel model;
    auto* item = card(QStringLiteral("جهاز"));
    item->setData(int(CardLead::Icon), CardRole::Lead);
    item->setData(int(Icon::Phone), CardRole::LeadIcon);
    item->setData(QStringLiteral("متاح"), CardRole::Pill);
    model.appendRow(item);
    QWidget host;
    host.setLayoutDirection(Qt::RightToLeft);
    host.resize(420, 120);
    QListView* list = makeCardList(&host, &model, 72, QStringLiteral("list"));
    list->setGeometry(host.rect());
    host.show();
    const auto shown = [&](const QColor& color) {
        item->setData(color, CardRole::LeadColor);
        item->setData(color, CardRole::PillColor);
        settleFully();
        return list->viewport()->grab().toImage();
    };
    const QImage red = shown(Qt::red), green = shown(Qt::green), redAgain = shown(Qt::red);
    EXPECT_NE(red, green);
    EXPECT_EQ(red, redAgain);

    // A scale a hair off one paints directly instead of copying.
    const QImage cached = test::paintedRows(list, false, Qt::RightToLeft, 1);
    EXPECT_LT(test::visiblyDiffering(cached, test::paintedRows(list, true, Qt::RightToLeft, 1)), 20);
}

// Paints the list's first row into an image, as the list does (from the pictures) or, under a
// scale a hair off one, directly as a print does.
QImage paintedRow(QListView* list, bool direct) {
    return test::paintedRows(list, direct, list->layoutDirection(), 1);
}

// How many pixels may differ between a row painted from its pictures and drawn directly: the
// online mark's icon, a picture itself, is resampled under the scale.
int allowedDiffering(const QModelIndex& row) {
    return row.data(CardRole::Marked).toBool() ? 60 : 20;
}

// A list of one row over `model`, laid out in `direction`.
struct OneRowList {
    OneRowList(QStandardItemModel& model, Qt::LayoutDirection direction) {
        host.setLayoutDirection(direction);
        host.resize(420, 120);
        list = makeCardList(&host, &model, 74, QStringLiteral("list"));
        list->setGeometry(host.rect());
        host.show();
        settleFully();
    }
    QWidget host;
    QListView* list;
};

// The texts of a row are copied from pictures too: every kind of row, either way round, looks as
// it does drawn directly.
TEST(CardList, RowsCopiedFromTheirPicturesLookAsDrawnDirectly) {
    const QString longLatin = QStringLiteral("Samsung Galaxy S24 Ultra 512GB Titanium Grey Dual SIM Edition");
    const std::vector<std::pair<const char*, std::vector<std::pair<int, QVariant>>>> rows = {
        {"title", {{CardRole::Title, QStringLiteral("شاحن سريع")}}},
        {"all texts",
         {{CardRole::Title, QStringLiteral("جراب iPhone 15")},
          {CardRole::Subtitle, QStringLiteral("شركة 1  •  فئة 2\nدخل 2025/03/07  02:05 PM")},
          {CardRole::Trailing, QStringLiteral("-230 ج.م")},
          {CardRole::TrailingColor, QColor(Qt::red)},
          {CardRole::Pill, QStringLiteral("متاح")},
          {CardRole::PillColor, QColor(Qt::darkGreen)},
          {CardRole::Lead, int(CardLead::Avatar)},
          {CardRole::LeadText, QStringLiteral("عميل")},
          {CardRole::LeadColor, QColor(Qt::blue)}}},
        {"marked and progress",
         {{CardRole::Title, longLatin},
          {CardRole::Marked, true},
          {CardRole::Progress, 0.4},
          {CardRole::Subtitle, longLatin},
          {CardRole::Pill, QStringLiteral("هدف")},
          {CardRole::PillColor, QColor(Qt::magenta)}}},
    };
    for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight})
        for (const auto& [name, roles] : rows) {
            QStandardItemModel model;
            auto* item = new QStandardItem();
            for (const auto& [role, value] : roles) item->setData(value, role);
            model.appendRow(item);
            OneRowList shown(model, direction);
            const QImage cached = paintedRow(shown.list, false);
            EXPECT_LT(test::visiblyDiffering(cached, paintedRow(shown.list, true)),
                      allowedDiffering(model.index(0, 0)))
                << name << " " << direction;
            EXPECT_EQ(paintedRow(shown.list, false), cached) << name << " " << direction;
            QImage blank(cached.size(), cached.format());
            blank.fill(Qt::white);
            EXPECT_GT(test::visiblyDiffering(cached, blank), 200) << name;
        }
}

// A picture is never shown for texts it was not made of: each kind of change of a row's data
// paints the row anew, as drawn directly.
TEST(CardList, EachKindOfChangeOfARowsTextsIsPainted) {
    QStandardItemModel model;
    auto* item = new QStandardItem();
    item->setData(QStringLiteral("كابل شحن"), CardRole::Title);
    item->setData(QStringLiteral("شركة 1  •  فئة 2"), CardRole::Subtitle);
    item->setData(QStringLiteral("120 ج.م"), CardRole::Trailing);
    item->setData(QStringLiteral("5 قطعة"), CardRole::Pill);
    item->setData(QColor(Qt::darkGreen), CardRole::PillColor);
    model.appendRow(item);
    OneRowList shown(model, Qt::RightToLeft);
    const std::vector<std::pair<int, QVariant>> changes = {
        {CardRole::Title, QStringLiteral("كابل شحن 2")},
        {CardRole::Subtitle, QStringLiteral("شركة 1  •  فئة 3")},
        {CardRole::Subtitle, QStringLiteral("شركة 1  •  فئة 3\nسطر تاني")},
        {CardRole::Trailing, QStringLiteral("125 ج.م")},
        {CardRole::TrailingColor, QColor(Qt::red)},
        {CardRole::Pill, QStringLiteral("4 قطعة")},
        {CardRole::PillColor, QColor(Qt::red)},
        {CardRole::Marked, true},
        {CardRole::Progress, 0.5},
        {CardRole::Progress, 0.75},
        {CardRole::Trailing, QString()},
        {CardRole::Pill, QString()},
    };
    QImage before = shown.list->viewport()->grab().toImage();
    for (const auto& [role, value] : changes) {
        item->setData(value, role);
        settleFully();
        const QImage now = shown.list->viewport()->grab().toImage();
        EXPECT_NE(now, before) << role;
        const QImage cached = paintedRow(shown.list, false);
        EXPECT_LT(test::visiblyDiffering(cached, paintedRow(shown.list, true)),
                  allowedDiffering(model.index(0, 0)))
            << role;
        before = now;
    }
}

}  // namespace
}  // namespace zv
