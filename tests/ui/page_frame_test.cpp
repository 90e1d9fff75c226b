#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "support/app_fixture.h"
#include "ui/navigator.h"
#include "ui/page_frame.h"
#include "ui/row_model.h"

namespace zv {
namespace {

TEST(PageFrame, LaysTheBodyTheScreenAsksForUnderTheBar) {
    struct Case {
        PageBody body;
        bool scrolls;
    };
    for (const Case c :
         {Case{PageBody::none, false}, Case{PageBody::fixed, false}, Case{PageBody::scroll, true}}) {
        SCOPED_TRACE(int(c.body));
        QWidget screen;
        const PageFrame f = makePageFrame(&screen, "someScreen", QStringLiteral("الفواتير"),
                                          {.body = c.body, .margins = {1, 2, 3, 4}, .spacing = 7});
        EXPECT_EQ(screen.objectName(), QStringLiteral("someScreen"));
        EXPECT_TRUE(screen.property("page").toBool());
        EXPECT_EQ(screen.layout(), f.screen);
        ASSERT_NE(f.bar, nullptr);
        EXPECT_EQ(f.bar->findChild<QLabel*>(QStringLiteral("title"))->text(), QStringLiteral("الفواتير"));
        EXPECT_EQ(f.screen->itemAt(0)->widget(), f.bar);
        EXPECT_EQ(f.screen->spacing(), 0);
        EXPECT_EQ(f.screen->contentsMargins(), QMargins());
        if (c.body == PageBody::none) {
            EXPECT_EQ(f.screen->count(), 1);  // the rest is the screen's own
            EXPECT_EQ(f.body, nullptr);
            EXPECT_EQ(f.column, nullptr);
            continue;
        }
        ASSERT_EQ(f.screen->count(), 2);
        EXPECT_EQ(f.screen->stretch(1), 1);  // the body takes what the bar leaves
        ASSERT_NE(f.body, nullptr);
        EXPECT_EQ(f.body->layout(), f.column);
        EXPECT_EQ(f.column->contentsMargins(), QMargins(1, 2, 3, 4));
        EXPECT_EQ(f.column->spacing(), 7);
        auto* area = qobject_cast<QScrollArea*>(f.screen->itemAt(1)->widget());
        EXPECT_EQ(area != nullptr, c.scrolls);
        if (area) {
            EXPECT_EQ(area->widget(), f.body);
            EXPECT_TRUE(area->widgetResizable());
            EXPECT_EQ(area->frameShape(), QFrame::NoFrame);
        } else {
            EXPECT_EQ(f.screen->itemAt(1)->widget(), f.body);
        }
    }
}

TEST(PageFrame, TheBackButtonClosesTheScreenAndWhatLiesOverIt) {
    Navigator nav;
    nav.resize(400, 600);
    nav.show();
    nav.setHome(new QWidget());
    auto* under = new QWidget();
    nav.push(under);
    auto* screen = new QWidget();
    const PageFrame f = makePageFrame(screen, "formScreen", QStringLiteral("عميل جديد"));
    nav.push(screen);
    nav.push(new QWidget());  // a screen pushed from it
    test::settle();
    auto* back = f.bar->findChild<QToolButton*>(QStringLiteral("back"));
    ASSERT_TRUE(back->isVisibleTo(f.bar));
    back->click();
    test::settle();
    EXPECT_EQ(nav.depth(), 1);
    EXPECT_EQ(nav.top(), under);
}

TEST(PageFrame, ABarWithoutBackHasNoButtonAndLeavesTheScreen) {
    Navigator nav;
    nav.resize(400, 600);
    nav.show();
    nav.setHome(new QWidget());
    auto* screen = new QWidget();
    const PageFrame f =
        makePageFrame(screen, "tabScreen", QStringLiteral("المزيد"), {.back = TopBar::Back::none});
    nav.push(screen);
    test::settle();
    EXPECT_FALSE(f.bar->findChild<QToolButton*>(QStringLiteral("back"))->isVisibleTo(f.bar));
    emit f.bar->backClicked();
    test::settle();
    EXPECT_EQ(nav.top(), screen);
}

TEST(PageFrame, BackFromAFormWithTypedTextAsksFirst) {
    Navigator nav;
    nav.resize(400, 600);
    nav.show();
    nav.setHome(new QWidget());
    auto* screen = new QWidget();
    const PageFrame f = makePageFrame(screen, "formScreen", QStringLiteral("عميل جديد"));
    auto* name = new QLineEdit(f.body);
    f.column->addWidget(name);
    askBeforeLeaving(screen);
    nav.push(screen);
    test::settle();
    name->setText(QStringLiteral("كرتونة"));
    f.bar->findChild<QToolButton*>(QStringLiteral("back"))->click();
    test::settle();
    EXPECT_EQ(nav.top(), screen);  // the question is open; nothing is lost yet
}

// Rows of words; each gives its text and its length.
class WordModel final : public RowListModel<QString> {
  public:
    using RowListModel::RowListModel;
    static constexpr int LengthRole = Qt::UserRole;

  protected:
    QVariant rowData(const QString& word, int role) const override {
        if (role == Qt::DisplayRole) return word;
        if (role == LengthRole) return int(word.size());
        return {};
    }
};

TEST(RowListModel, ShowsTheRowsItIsGivenAndNothingOutsideThem) {
    WordModel model;
    EXPECT_EQ(model.rowCount(), 0);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.show({QStringLiteral("شاحن"), QStringLiteral("جراب")});
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(1).data().toString(), QStringLiteral("جراب"));
    EXPECT_EQ(model.index(0).data(WordModel::LengthRole).toInt(), 4);
    EXPECT_EQ(model.rowAt(0), QStringLiteral("شاحن"));
    EXPECT_EQ(model.rowCount(model.index(0)), 0);  // a list: no row has rows under it

    // An index made before a shorter list, or by another model, gives nothing.
    WordModel other;
    other.show({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    const QModelIndex third = other.index(2);
    EXPECT_FALSE(model.data(third, Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.data(QModelIndex(), Qt::DisplayRole).isValid());
    EXPECT_EQ(third.data().toString(), QStringLiteral("c"));

    model.show({});
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.index(0).isValid());
}

}  // namespace
}  // namespace zv
