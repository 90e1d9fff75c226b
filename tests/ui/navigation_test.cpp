#include <gtest/gtest.h>

#include <QCoroTask>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include "ui/controls.h"
#include "ui/navigator.h"

namespace zv {
namespace {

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
