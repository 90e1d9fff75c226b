#pragma once

// Rows of filter chips that scroll sideways (the company and category rows of the counter and
// the stock tab).

#include <QColor>
#include <QIcon>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <vector>

class QVBoxLayout;

namespace zv {

class AppStore;

// A checkable rounded chip; the checked one is filled with the primary colour.
QPushButton* makeChip(QWidget* parent);
// A small filled dot of the colour, for a chip's icon.
QIcon dotIcon(const QColor& color);
// A horizontally scrolling row for chips; `inner` receives the widget the chips go in.
QWidget* chipRow(QWidget* parent, QWidget** inner);
// Makes the row hold exactly n chips, keeping the ones it has.
void resizeChips(QWidget* row, std::vector<QPushButton*>& chips, std::size_t n);

// One chip of a row of choices: its value ("" for "all"), its label, and the colour of the dot
// it shows while it is not the chosen one (no dot when invalid).
struct ChipChoice {
    QString value;
    QString label;
    QColor dot = QColor();
};
// Makes the row show the choices in order, the one equal to `chosen` checked. Each chip is named
// `prefix` + its value ("all" for the empty one) and tells `pick` its value when tapped.
void setChoiceChips(QWidget* row, std::vector<QPushButton*>& chips, const std::vector<ChipChoice>& choices,
                    const QString& chosen, const QString& prefix, QObject* receiver,
                    const std::function<void(const QString&)>& pick);

// The catalogue's two filter rows, one under the other: a chip per company (with the dot of its
// colour when `dots`), then "الكل" and the chosen company's categories.
class CompanyCategoryChips {
  public:
    void addTo(QVBoxLayout* col, QWidget* parent);
    void sync(const AppStore& store, const QString& company, const QString& category, bool dots,
              QObject* receiver, const std::function<void(const QString&)>& pickCompany,
              const std::function<void(const QString&)>& pickCategory);

  private:
    QWidget* companyRow_ = nullptr;
    QWidget* categoryRow_ = nullptr;
    std::vector<QPushButton*> companies_, categories_;
};

}  // namespace zv
