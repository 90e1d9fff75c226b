#pragma once

// Rows of filter chips that scroll sideways (the company and category rows of the counter and
// the stock tab).

#include <QIcon>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

namespace zv {

// A checkable rounded chip; the checked one is filled with the primary colour.
QPushButton* makeChip(QWidget* parent);
// A small filled dot of the colour, for a chip's icon.
QIcon dotIcon(const QColor& color);
// A horizontally scrolling row for chips; `inner` receives the widget the chips go in.
QWidget* chipRow(QWidget* parent, QWidget** inner);
// Makes the row hold exactly n chips, keeping the ones it has.
void resizeChips(QWidget* row, std::vector<QPushButton*>& chips, std::size_t n);

// One chip per choice (value, label) in order, named prefix + value ("all" for the empty value),
// the chosen one checked; a tap hands the chip's value to onChoose.
void setChoiceChips(QWidget* row, std::vector<QPushButton*>& chips,
                    const std::vector<std::pair<QString, QString>>& choices, const QString& chosen,
                    const QString& prefix, QObject* receiver,
                    const std::function<void(const QString&)>& onChoose);
// One chip of a row of choices: its value ("" for "all") and its label.
struct ChipChoice {
    QString value;
    QString label;
};
// Makes the row show the choices in order, the one equal to `chosen` checked. Each chip is named
// `prefix` + its value ("all" for the empty one) and tells `pick` its value when tapped.
void syncChoiceChips(QWidget* row, std::vector<QPushButton*>& chips, const std::vector<ChipChoice>& choices,
                     const QString& chosen, const QString& prefix, QObject* receiver,
                     const std::function<void(const QString&)>& pick);

}  // namespace zv
