#include <gtest/gtest.h>

#include <QListView>
#include <QRegularExpression>
#include <QStandardItemModel>

#include "support/app_fixture.h"
#include "support/text_probe.h"
#include "ui/card_list.h"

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

}  // namespace
}  // namespace zv
