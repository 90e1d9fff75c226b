#pragma once

#include <QColor>
#include <QFrame>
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
    // Where the labels are drawn: only on slices wide enough to hold theirs, and never over
    // another label, so that a run of small slices does not pile its labels up.
    struct Placed {
        int slice;
        QRectF rect;
    };
    std::vector<Placed> labelPlaces() const;
    QSize sizeHint() const override { return {130, 130}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    static constexpr double kOuter = 62, kInner = 28;
    std::vector<Slice> slices_;
};

// The pie's legend, one painted row a slice: the slice's dot at the start edge, the category name
// and its sold value at the end. Painted as one widget, since a shop may sell in hundreds of
// categories and a widget tree of that many rows takes long to lay out and polish.
class PieLegend final : public QWidget {
    Q_OBJECT
  public:
    struct Row {
        QColor color;
        QString name;
        QString value;
    };
    explicit PieLegend(QWidget* parent = nullptr);
    void setRows(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return rows_; }
    QStringList values() const;
    int rowHeight() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    static constexpr int kSpacing = 4;
    std::vector<Row> rows_;
};

// A card of the best-selling items or of the largest debts: an optional leading badge, title over
// subtitle, and a value at the end.
class ListCard final : public QFrame {
    Q_OBJECT
  public:
    ListCard(bool ranked, const QColor& valueColor, QWidget* parent = nullptr);
    void set(int rank, const QString& title, const QString& subtitle, const QString& value);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QLabel* rank_ = nullptr;
    QLabel* title_;
    QLabel* subtitle_;
    QLabel* value_;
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
    SectionTitle* chartTitle_;
    DailyBarChart* chart_;
    QLabel* noSales_;
    QWidget* pieBox_;
    PieRing* pie_;
    PieLegend* legend_;
    QVBoxLayout* top_;
    QVBoxLayout* debts_;
    // Kept between refreshes and only told their new texts; rows beyond the new count go.
    std::vector<ListCard*> topCards_;
    std::vector<ListCard*> debtCards_;
};

}  // namespace zv
