#include <gtest/gtest.h>

#include <QApplication>
#include <QCoroTask>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

#include "support/app_fixture.h"
#include "ui/bottom_sheet.h"
#include "ui/choices.h"
#include "ui/dialogs.h"
#include "ui/flow_layout.h"
#include "ui/form_keys.h"
#include "ui/navigator.h"
#include "ui/top_bar.h"

namespace zv {
namespace {

TEST(Navigator, EscapeGoesBackFromAPushedScreen) {
    Navigator nav;
    nav.resize(400, 600);
    nav.show();
    nav.setHome(new QWidget());
    auto* screen = new QWidget();
    auto* field = new QLineEdit(screen);
    nav.push(screen);
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&nav));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(nav.depth(), 0);
    QTest::keyClick(nav.top(), Qt::Key_Escape);  // the home screen stays
    EXPECT_EQ(nav.depth(), 0);

    // A screen with a back button goes back through it, as a tap on it would.
    auto* withBar = new QWidget();
    auto* bar = new TopBar(QStringLiteral("الفواتير"), TopBar::Back::pops, withBar);
    int backs = 0;
    QObject::connect(bar, &TopBar::backClicked, [&] { ++backs; });
    nav.push(withBar);
    QTest::keyClick(withBar, Qt::Key_Escape);
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(nav.depth(), 0);
}

TEST(Navigator, EscapeClosesASheet) {
    Navigator nav;
    nav.resize(400, 600);
    nav.show();
    nav.setHome(new QWidget());
    auto* screen = new QWidget();
    nav.push(screen);
    auto* sheet = new BottomSheet(screen, QStringLiteral("طباعة"));
    auto result = sheet->run();
    test::settle();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet, Qt::Key_Escape);
    EXPECT_EQ(QCoro::waitFor(result), 0);
    EXPECT_EQ(nav.depth(), 1);  // only the sheet went away
}

// Escape on a pushed form: gone at once while nothing was typed, otherwise only once the user
// agrees to lose what was typed.
TEST(Navigator, LeavingAFormWithTypedTextAsksFirst) {
    Navigator nav;
    nav.resize(400, 600);
    nav.show();
    nav.setHome(new QWidget());
    auto form = [&] {
        auto* screen = new QWidget();
        new TopBar(QStringLiteral("عميل جديد"), TopBar::Back::pops, screen);
        auto* name = new QLineEdit(screen);
        name->setObjectName(QStringLiteral("name"));
        name->setText(QStringLiteral("كرتونة"));  // filled by the form itself: not typed
        askBeforeLeaving(screen);
        nav.push(screen);
        test::settle();
        return screen;
    };
    auto confirmShown = [&] {
        for (auto* d : nav.findChildren<QDialog*>(QStringLiteral("confirm")))
            if (d->isVisible()) return d;
        return static_cast<QDialog*>(nullptr);
    };

    QTest::keyClick(form(), Qt::Key_Escape);
    test::settle();
    EXPECT_EQ(confirmShown(), nullptr);
    EXPECT_EQ(nav.depth(), 0);

    QWidget* typed = form();
    typed->findChild<QLineEdit*>("name")->setText(QStringLiteral("كرتونة كبيرة"));
    QTest::keyClick(typed, Qt::Key_Escape);
    test::settle();
    QDialog* ask = confirmShown();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(nav.depth(), 1);
    QTest::mouseClick(ask->findChild<QPushButton*>("no"), Qt::LeftButton);
    test::settle();
    EXPECT_EQ(nav.depth(), 1);  // staying keeps what was typed
    EXPECT_EQ(typed->findChild<QLineEdit*>("name")->text(), QStringLiteral("كرتونة كبيرة"));

    QTest::keyClick(typed, Qt::Key_Escape);
    test::settle();
    ask = confirmShown();
    ASSERT_NE(ask, nullptr);
    QTest::mouseClick(ask->findChild<QPushButton*>("yes"), Qt::LeftButton);
    test::settle();
    EXPECT_EQ(nav.depth(), 0);
}

