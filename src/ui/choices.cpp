/*
 * Paints an on/off switch by hand and keeps two kinds of single-choice rows in step with one
 * stored choice. In both rows a click goes through the public setter, which stores the choice and
 * calls sync() to set the checked state of the buttons from it; the change signal follows only
 * when the choice differs from the one before. Setting a choice from code therefore emits nothing.
 * The segments paint themselves as one joined strip, so sync() also tells each of them whether it
 * stands at an end.
 */
#include "ui/choices.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "ui/flow_layout.h"
#include "ui/theme.h"

namespace zv {

// ---- ToggleSwitch ----

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(1, 1, width() - 2, height() - 2), isChecked(), layoutDirection() == Qt::RightToLeft);
    if (!isEnabled()) p.fillRect(rect(), QColor(255, 255, 255, 120));
}

// Saves and restores the painter because a list delegate passes its own, whose pen, brush and
// hints must come back unchanged.
void ToggleSwitch::paint(QPainter& p, const QRectF& track, bool on, bool rtl) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor primary = BrandContext::primary();
    p.setPen(on ? Qt::NoPen : QPen(colors::grey, 2));
    p.setBrush(on ? primary : QColor(0xE2, 0xE8, 0xF0));
    p.drawRoundedRect(track.adjusted(1, 1, -1, -1), track.height() / 2 - 1, track.height() / 2 - 1);
    // The knob grows when on: in the widget's default 52 by 32 the track is 30 high, so the knob
    // is 22 across when on and 16 when off.
    const qreal d = on ? track.height() - 8 : track.height() - 14;
    // "On" sits at the end edge: the left in a right-to-left layout.
    const bool atRight = on != rtl;
    const qreal cx = atRight ? track.right() - track.height() / 2 : track.left() + track.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? QColor(Qt::white) : colors::grey);
    p.drawEllipse(QPointF(cx, track.center().y()), d / 2, d / 2);
    p.restore();
}

// ---- ChoiceChips ----

ChoiceChips::ChoiceChips(QWidget* parent) : QWidget(parent) {
    new FlowLayout(this, 8);
}

// The first chip added with a value becomes the chosen one without a signal, so a caller that
// needs the starting choice reads value().
void ChoiceChips::addChoice(const QString& value, const QString& label) {
    auto* chip = new QPushButton(label, this);
    chip->setObjectName(QStringLiteral("chip_") + value);
    chip->setCheckable(true);
    chip->setAutoDefault(false);
    chip->setProperty("value", value);
    setRole(chip, "choiceChip");
    connect(chip, &QPushButton::clicked, this, [this, value] {
        // Compared before setValue() overwrites value_; afterwards the two would always be equal
        // and chosen would never be emitted.
        const bool changed = value_ != value;
        setValue(value);
        if (changed) emit chosen(value);
    });
    layout()->addWidget(chip);
    chips_.append(chip);
    if (value_.isEmpty()) value_ = value;
    sync();
}

void ChoiceChips::setValue(const QString& value) {
    value_ = value;
    sync();
}

void ChoiceChips::sync() {
    // A click has already toggled the checkable chip when it arrives here, so this also checks the
    // chosen chip again after a tap on it. setChecked() does not emit clicked, so there is no loop
    // back.
    for (auto* chip : chips_) chip->setChecked(chip->property("value").toString() == value_);
}

// ---- SegmentedButtons ----

