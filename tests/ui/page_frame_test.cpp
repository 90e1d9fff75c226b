/*
 * Tests the page frame, which puts a bar over an optional body, and the list model that serves
 * rows of one type. The frame is checked first as a bare layout, then on a shown navigator, where
 * a click on back has to close the screen unless typed text calls for a question first. A small
 * model of words then checks that new rows bring a reset and that foreign or outdated indexes give
 * nothing.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "support/app_fixture.h"
#include "ui/form_keys.h"
#include "ui/navigator.h"
#include "ui/page_frame.h"
#include "ui/row_model.h"
#include "ui/top_bar.h"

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
        // The margins and spacing go to the body's column, while the screen's own layout keeps
        // zeros so that the bar reaches the edges. Four different margins would show two sides
        // swapped.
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
            // Without a body there is no column either, and the checks below would go through null
            // pointers.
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
            // Without this the area would leave the body at its own size instead of fitting it to
            // the room there is.
            EXPECT_TRUE(area->widgetResizable());
            EXPECT_EQ(area->frameShape(), QFrame::NoFrame);
        } else {
            EXPECT_EQ(f.screen->itemAt(1)->widget(), f.body);
        }
    }
}

// A shown navigator over a home screen, to push framed screens on.
class FramedScreen : public ::testing::Test {
  protected:
    FramedScreen() {
        nav.resize(400, 600);
        nav.show();
        // The home screen is not counted in the depth: the first screen pushed on it makes the
        // depth 1.
        nav.setHome(new QWidget());
    }
    // Pushes a screen framed with the look and lets it show.
    PageFrame push(QWidget* screen, const PageLook& look = {}) {
        const PageFrame f = makePageFrame(screen, "framedScreen", QStringLiteral("عميل جديد"), look);
        nav.push(screen);
        test::settle();
        return f;
    }
    // Also finds the button of a bar made without back, where it is hidden rather than absent.
    static QToolButton* back(const PageFrame& f) {
        return f.bar->findChild<QToolButton*>(QStringLiteral("back"));
    }
    Navigator nav;
};

TEST_F(FramedScreen, TheBackButtonClosesTheScreenAndWhatLiesOverIt) {
    auto* under = new QWidget();
    nav.push(under);
    const PageFrame f = push(new QWidget());
    nav.push(new QWidget());  // a screen pushed from it
    test::settle();
    // isVisibleTo looks only at the way up to the bar, so it holds although another screen now
    // covers this one.
    ASSERT_TRUE(back(f)->isVisibleTo(f.bar));
    // One click takes two screens away, from depth 3 to 1. The frame points into a closed screen
    // from here on, so it is not read again.
    back(f)->click();
    test::settle();
    EXPECT_EQ(nav.depth(), 1);
    EXPECT_EQ(nav.top(), under);
}

TEST_F(FramedScreen, ABarWithoutBackHasNoButtonAndLeavesTheScreen) {
    auto* screen = new QWidget();
    const PageFrame f = push(screen, {.back = TopBar::Back::none});
    EXPECT_FALSE(back(f)->isVisibleTo(f.bar));
    // Sent by hand, as there is no visible button to click: even then the screen must not be
    // popped.
    emit f.bar->backClicked();
    test::settle();
    EXPECT_EQ(nav.top(), screen);
}

TEST_F(FramedScreen, BackFromAFormWithTypedTextAsksFirst) {
    auto* screen = new QWidget();
    const PageFrame f = push(screen);
    auto* name = new QLineEdit(f.body);
    f.column->addWidget(name);
    // Has to come before setText: text already in the field at this call counts as the form's own,
    // and only a later change as typed.
    askBeforeLeaving(screen);
    name->setText(QStringLiteral("كرتونة"));
    back(f)->click();
    test::settle();
    EXPECT_EQ(nav.top(), screen);  // nothing is lost yet
    bool asked = false;
    // A dialog of that name may exist without being shown, so finding one is not enough.
    for (auto* d : nav.findChildren<QDialog*>(QStringLiteral("confirm"))) asked = asked || d->isVisible();
    EXPECT_TRUE(asked);
}

// Rows of words; each gives its text and its length.
class WordModel final : public RowListModel<QString> {
  public:
    using RowListModel::RowListModel;
    // Qt::UserRole is the first value Qt leaves to applications, so it can't clash with a built-in
    // role.
    static constexpr int LengthRole = Qt::UserRole;

  protected:
    // Any other role gets an invalid QVariant, which a view takes as nothing set.
    QVariant rowData(const QString& word, int role) const override {
        if (role == Qt::DisplayRole) return word;
        if (role == LengthRole) return int(word.size());
        return {};
    }
};

TEST(RowListModel, ShowsTheRowsItIsGivenAndNothingOutsideThem) {
    WordModel model;
    EXPECT_EQ(model.rowCount(), 0);
    // Listens before the first rows arrive, so that each call of show can be seen to reset the
    // model exactly once.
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
    // Three rows against the two of the first model, so row 2 exists here and is past the end
    // there.
    other.show({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    const QModelIndex third = other.index(2);
    EXPECT_FALSE(model.data(third, Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.data(QModelIndex(), Qt::DisplayRole).isValid());
    EXPECT_EQ(third.data().toString(), QStringLiteral("c"));

    // An empty list replaces the rows like any other and brings its own reset, so a view drops
    // what it showed.
    model.show({});
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.index(0).isValid());
}

}  // namespace
}  // namespace zv
