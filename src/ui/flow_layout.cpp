/*
 * Lays child items out in lines that wrap at the available width. arrange serves both measuring
 * and placing: heightForWidth calls it without apply for the height alone, setGeometry with apply
 * to move the items. Both use the same wrapping, so the height promised to the parent matches the
 * lines drawn.
 */
#include "ui/flow_layout.h"

#include <QWidget>
#include <algorithm>

namespace zv {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent) {
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* FlowLayout::takeAt(int i) {
    return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr;
}

QSize FlowLayout::minimumSize() const {
    QSize s;
    for (auto* item : items_) s = s.expandedTo(item->minimumSize());
    return s;
}

void FlowLayout::setGeometry(const QRect& r) {
    QLayout::setGeometry(r);
    arrange(r, true);
}

int FlowLayout::arrange(const QRect& r, bool apply) const {
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    int x = 0, y = 0, lineHeight = 0;
    for (auto* item : items_) {
        const QSize hint = item->sizeHint();
        // An item wider than the row stays at the start of its line; without x > 0 it would leave
        // a blank gap above.
        if (x > 0 && x + hint.width() > r.width()) {
            x = 0;
            y += lineHeight + spacing();
            lineHeight = 0;
        }
        if (apply) {
            // QRect::right() is left + width - 1, hence the + 1: in a row from 0, 100 wide, a
            // first item 30 wide starts at 70.
            const int left = rtl ? r.right() + 1 - x - hint.width() : r.left() + x;
            item->setGeometry(QRect(QPoint(left, r.top() + y), hint));
        }
        x += hint.width() + spacing();
        lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight;
}

}  // namespace zv