namespace {
class Segment final : public QAbstractButton {
  public:
    Segment(QString label, std::optional<Icon> icon, QWidget* parent) : QAbstractButton(parent), icon_(icon) {
        setText(label);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMinimumWidth(60);
    }
    bool first = false, last = false;
    QSize sizeHint() const override {
        const QFontMetrics fm(appFont(14, QFont::DemiBold));
        return {std::min(200, fm.horizontalAdvance(text()) + (icon_ ? 28 : 0) + 28), 44};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor primary = BrandContext::primary();
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Round only the outer ends of the row; which side is "first" follows the direction.
        const bool roundLeft = rtl ? last : first, roundRight = rtl ? first : last;
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal rad = r.height() / 2;
        QPainterPath path;
        // The outline runs clockwise from the top left. A rounded end is a half circle as high as
        // the segment; an inner end is a straight edge that meets its neighbour.
        path.moveTo(r.left() + (roundLeft ? rad : 0), r.top());
        path.lineTo(r.right() - (roundRight ? rad : 0), r.top());
        if (roundRight)
            path.arcTo(QRectF(r.right() - 2 * rad, r.top(), 2 * rad, 2 * rad), 90, -180);
        else
            path.lineTo(r.right(), r.bottom());
        path.lineTo(r.left() + (roundLeft ? rad : 0), r.bottom());
        if (roundLeft)
            path.arcTo(QRectF(r.left(), r.top(), 2 * rad, 2 * rad), 270, -180);
        else
            path.lineTo(r.left(), r.top());
        path.closeSubpath();
        p.setPen(QPen(BrandContext::theme().scheme.outlineVariant, 1));
        p.setBrush(isChecked() ? BrandContext::theme().scheme.primaryContainer : QColor(Qt::white));
        p.drawPath(path);
        const QColor fg = isChecked() ? BrandContext::theme().scheme.onPrimaryContainer : colors::text;
        QFont f = appFont(14, QFont::DemiBold);
        p.setFont(f);
        const int iconRoom = icon_ ? 24 : 0;
        const QFontMetrics fm(f);
        // Ten pixels stay free on either side. In a segment 120 wide with an icon, the text may
        // take 76; a text of 50 makes a group of 74 starting at x = 23, with the icon at 23 and
        // the text at 47, or from right to left the icon at 79 and the text at 23.
        const QString shown = fm.elidedText(text(), Qt::ElideRight, width() - 20 - iconRoom);
        const int tw = fm.horizontalAdvance(shown) + iconRoom;
        int x = (width() - tw) / 2;
        if (icon_) {
            const QColor ic = isChecked() ? primary : colors::grey;
            const int ix = rtl ? x + tw - 18 : x;
            p.drawPixmap(ix, (height() - 18) / 2,
                         iconPixmap(*icon_, ic, 18, isChecked(), devicePixelRatioF()));
            if (!rtl) x += iconRoom;
        }
        p.setPen(fg);
        p.drawText(QRect(x, 0, tw - iconRoom, height()), Qt::AlignCenter, shown);
    }

  private:
    std::optional<Icon> icon_;
};
}  // namespace

SegmentedButtons::SegmentedButtons(QWidget* parent) : QWidget(parent) {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
}

// Deleting a button also takes it out of the layout, so only the list and the selection are left
// to reset. No signal is emitted.
void SegmentedButtons::clear() {
    for (auto* b : buttons_) delete b;
    buttons_.clear();
    selected_ = -1;
}

void SegmentedButtons::addSegment(const QString& label, std::optional<Icon> icon) {
    auto* seg = new Segment(label, icon, this);
    const int index = int(buttons_.size());
    seg->setObjectName(QStringLiteral("segment_%1").arg(index));
    seg->setToolTip(label);
    connect(seg, &QAbstractButton::clicked, this, [this, index] {
        const bool changed = selected_ != index;
        setSelected(index);
        if (changed) emit selectedChanged(index);
    });
    row_->addWidget(seg);
    buttons_.append(seg);
    sync();
}

void SegmentedButtons::setSegments(const QList<std::pair<QString, std::optional<Icon>>>& segments) {
    clear();
    for (const auto& [label, icon] : segments) addSegment(label, icon);
}

void SegmentedButtons::setSelected(int index) {
    selected_ = index;
    sync();
}

// Runs over the whole row after each addition, since a new segment takes the "last" mark from the
// one before it. The cast relies on addSegment() being the only place that fills buttons_. An
// index outside the row leaves all segments unchecked.
void SegmentedButtons::sync() {
    for (int i = 0; i < buttons_.size(); ++i) {
        auto* seg = static_cast<Segment*>(buttons_[i]);
        seg->first = i == 0;
        seg->last = i == buttons_.size() - 1;
        seg->setChecked(i == selected_);
        seg->update();
    }
}

}  // namespace zv
