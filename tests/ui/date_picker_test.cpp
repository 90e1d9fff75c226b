/*
 * Works the date dialog as a user would. askDate hands back a task while its dialog is open; the
 * test finds that dialog among the host's children, clicks in it and then waits for the task to
 * give a date or nothing. The order matters: waiting before a click on "yes" or "no" would leave
 * nobody to end the dialog.
 */
#include <gtest/gtest.h>

#include <QCoroTask>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include "support/app_fixture.h"
#include "ui/date_picker.h"

namespace zv {
namespace {

// Passes over a dialog that is hidden but still a child of the host; null when none is showing.
QDialog* openPicker(QWidget& host) {
    for (auto* d : host.findChildren<QDialog*>("datePicker"))
        if (d->isVisible()) return d;
    return nullptr;
}

TEST(DatePicker, ArabicNamesLatinDigitsAndEveryDayInView) {
    QWidget host;
    host.resize(420, 800);  // the demonstration phone's width
    host.show();
    auto task =
        askDate(&host, QStringLiteral("أول قسط"), QDate(2026, 8, 16), QDate(2026, 8, 10), QDate(2027, 8, 10));
    test::settle();
    QDialog* dlg = openPicker(host);
    ASSERT_NE(dlg, nullptr);
    // The checks below compare what is visible on screen, so the window must be exposed first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    auto* cal = dlg->findChild<MonthCalendar*>();
    ASSERT_NE(cal, nullptr);

    EXPECT_EQ(dlg->findChild<QLabel*>("monthTitle")->text(), QStringLiteral("أغسطس 2026"));
    // The Egyptian week starts on Saturday; names in Arabic, never in English.
    EXPECT_EQ(dlg->findChild<QLabel*>("weekday_0")->text(), QStringLiteral("السبت"));
    EXPECT_EQ(dlg->findChild<QLabel*>("weekday_1")->text(), QStringLiteral("الأحد"));
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (int c = 0; c < 7; ++c) {
        auto* head = dlg->findChild<QLabel*>(QStringLiteral("weekday_%1").arg(c));
        EXPECT_FALSE(head->text().contains(latin)) << head->text().toStdString();
        // The visible region is clipped by the parents, so a bounding box equal to the label's own
        // rectangle means no edge is cut off.
        EXPECT_EQ(head->visibleRegion().boundingRect(), head->rect()) << c;
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    for (int day = 1; day <= 31; ++day) {
        QToolButton* b = cal->dayButton(day);
        ASSERT_NE(b, nullptr) << day;
        EXPECT_TRUE(digits.match(b->text()).hasMatch()) << b->text().toStdString();
        EXPECT_EQ(b->text(), QString::number(day));
        // Whole on screen: neither a cut column nor a cut last week.
        ASSERT_TRUE(b->isVisible()) << day;
        EXPECT_EQ(b->visibleRegion().boundingRect(), b->rect()) << day;
        EXPECT_TRUE(dlg->rect().contains(QRect(b->mapTo(dlg, QPoint(0, 0)), b->size()))) << day;
    }
    EXPECT_GE(dlg->width(), dlg->sizeHint().width());
    EXPECT_GE(dlg->height(), dlg->sizeHint().height());
    // At most 388 of the host's 420 pixels.
    EXPECT_LE(dlg->width(), 420 - 32);  // fits the phone frame with room to spare

    EXPECT_FALSE(cal->dayButton(9)->isEnabled());  // before the first allowed day
    EXPECT_TRUE(cal->dayButton(10)->isEnabled());
    EXPECT_TRUE(cal->dayButton(16)->isChecked());
    // A click on a disabled day changes nothing: the 16th stays selected.
    QTest::mouseClick(cal->dayButton(9), Qt::LeftButton);
    EXPECT_EQ(cal->selectedDate(), QDate(2026, 8, 16));

    QTest::mouseClick(dlg->findChild<QToolButton*>("nextMonth"), Qt::LeftButton);
    EXPECT_EQ(dlg->findChild<QLabel*>("monthTitle")->text(), QStringLiteral("سبتمبر 2026"));
    // Day buttons belong to the month on show, and September has 30 days. The 20 clicked next
    // therefore means 20 September, which lies within the allowed range ending 10 August 2027.
    EXPECT_EQ(cal->dayButton(31), nullptr);
    QTest::mouseClick(cal->dayButton(20), Qt::LeftButton);
    QTest::mouseClick(dlg->findChild<QPushButton*>("yes"), Qt::LeftButton);
    EXPECT_EQ(QCoro::waitFor(task), std::optional<QDate>(QDate(2026, 9, 20)));
}

TEST(DatePicker, CancelGivesNothing) {
    QWidget host;
    host.show();
    auto task =
        askDate(&host, QStringLiteral("أول قسط"), QDate(2026, 1, 31), QDate(2026, 1, 1), QDate(2026, 12, 31));
    // The dialog is looked up straight after the call: askDate runs up to its first wait before it
    // returns, so the dialog is already showing.
    QDialog* dlg = openPicker(host);
    ASSERT_NE(dlg, nullptr);
    // The previous month lies before the first allowed day.
    EXPECT_FALSE(dlg->findChild<QToolButton*>("prevMonth")->isEnabled());
    QTest::mouseClick(dlg->findChild<QPushButton*>("no"), Qt::LeftButton);
    // The date offered at the start, 31 January, is not handed back on cancel.
    EXPECT_EQ(QCoro::waitFor(task), std::nullopt);
}

}  // namespace
}  // namespace zv
