#pragma once

#include <QCoroTask>
#include <QDate>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <vector>

#include "platform/date_time.h"
#include "screens/app_context.h"

class QVBoxLayout;

namespace zv {

class ChoiceChips;
class EmptyState;
class Pill;
class RowKV;

// A label whose text shrinks from its largest size until it fits the width it is given.
class FitLabel final : public QLabel {
    Q_OBJECT
  public:
    FitLabel(int pixelSize, int weight, QWidget* parent = nullptr);
    void setFitText(const QString& text);
    QSize minimumSizeHint() const override { return {10, QLabel::minimumSizeHint().height()}; }

  protected:
    void resizeEvent(QResizeEvent* e) override;

  private:
    void fit();
    int size_;
    int weight_;
};

// The manager's view of where the shop stands: the period's cash moves, sales, cost and profit,
// then what the shop owns and is owed against what it owes, ending in a surplus or a shortfall.
// It only reads the store.
class FinancialPositionScreen final : public QWidget {
    Q_OBJECT
  public:
    explicit FinancialPositionScreen(AppContext& ctx, QWidget* parent = nullptr);

    // The period: from the first day's midnight (included) to the midnight after the last day.
    DateTime from() const;
    DateTime to() const;
    QDate firstDay() const { return first_; }
    QDate lastDay() const { return last_; }
    // "today", "week" or "month"; empty once a day was picked by hand.
    QString preset() const { return preset_; }

    // Sets the period of a preset from today's date; any other key gives the month.
    void apply(const QString& preset);
    // A day chosen for the start (true) or the end of the period; the two ends are not tied.
    void pickDay(bool start, QDate day);
    // Asks for that day with the date picker; cancelling changes nothing.
    QCoro::Task<> pick(bool start);

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void build(QWidget* page);
    void refresh();
    bool stale_ = true;
    RowKV* addRow(QVBoxLayout* into, const char* name, const QString& key, bool bold = false,
                  const QColor& color = {});

    AppContext& ctx_;
    QDate first_, last_;
    QString preset_;
    EmptyState* locked_;
    QWidget* content_;
    QLabel* fromBox_;
    QLabel* toBox_;
    ChoiceChips* presets_;
    RowKV* cashIn_;
    RowKV* cashOut_;
    RowKV* cashNet_;
    RowKV* sales_;
    RowKV* cost_;
    QFrame* profitBox_;
    QLabel* profit_;
    RowKV* stockValue_;
    QVBoxLayout* storeRows_;
    std::vector<RowKV*> stores_;
    RowKV* customersDebt_;
    RowKV* cash_;
    RowKV* wallets_;
    RowKV* advances_;
    RowKV* mine_;
    RowKV* suppliersDebt_;
    RowKV* customersCredit_;
    RowKV* owed_;
    FitLabel* net_;
    Pill* pill_;
    QLabel* sentence_;
};

}  // namespace zv
