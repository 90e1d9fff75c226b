/*
 * Builds a row or column of checkable buttons, one for each destination, that paint their own
 * icon, label and selection pill and carry a count badge as a child. A click goes through
 * setSelected and then emits selectedChanged, while a call to setSelected from code emits nothing.
 * The position in the destinations list identifies an item for selection, badges and object names
 * alike.
 */
#include "ui/navigation_bar.h"

#include <QBoxLayout>
#include <QPainter>

#include "ui/theme.h"

namespace zv {

CountBadge::CountBadge(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("badge"));
    // Clicks on the badge reach the button under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void CountBadge::setCount(int count) {
    count_ = count;
    setVisible(count > 0);
    // No layout manages the badge, so it takes its new size here whenever the text may have
    // changed.
    resize(sizeHint());
    update();
}

QSize CountBadge::sizeHint() const {
    const QFontMetrics fm(appFont(11, QFont::Bold));
    // At the minimum of 18 the badge is a circle; longer text widens it into a pill with 5 pixels
    // on either side.
    return {std::max(18, fm.horizontalAdvance(text()) + 10), 18};
}

void CountBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colors::error);
    p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    p.setPen(Qt::white);
    p.setFont(appFont(11, QFont::Bold));
    p.drawText(rect(), Qt::AlignCenter, text());
}

namespace {
class NavItem final : public QAbstractButton {
  public:
    NavItem(const NavDestination& d, Qt::Orientation o, QWidget* parent)
        : QAbstractButton(parent), dest_(d), orientation_(o), badge_(new CountBadge(this)) {
        setText(d.label);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // In a row the items share out the full width; in a column they keep to their preferred
        // width.
        setSizePolicy(o == Qt::Horizontal ? QSizePolicy::Expanding : QSizePolicy::Preferred,
                      QSizePolicy::Fixed);
    }
    CountBadge* badge() const { return badge_; }
    QSize sizeHint() const override {
        return {orientation_ == Qt::Vertical ? 88 : 72, orientation_ == Qt::Vertical ? 72 : 64};
    }

  protected:
    void resizeEvent(QResizeEvent*) override { placeBadge(); }
    void paintEvent(QPaintEvent*) override {
        // setCount resizes the badge without a resize of the item, and in right to left the
        // position depends on the badge's width, so it is placed again at each paint.
        placeBadge();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor primary = BrandContext::primary();
        const QRectF pill(width() / 2.0 - 28, 8, 56, 30);
        if (isChecked()) {
            QColor tint = primary;
            tint.setAlphaF(0.14f);
            p.setPen(Qt::NoPen);
            p.setBrush(tint);
            p.drawRoundedRect(pill, 15, 15);
        }
        const QColor fg = isChecked() ? primary : colors::grey;
        // Half of the icon's 24 pixels is taken off to centre it in the pill.
        p.drawPixmap(QPointF(pill.center().x() - 12, pill.center().y() - 12),
                     iconPixmap(dest_.icon, fg, 24, isChecked(), devicePixelRatioF()));
        p.setPen(isChecked() ? colors::text : colors::grey);
        p.setFont(appFont(12, QFont::DemiBold));
        p.drawText(
            QRect(2, int(pill.bottom()) + 4, width() - 4, 18), Qt::AlignCenter,
            QFontMetrics(appFont(12, QFont::DemiBold)).elidedText(text(), Qt::ElideRight, width() - 4));
    }

  private:
    void placeBadge() {
        // Over the icon's top end corner.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // In an item 72 wide the badge starts at 46 and grows to the right; in right to left its
        // right edge stays at 26 and it grows to the left.
        const int cx = width() / 2 + (rtl ? -10 : 10);
        badge_->move(rtl ? cx - badge_->width() : cx, 6);
    }
    NavDestination dest_;
    Qt::Orientation orientation_;
    CountBadge* badge_;
};
}  // namespace

NavigationBar::NavigationBar(Qt::Orientation orientation, const QList<NavDestination>& destinations,
                             QWidget* parent)
    : QWidget(parent), orientation_(orientation) {
    setObjectName(orientation == Qt::Vertical ? QStringLiteral("rail") : QStringLiteral("bottomBar"));
    QBoxLayout* box = orientation == Qt::Vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(this))
                                                  : static_cast<QBoxLayout*>(new QHBoxLayout(this));
    box->setContentsMargins(orientation == Qt::Vertical ? QMargins(4, 12, 4, 12) : QMargins(4, 4, 4, 4));
    box->setSpacing(orientation == Qt::Vertical ? 6 : 0);
    for (int i = 0; i < destinations.size(); ++i) {
        auto* item = new NavItem(destinations[i], orientation, this);
        item->setObjectName(QStringLiteral("nav_%1").arg(i));
        connect(item, &QAbstractButton::clicked, this, [this, i] {
            // A click toggles a checkable button, so clicking the selected item would uncheck it;
            // this checks it again before the signal goes out.
            setSelected(i);
            emit selectedChanged(i);
        });
        box->addWidget(item);
        items_.append(item);
    }
    if (orientation == Qt::Vertical) {
        // Takes up the spare height, so the items gather at the top of the rail.
        box->addStretch(1);
        setFixedWidth(96);
    } else {
        setFixedHeight(72);
    }
    setSelected(0);
}

void NavigationBar::setSelected(int index) {
    selected_ = index;
    // An index outside the list leaves no item checked.
    for (int i = 0; i < items_.size(); ++i) items_[i]->setChecked(i == index);
}

void NavigationBar::setBadge(int index, int count) {
    // value() gives null for an index out of range, which is then ignored. The cast holds because
    // the constructor appends only NavItem objects.
    if (auto* item = static_cast<NavItem*>(items_.value(index))) item->badge()->setCount(count);
}

int NavigationBar::badge(int index) const {
    auto* item = static_cast<NavItem*>(items_.value(index));
    // isVisibleTo asks whether the badge would show if its item did, so the count is still
    // reported while the whole bar is hidden.
    return item && item->badge()->isVisibleTo(item) ? item->badge()->count() : 0;
}

void NavigationBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (orientation_ == Qt::Horizontal) {
        p.setPen(colors::border);
        p.drawLine(0, 0, width(), 0);
    }
}

}  // namespace zv
