#pragma once

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QToolButton;

namespace zv {

// One month of days to pick from, with Arabic (Egypt) month and day names, Latin digits and the
// week starting on Saturday; the grid takes the room its cells need, so no column or week is cut.
class MonthCalendar final : public QWidget {
    Q_OBJECT
  public:
    MonthCalendar(QDate selected, QDate first, QDate last, QWidget* parent = nullptr);
    QDate selectedDate() const { return selected_; }
    void setSelectedDate(QDate date);
    // The month shown: its title ("أغسطس 2026") and its days in the grid.
    void showMonth(int year, int month);
    QString title() const;
    // The button of a day of the shown month (objectName "day_" + the day), or null.
    QToolButton* dayButton(int day) const;

  signals:
    void picked(QDate date);

  private:
    void sync();
    QDate first_, last_, selected_;
    int year_ = 0, month_ = 0;
    QLabel* title_;
    QToolButton* prev_;
    QToolButton* next_;
    QList<QToolButton*> cells_;  // 6 weeks of 7 days, the week's first day at the start edge
};

// A dialog with the calendar: "تمام" gives the chosen day, "إلغاء" or closing gives nothing.
QCoro::Task<std::optional<QDate>> askDate(QWidget* context, QString title, QDate current, QDate first,
                                          QDate last);

}  // namespace zv
