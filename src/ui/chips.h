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

}  // namespace zv