// After a dialog or a sheet the field that had the focus has it again, so the screen goes on
// taking keys (Escape, typing) without a click.
TEST(Navigator, FocusComesBackToTheScreenAfterADialogOrASheet) {
    Navigator nav;
    nav.resize(400, 600);
    nav.show();
    nav.setHome(new QWidget());
    auto* screen = new QWidget();
    auto* field = new QLineEdit(screen);
    nav.push(screen);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&nav));
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);

    auto answer = askAmount(screen, QStringLiteral("الخصم"));
    test::settle();
    auto* dialog = nav.findChild<QDialog*>("askAmount");
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->findChild<QPushButton*>("no"), Qt::LeftButton);
    EXPECT_EQ(QCoro::waitFor(answer), std::nullopt);
    test::settle();
    EXPECT_EQ(QApplication::focusWidget(), field);

    auto* sheet = new BottomSheet(screen, QStringLiteral("طباعة"));
    auto shown = sheet->run();
    test::settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(QCoro::waitFor(shown), 0);
    test::settle();
    EXPECT_EQ(QApplication::focusWidget(), field);
}

// A toast speaks of the screen it was shown over: it goes as soon as another screen is on top,
// and stays while that screen is.
TEST(Navigator, AToastGoesWhenAnotherScreenTakesTheTop) {
    Navigator nav;
    nav.resize(400, 600);
    nav.show();
    nav.setHome(new QWidget());
    auto toastShown = [&] {
        test::settle();
        for (auto* t : nav.findChildren<QLabel*>(QStringLiteral("toast"), Qt::FindDirectChildrenOnly))
            if (t->isVisible()) return t->text();
        return QString();
    };
    const struct {
        const char* what;
        std::function<void()> then;  // after the red toast over the pushed screen
        bool stays;
    } cases[] = {
        {"another screen pushed", [&] { nav.push(new QWidget()); }, false},
        {"its screen popped", [&] { nav.pop(); }, false},
        {"a new home under it", [&] { nav.setHome(new QWidget()); }, true},  // not on top: still seen
        {"a sheet opened and closed over it",
         [&] {
             auto* sheet = new BottomSheet(nav.top());
             sheet->open();
             sheet->dismiss();
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        nav.popAll();
        nav.push(new QWidget());
        toast(nav.top(), QStringLiteral("اكتب السعر"), true);
        ASSERT_EQ(toastShown(), QStringLiteral("اكتب السعر"));
        c.then();
        EXPECT_EQ(toastShown(), c.stays ? QStringLiteral("اكتب السعر") : QString());
    }

    // Over the home screen, a new home in view takes it away; one shown after a pop stays.
    nav.popAll();
    toast(nav.top(), QStringLiteral("الرقم السري غير متطابق"), true);
    nav.setHome(new QWidget());
    EXPECT_EQ(toastShown(), QString());
    nav.push(new QWidget());
    nav.pop();
    toast(nav.top(), QStringLiteral("تم حفظ المنتج"));
    EXPECT_EQ(toastShown(), QStringLiteral("تم حفظ المنتج"));
}

TEST(Navigator, HomeIsReplacedInPlaceAndPushedScreensStay) {
    Navigator nav;
    nav.resize(400, 600);
    nav.show();
    QPointer<QWidget> first = new QWidget();
    nav.setHome(first);
    EXPECT_EQ(nav.top(), first);
    EXPECT_EQ(Navigator::of(first), &nav);

    auto* pushed = new QWidget();
    auto* inner = new QWidget(pushed);
    nav.push(pushed);
    EXPECT_EQ(Navigator::of(inner), &nav);
    EXPECT_EQ(nav.depth(), 1);
    nav.push(nullptr);  // a card whose service is absent opens nothing
    EXPECT_EQ(nav.depth(), 1);
    EXPECT_EQ(nav.top(), pushed);

    auto* second = new QWidget();
    nav.setHome(second);  // e.g. the gate after a sign-out
    EXPECT_EQ(nav.top(), pushed);
    EXPECT_EQ(nav.home(), second);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    nav.pop();
    EXPECT_EQ(nav.top(), second);
    nav.pop();  // the home screen is never popped
    EXPECT_EQ(nav.top(), second);
    EXPECT_EQ(nav.depth(), 0);
}

TEST(BottomSheet, GivesItsResultOrZeroWhenDismissed) {
    QWidget window;
    window.resize(500, 700);
    window.show();

    auto* sheet = new BottomSheet(&window, QStringLiteral("اختار"));
    auto chosen = sheet->run();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->geometry(), window.rect());  // over the whole window
    sheet->finish(2);
    EXPECT_EQ(QCoro::waitFor(chosen), 2);

    QPointer<BottomSheet> dismissed = new BottomSheet(&window);
    auto none = dismissed->run();
    QTest::keyClick(dismissed, Qt::Key_Escape);
    EXPECT_EQ(QCoro::waitFor(none), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dismissed.isNull());
}

// Content taller than the window scrolls at its full height: rows keep their size, a wrapping
// row keeps all its items, and each can be brought into view. Short content gets a panel of its
// own height, with nothing to scroll.
TEST(BottomSheet, TallContentScrollsInsteadOfSqueezing) {
    QWidget window;
    window.resize(1280, 720);
    window.show();
    auto* sheet = new BottomSheet(&window, QStringLiteral("طويلة"));
    auto* chips = new QWidget(sheet);
    auto* flow = new FlowLayout(chips);
    QList<QPushButton*> items;
    for (int i = 0; i < 30; ++i) {
        auto* chip = new QPushButton(QStringLiteral("بند رقم %1 في القايمة").arg(i), chips);
        flow->addWidget(chip);
        items << chip;
    }
    sheet->content()->addWidget(chips);
    for (int i = 0; i < 12; ++i) {
        auto* field = new QLineEdit(sheet);
        sheet->content()->addWidget(field);
    }
    auto* last = new QPushButton(QStringLiteral("حفظ"), sheet);
    last->setMinimumHeight(50);
    sheet->content()->addWidget(last);
    items << last;
    sheet->open();
    test::settle();

    QWidget* panel = sheet->findChild<QWidget*>("sheetPanel");
    EXPECT_LE(panel->height(), 720 * 0.9);
    EXPECT_EQ(panel->geometry().bottom(), sheet->rect().bottom());
    auto* scroll = sheet->findChild<QScrollArea*>();
    EXPECT_TRUE(scroll);
    for (auto* field : sheet->findChildren<QLineEdit*>())
        EXPECT_GE(field->height(), field->sizeHint().height());
    for (QPushButton* item : items) {
        SCOPED_TRACE(item->text().toStdString());
        if (scroll) scroll->ensureWidgetVisible(item, 0, 0);  // a button: the whole of it
        test::settle();
        EXPECT_EQ(item->visibleRegion().boundingRect(), item->rect());
    }
    sheet->dismiss();

    auto* small = new BottomSheet(&window, QStringLiteral("قصيرة"));
    auto* only = new QPushButton(QStringLiteral("تمام"), small);
    small->content()->addWidget(only);
    small->open();
    test::settle();
    QWidget* smallPanel = small->findChild<QWidget*>("sheetPanel");
    EXPECT_LT(smallPanel->height(), 300);
    EXPECT_EQ(only->visibleRegion().boundingRect(), only->rect());
    if (auto* smallScroll = small->findChild<QScrollArea*>()) {
        EXPECT_EQ(smallScroll->verticalScrollBar()->maximum(), 0);
    }
    small->dismiss();
}

TEST(SegmentedButtons, OneSelectedAtATime) {
    SegmentedButtons seg;
    seg.setSegments({{QStringLiteral("أحمد"), Icon::Star}, {QStringLiteral("سارة"), Icon::Person}});
    seg.resize(300, 44);
    seg.show();
    int changes = 0;
    QObject::connect(&seg, &SegmentedButtons::selectedChanged, [&](int) { ++changes; });
    seg.setSelected(0);
    QTest::mouseClick(seg.segment(1), Qt::LeftButton);
    QTest::mouseClick(seg.segment(1), Qt::LeftButton);
    EXPECT_EQ(seg.selected(), 1);
    EXPECT_FALSE(seg.segment(0)->isChecked());
    EXPECT_TRUE(seg.segment(1)->isChecked());
    EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace zv
