/*
 * Builds a month of day buttons and offers it in a dialog whose answer is awaited as a date. The
 * widgets are made once in the constructor; after that, a change of month or day updates the
 * fields and sync() rewrites the cells from them. A click reads the date stored on its cell, goes
 * through setSelectedDate and comes out as the picked signal. askDate reads the calendar's
 * selection only once the dialog has been accepted.
 */
#include "ui/date_picker.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/dialogs.h"
#include "ui/icons.h"
#include "ui/theme.h"

namespace zv {

namespace {

const QLocale& egypt() {
    static const QLocale l(QLocale::Arabic, QLocale::Egypt);
    return l;
}

// Five rows are not enough: a 31-day month that starts in the last column needs 6 + 31 = 37 cells,
// and five rows hold 35.
constexpr int kWeeks = 6;

}  // namespace

MonthCalendar::MonthCalendar(QDate selected, QDate first, QDate last, QWidget* parent)
    : QWidget(parent), first_(first), last_(last), selected_(selected) {
    setObjectName(QStringLiteral("calendar"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);

    auto* bar = new QHBoxLayout();
    // In a right-to-left row the previous month sits at the right, as the arrows point.
    prev_ = new QToolButton(this);
    prev_->setObjectName(QStringLiteral("prevMonth"));
    prev_->setIcon(makeIcon(Icon::Back, colors::text, 20));
    prev_->setToolTip(QStringLiteral("الشهر اللي فات"));
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("monthTitle"));
    title_->setAlignment(Qt::AlignCenter);
    title_->setFont(appFont(15, QFont::Bold));
    next_ = new QToolButton(this);
    next_->setObjectName(QStringLiteral("nextMonth"));
    next_->setToolTip(QStringLiteral("الشهر الجاي"));
    // The back arrow mirrored: forward in the reading direction.
    next_->setIcon(
        QIcon(makeIcon(Icon::Back, colors::text, 20).pixmap(20, 20).transformed(QTransform().scale(-1, 1))));
    bar->addWidget(prev_);
    bar->addWidget(title_, 1);
    bar->addWidget(next_);
    col->addLayout(bar);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(2);
    const int firstDay = int(egypt().firstDayOfWeek());
    const QFont headFont = appFont(10, QFont::DemiBold);
    const QFontMetrics headMetrics(headFont);
    // One width serves the headings and the day buttons, so it is measured over all seven names
    // before either is made. It starts at 36 and grows to the widest name plus 6 pixels.
    int cell = 36;
    for (int c = 0; c < 7; ++c) {
        // Qt numbers days from 1 (Monday) to 7 (Sunday). With Saturday (6) first, columns 0, 1 and
        // 2 give 6, 7 and 1.
        const int dow = (firstDay - 1 + c) % 7 + 1;
        cell = std::max(cell, headMetrics.horizontalAdvance(egypt().dayName(dow, QLocale::ShortFormat)) + 6);
    }
    for (int c = 0; c < 7; ++c) {
        const int dow = (firstDay - 1 + c) % 7 + 1;
        auto* head = new QLabel(egypt().dayName(dow, QLocale::ShortFormat), this);
        head->setObjectName(QStringLiteral("weekday_%1").arg(c));
        head->setAlignment(Qt::AlignCenter);
        head->setFont(headFont);
        setTone(head, "grey");
        head->setMinimumWidth(cell);
        grid->addWidget(head, 0, c);
    }
    for (int r = 0; r < kWeeks; ++r)
        for (int c = 0; c < 7; ++c) {
            auto* b = new QToolButton(this);
            b->setCheckable(true);
            b->setAutoRaise(true);
            b->setFixedSize(cell, 36);
            setRole(b, "dayCell");  // the chosen day in the brand colour of each theme
            // The same button stands for different days as months change, so its date is read at
            // the click. Qt has already toggled the checkable button by then, and a second tap on
            // the chosen day would leave it unmarked if sync() did not set the marks again.
            connect(b, &QToolButton::clicked, this, [this, b] {
                const QDate d = b->property("date").toDate();
                if (d.isValid()) setSelectedDate(d);
                sync();
            });
            grid->addWidget(b, r + 1, c);
            // Cells are appended row by row, so the index is r * 7 + c; sync() counts days on that
            // order.
            cells_.append(b);
        }
    col->addLayout(grid);

    connect(prev_, &QToolButton::clicked, this, [this] {
        // Stepping from the 1st avoids any clamping of the day, and addMonths carries the year:
        // January 2026 goes back to December 2025.
        const QDate d = QDate(year_, month_, 1).addMonths(-1);
        showMonth(d.year(), d.month());
    });
    connect(next_, &QToolButton::clicked, this, [this] {
        const QDate d = QDate(year_, month_, 1).addMonths(1);
        showMonth(d.year(), d.month());
    });
    // Without a valid selection the calendar opens on the month of the lower limit, so one of the
    // two has to be valid for days to appear.
    const QDate shown = selected_.isValid() ? selected_ : first_;
    showMonth(shown.year(), shown.month());
}

// Both limits are inclusive, and an invalid limit leaves its side open. A refused date changes
// nothing and emits nothing. The selection is stored before the signal, so a listener already
// reads the new date; choosing the same day again emits once more.
void MonthCalendar::setSelectedDate(QDate date) {
    if (!date.isValid() || (first_.isValid() && date < first_) || (last_.isValid() && date > last_)) return;
    selected_ = date;
    if (date.year() != year_ || date.month() != month_) showMonth(date.year(), date.month());
    sync();
    emit picked(date);
}

// The selection stays as it was, even when it falls in another month. The limits do not stop the
// move: days outside them are simply disabled.
void MonthCalendar::showMonth(int year, int month) {
    year_ = year;
    month_ = month;
    sync();
}

QString MonthCalendar::title() const {
    return egypt().standaloneMonthName(month_) + QStringLiteral(" ") + QString::number(year_);
}

// Looks the day up by the name sync() gave the cell. Names move to other cells when the month
// changes, so a button kept across showMonth may stand for another day.
QToolButton* MonthCalendar::dayButton(int day) const {
    for (auto* b : cells_)
        if (b->objectName() == QStringLiteral("day_%1").arg(day)) return b;
    return nullptr;
}

void MonthCalendar::sync() {
    title_->setText(title());
    const QDate start(year_, month_, 1);
    const int firstDay = int(egypt().firstDayOfWeek());
    // The number of blank cells before the 1st. With Saturday (6) first, 1 September 2026 is a
    // Tuesday (2): (2 - 6 + 7) % 7 = 3, so index 3 becomes day 1. Adding 7 keeps the remainder
    // from going negative.
    const int lead = (start.dayOfWeek() - firstDay + 7) % 7;
    for (int i = 0; i < cells_.size(); ++i) {
        QToolButton* b = cells_[i];
        const int day = i - lead + 1;
        const bool inMonth = day >= 1 && day <= start.daysInMonth();
        const QDate d = inMonth ? QDate(year_, month_, day) : QDate();
        b->setProperty("date", d);
        b->setObjectName(inMonth ? QStringLiteral("day_%1").arg(day) : QString());
        // Latin digits, whatever the names' locale.
        b->setText(inMonth ? QString::number(day) : QString());
        b->setEnabled(inMonth && (!first_.isValid() || d >= first_) && (!last_.isValid() || d <= last_));
        // The month test matters here: a blank cell has a null date, which would equal a null
        // selection and be marked.
        b->setChecked(inMonth && d == selected_);
        // Keep the grid's six rows in place, so the dialog does not jump between months.
        b->setVisible(true);
        if (!inMonth) b->setEnabled(false);
    }
    const QDate firstOfMonth(year_, month_, 1);
    // Whole months are compared, so the limit's own month stays reachable. With a first day of 15
    // March, April can still go back, and March cannot.
    prev_->setEnabled(!first_.isValid() || firstOfMonth > QDate(first_.year(), first_.month(), 1));
    next_->setEnabled(!last_.isValid() || firstOfMonth < QDate(last_.year(), last_.month(), 1));
}

QCoro::Task<std::optional<QDate>> askDate(QWidget* context, QString title, QDate current, QDate first,
                                          QDate last) {
    auto* dlg = new KitDialog(context, title);
    dlg->setObjectName(QStringLiteral("datePicker"));
    auto* cal = new MonthCalendar(current, first, last, dlg);
    dlg->body()->addWidget(cal);
    dlg->addNoAction(QStringLiteral("إلغاء"));
    dlg->addYesAction(QStringLiteral("تمام"));
    QPointer<KitDialog> guard(dlg);
    const int r = co_await runDialog(dlg);
    std::optional<QDate> out;
    // The calendar is a child of the dialog, so the guard on the dialog covers both if they are
    // deleted during the wait.
    if (guard && r == QDialog::Accepted) out = cal->selectedDate();
    if (guard) guard->deleteLater();
    co_return out;
}

}  // namespace zv
