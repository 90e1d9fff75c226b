#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <vector>

#include "platform/date_time.h"
#include "screens/app_context.h"

class QLabel;
class QVBoxLayout;

namespace zv {

class ChoiceChips;
class EmptyState;
class SectionTitle;
class StatCard;

// Bars of equal width over day labels; the last bar (today) stands out.
class DailyBarChart final : public QWidget {
    Q_OBJECT
  public:
    explicit DailyBarChart(QWidget* parent = nullptr);
    void setData(std::vector<double> values, QStringList labels);
    const std::vector<double>& values() const { return values_; }
    const QStringList& labels() const { return labels_; }
    int barWidth() const { return values_.size() > 7 ? 10 : 18; }
    QSize sizeHint() const override { return {320, 190}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::vector<double> values_;
    QStringList labels_;
};

// A ring of slices, each labelled with its whole-percent share.
class PieRing final : public QWidget {
    Q_OBJECT
  public:
    struct Slice {
        double value;
        QColor color;
    };
    explicit PieRing(QWidget* parent = nullptr);
    void setSlices(std::vector<Slice> slices);
    // "n%" for each slice; empty when the values do not add up to a positive sum.
    QStringList shareLabels() const;
    QSize sizeHint() const override { return {130, 130}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::vector<Slice> slices_;
};

// The manager's view of a period: six figures, the daily sales, the split by category, the
// best-selling items and the customers who owe the most. It only reads the store.
class ReportsScreen final : public QWidget {
    Q_OBJECT
  public:
    explicit ReportsScreen(AppContext& ctx, QWidget* parent = nullptr);
    int period() const { return period_; }
    void setPeriod(int index);
    // The period's first instant: a local midnight, counted in calendar days; none for all.
    std::optional<DateTime> periodStart() const;

  private:
    void refresh();

    AppContext& ctx_;
    int period_ = 1;
    QWidget* locked_;
    QWidget* content_;
    ChoiceChips* periods_;
    std::vector<StatCard*> figures_;
    QVBoxLayout* chartHead_;
    DailyBarChart* chart_;
    QLabel* noSales_;
    QWidget* pieBox_;
    PieRing* pie_;
    QVBoxLayout* legend_;
    QVBoxLayout* top_;
    QVBoxLayout* debts_;
};

}  // namespace zv
