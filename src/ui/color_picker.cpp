/*
 * Shows the app's palettes as a row of round swatches and marks the one whose index the store
 * holds. A tap only writes the index to the store; the mark moves when the store reports a
 * settings change and refresh() compares each circle with the stored index. Each circle animates
 * its own mark, with one progress value driving its size, glow and ring.
 */
#include "ui/color_picker.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "data/app_store.h"
#include "ui/icons.h"
#include "ui/store_follow.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

// One swatch. selected_ is the logical state and changes at once, while t_ runs between 0 and 1
// behind it and is what most of the painting reads.
class PaletteCircle final : public QAbstractButton {
  public:
    PaletteCircle(const AppPalette& palette, QWidget* parent) : QAbstractButton(parent), palette_(palette) {
        setFixedSize(46, 46);
        setToolTip(palette.name);
        setCursor(Qt::PointingHandCursor);
        anim_.setDuration(250);
        anim_.setEasingCurve(QEasingCurve::OutBack);
        connect(&anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            t_ = v.toDouble();
            update();
        });
    }
    bool selected() const { return selected_; }
    void setSelected(bool on) {
        if (on == selected_) return;
        selected_ = on;
        anim_.stop();
        // Starting from the present t_ lets a change of mind halfway continue from the size on
        // screen instead of jumping.
        anim_.setStartValue(t_);
        anim_.setEndValue(on ? 1.0 : 0.0);
        // A circle not on screen takes its end state directly, so the picker opens with its mark
        // already in place.
        if (isVisible())
            anim_.start();
        else
            t_ = on ? 1.0 : 0.0;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal d = 28 + 6 * t_;  // 28 across, 34 when selected
        const QPointF c = QRectF(rect()).center();
        const QRectF circle(c.x() - d / 2, c.y() - d / 2, d, d);
        if (t_ > 0.01) {  // the glow: rings of the primary colour fading outwards
            // Drawn from the largest ring to the smallest, so the overlaps build up towards the
            // circle. At t_ = 1 the outermost has an alpha of about 0.08 and the innermost 0.25.
            // The clamp is there because the OutBack curve overshoots its end value.
            for (int i = 5; i >= 1; --i) {
                QColor g = palette_.primary;
                g.setAlphaF(float(std::clamp(0.5 * t_ / (i + 1), 0.0, 1.0)));
                p.setPen(Qt::NoPen);
                p.setBrush(g);
                p.drawEllipse(circle.adjusted(-i, -i, i, i));
            }
        }
        p.setPen(Qt::NoPen);
        p.setBrush(BrandContext::gradientOf(palette_, circle));
        p.drawEllipse(circle);
        if (t_ > 0.01) {
            QColor ring(Qt::white);
            ring.setAlphaF(float(std::clamp(t_, 0.0, 1.0)));
            p.setPen(QPen(ring, 3));
            p.setBrush(Qt::NoBrush);
            // The pen is 3 wide and centred on its path, so insetting by half of that keeps the
            // ring inside the circle's edge.
            p.drawEllipse(circle.adjusted(1.5, 1.5, -1.5, -1.5));
        }
        if (selected_) p.drawPixmap(QPointF(c.x() - 8, c.y() - 8), iconPixmap(Icon::Check, Qt::white, 16));
    }

  private:
    AppPalette palette_;
    QVariantAnimation anim_;
    bool selected_ = false;
    qreal t_ = 0;
};

ThemeColorPicker::ThemeColorPicker(AppStore& store, QWidget* parent) : QFrame(parent), store_(store) {
    setObjectName(QStringLiteral("themePicker"));
    setProperty("card", true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("paletteIcon"));
    setBrandPixmap(icon, Icon::Palette, 22);
    row->addWidget(icon);
    auto* label = new QLabel(QStringLiteral("لون التطبيق"), this);
    label->setFont(appFont(14, QFont::Bold));
    row->addWidget(label, 1);
    for (int i = 0; i < int(appPalettes().size()); ++i) {
        auto* circle = new PaletteCircle(appPalettes()[i], this);
        circle->setObjectName(QStringLiteral("palette_%1").arg(i));
        connect(circle, &QAbstractButton::clicked, this, [this, i] { store_.setTheme(i); });
        row->addWidget(circle);
        circles_.append(circle);
    }
    followStore(
        this, store_, [](const StoreChange& c) { return c.settings(); }, [this] { refresh(); });
    // followStore() is told about changes; this call sets the state the picker starts with.
    refresh();
}

// Answers from the circles, not from the store, so it tells what the picker shows.
int ThemeColorPicker::selectedIndex() const {
    for (int i = 0; i < circles_.size(); ++i)
        if (circles_[i]->selected()) return i;
    return -1;
}

void ThemeColorPicker::refresh() {
    // The stored index as it stands, not clamped: an index out of range selects no circle.
    const auto stored = store_.settings.themeIndex;
    for (int i = 0; i < circles_.size(); ++i) circles_[i]->setSelected(stored == i);
}

}  // namespace zv
