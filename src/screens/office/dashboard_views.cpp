/*
 * Hand-painted and styled widgets: a line chart, a fade-in effect and the tiles and button that
 * carry an icon and a count. The chart and the effect share one pattern: an animation running from
 * 0 to 1 stores its progress in a member and calls update(), and the next paint reads that member.
 * New amounts enter the chart through setValues(), are blended into the displayed ones, and are
 * turned into a smooth path when painting. The tiles are built on TapFrame and lay out their
 * content once in the constructor; later calls change only a badge, which sits outside the layout
 * and is placed by hand.
 */
#include "screens/office/dashboard_views.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ui/navigation_bar.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

// ---- SalesLineChart ----

SalesLineChart::SalesLineChart(const QColor& line, bool dayLabels, QWidget* parent)
    : QWidget(parent), line_(line), dayLabels_(dayLabels) {
    // Mouse events pass through to the widget underneath, so the chart doesn't swallow taps meant
    // for whatever it lies on.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    anim_.setDuration(150);
    anim_.setEasingCurve(QEasingCurve::Linear);
    anim_.setStartValue(0.0);
    anim_.setEndValue(1.0);
    connect(&anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double t = v.toDouble();
        shown_.resize(target_.size());
        for (size_t i = 0; i < target_.size(); ++i) {
            const double a = i < from_.size() ? from_[i] : 0;
            // Linear blend from the amounts on screen when the change began: from 100 to 200 at t
            // = 0.25 gives 125.
            shown_[i] = a + (target_[i] - a) * t;
        }
        update();
    });
}

void SalesLineChart::setValues(const std::vector<double>& values, const QStringList& labels) {
    labels_ = labels;
    if (values == target_) return;
    // Starts from what is displayed now, even halfway through an earlier animation, so the line
    // doesn't jump. With a different number of amounts there is no pairing of old and new, so
    // from_ equals the target and the branch below shows it at once.
    from_ = shown_.size() == values.size() ? shown_ : values;
    target_ = values;
    if (!isVisible() || from_ == target_) {
        anim_.stop();
        shown_ = target_;
        update();
        return;
    }
    // start() does nothing on an animation that is already running, so it must be stopped first
    // for the new blend to begin at 0.
    anim_.stop();
    anim_.start();
}

// Builds a smooth path through the points without overshooting them, so a day without sales next
// to a busy one doesn't dip below the baseline. The points must be ordered by x with no two at the
// same x, because the slopes divide by that distance.
QPainterPath SalesLineChart::curve(const std::vector<QPointF>& pts) {
    QPainterPath path;
    const size_t n = pts.size();
    if (n == 0) return path;
    path.moveTo(pts[0]);
    if (n == 1) return path;
    // Tangents that keep each piece within its two points (Fritsch and Carlson).
    std::vector<double> d(n - 1), m(n);
    for (size_t i = 0; i + 1 < n; ++i) d[i] = (pts[i + 1].y() - pts[i].y()) / (pts[i + 1].x() - pts[i].x());
    m[0] = d[0];
    m[n - 1] = d[n - 2];
    // Where the slope changes sign or one side is flat, the point is a peak, a valley or the edge
    // of a plateau, and a level tangent keeps the curve from passing beyond it.
    for (size_t i = 1; i + 1 < n; ++i) m[i] = d[i - 1] * d[i] <= 0 ? 0 : (d[i - 1] + d[i]) / 2;
    for (size_t i = 0; i + 1 < n; ++i) {
        // A flat piece needs level tangents at both ends; skipping the rest also avoids dividing
        // by a zero slope.
        if (d[i] == 0) {
            m[i] = m[i + 1] = 0;
            continue;
        }
        const double a = m[i] / d[i], b = m[i + 1] / d[i];
        const double h = a * a + b * b;
        // Tangents too steep for their piece are shortened together. With slopes 1 and 10 the
        // middle tangent starts at 5.5; for the first piece a = 1, b = 5.5 and h = 31.25, so t is
        // about 0.54 and the tangents become about 0.54 and 2.95. The next piece reads the reduced
        // value, and shrinking it again can't break the limit of the piece before.
        if (h > 9) {
            const double t = 3 / std::sqrt(h);
            m[i] = t * a * d[i];
            m[i + 1] = t * b * d[i];
        }
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        // A cubic Bézier matches the tangents when its control points lie a third of the way in
        // from each end.
        const double dx = (pts[i + 1].x() - pts[i].x()) / 3;
        path.cubicTo(QPointF(pts[i].x() + dx, pts[i].y() + m[i] * dx),
                     QPointF(pts[i + 1].x() - dx, pts[i + 1].y() - m[i + 1] * dx), pts[i + 1]);
    }
    return path;
}

void SalesLineChart::paintEvent(QPaintEvent*) {
    if (shown_.empty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int labelHeight = dayLabels_ ? 16 : 0;
    const QRectF area = QRectF(rect()).adjusted(4, 4, -4, -4 - labelHeight);
    // At least 1, so that amounts of zero give a line along the bottom instead of a division by
    // zero.
    const double top = std::max(1.0, *std::max_element(shown_.begin(), shown_.end()));
    const size_t n = shown_.size();
    // The first amount at the left edge, whatever the layout direction: time runs left to right.
    auto at = [&](size_t i, double v) {
        // A single amount is centred, since n - 1 would be zero.
        const double x = n == 1 ? area.center().x() : area.left() + area.width() * double(i) / double(n - 1);
        // Widget y grows downwards, so amounts are subtracted from the bottom: 50 with a top of
        // 200 lies a quarter of the way up. Negative amounts are drawn at the baseline.
        return QPointF(x, area.bottom() - area.height() * std::max(0.0, v) / top);
    };
    std::vector<QPointF> pts;
    for (size_t i = 0; i < n; ++i) pts.push_back(at(i, shown_[i]));
    const QPainterPath line = curve(pts);
    QPainterPath fill = line;
    fill.lineTo(pts.back().x(), area.bottom());
    fill.lineTo(pts.front().x(), area.bottom());
    fill.closeSubpath();
    QColor under(Qt::white);
    under.setAlphaF(0.15f);
    p.fillPath(fill, under);
    p.setPen(QPen(line_, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(line);
    if (dayLabels_) {
        p.setPen(colors::grey);
        p.setFont(appFont(10));
        for (size_t i = 0; i < n; ++i) {
            // With fewer labels than amounts the last label repeats: index 5 with 3 labels reads
            // label 2. With no labels the upper bound wraps to the largest size_t, the index stays
            // as it is, and value() returns an empty string.
            const QString label = labels_.value(int(std::clamp<size_t>(i, 0, size_t(labels_.size()) - 1)));
            const QPointF c = at(i, 0);
            p.drawText(QRectF(c.x() - 20, area.bottom() + 2, 40, labelHeight), Qt::AlignCenter, label);
        }
    }
}

// ---- FadeInEffect ----

FadeInEffect::FadeInEffect(int index, QWidget* target) : QGraphicsEffect(target), index_(index) {
    anim_.setStartValue(0.0);
    anim_.setEndValue(1.0);
    anim_.setDuration(durationMs());
    anim_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        value_ = v.toDouble();
        update();
    });
    // Done: drawn directly again, without the effect's off-screen pass.
    connect(&anim_, &QVariantAnimation::finished, this, [this] { setEnabled(false); });
    // The animation waits for the target's Show event, so it isn't spent while the widget is still
    // hidden. The target owns the effect, both as its parent and through setGraphicsEffect(),
    // which also replaces an effect set earlier.
    target->installEventFilter(this);
    target->setGraphicsEffect(this);
}

bool FadeInEffect::eventFilter(QObject* o, QEvent* e) {
    // Only the first Show starts the fade; returning to the screen later doesn't replay it. The
    // event is still passed on.
    if (e->type() == QEvent::Show && !started_) {
        started_ = true;
        anim_.start();
    }
    return QGraphicsEffect::eventFilter(o, e);
}

void FadeInEffect::draw(QPainter* painter) {
    painter->save();
    // Multiplies the opacity already set instead of replacing it, and lifts the content into
    // place: at value_ 0.5 it is half transparent and 9 pixels below its final position.
    painter->setOpacity(painter->opacity() * value_);
    painter->translate(0, (1 - value_) * 18);
    drawSource(painter);
    painter->restore();
}

// ---- Tiles ----

QuickTile::QuickTile(Icon icon, const QString& title, QWidget* parent) : TapFrame(parent) {
    setFixedWidth(86);
    setObjectName(QStringLiteral("quickTile"));
    // The selector names the object because QLabel is a QFrame too; a plain QFrame rule would put
    // the border around the labels inside.
    setStyleSheet(
        QStringLiteral("QFrame#quickTile { background: white; border: 1px solid %1; border-radius: 16px; }")
            .arg(colors::border.name()));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(6, 10, 6, 8);
    col->setSpacing(6);
    auto* pic = new QLabel(this);
    setBrandPixmap(pic, icon, 26);
    pic->setAlignment(Qt::AlignCenter);
    col->addWidget(pic);
    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("title"));
    title_->setWordWrap(true);
    title_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    title_->setFont(appFont(12, QFont::DemiBold));
    // Room for two lines of text. The font must be set before this, as the height comes from its
    // metrics.
    title_->setMaximumHeight(title_->fontMetrics().lineSpacing() * 2 + 2);
    col->addWidget(title_, 1);
}

QString QuickTile::title() const {
    return title_->text();
}

namespace {
// The brand gradient behind an icon, in a rounded square.
class GradientIconBox final : public QWidget {
  public:
    GradientIconBox(Icon icon, QWidget* parent) : QWidget(parent), icon_(icon) { setFixedSize(46, 46); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 14, 14);
        p.fillPath(box, BrandContext::brandGradient(QRectF(rect())));
        // Centres the 24 pixel icon in the 46 pixel box: (46 - 24) / 2 = 11.
        p.drawPixmap(11, 11, iconPixmap(icon_, Qt::white, 24));
    }

  private:
    Icon icon_;
};
}  // namespace

ModuleTile::ModuleTile(Icon icon, const QString& title, QWidget* parent) : TapFrame(parent) {
    setObjectName(QStringLiteral("moduleTile"));
    setStyleSheet(
        QStringLiteral("QFrame#moduleTile { background: white; border: 1px solid %1; border-radius: 18px; }")
            .arg(colors::border.name()));
    setMinimumHeight(104);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(8, 14, 8, 10);
    col->setSpacing(8);
    col->addWidget(new GradientIconBox(icon, this), 0, Qt::AlignHCenter);
    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("title"));
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    title_->setFont(appFont(13, QFont::Bold));
    col->addWidget(title_);
    badge_ = new QLabel(this);
    badge_->setObjectName(QStringLiteral("badge"));
    badge_->setAlignment(Qt::AlignCenter);
    badge_->setFont(appFont(11, QFont::Bold));
    badge_->setStyleSheet(
        QStringLiteral("QLabel#badge { background: %1; color: white; border-radius: 9px; padding: 0 6px; }")
            .arg(colors::error.name()));
    badge_->setFixedHeight(18);
    badge_->hide();
}

// An empty text hides the badge. The size is adjusted before the badge is placed, because its
// position depends on its width; the null event asks resizeEvent() for the placement alone.
void ModuleTile::setBadge(const QString& text) {
    badge_->setText(text);
    badge_->setVisible(!text.isEmpty());
    badge_->adjustSize();
    resizeEvent(nullptr);
}

QString ModuleTile::badge() const {
    // isHidden() reports only an explicit hide, so the text is returned even while the tile itself
    // isn't on screen yet; isVisible() would be false then.
    return badge_->isHidden() ? QString() : badge_->text();
}

QString ModuleTile::title() const {
    return title_->text();
}

void ModuleTile::resizeEvent(QResizeEvent* e) {
    if (e) TapFrame::resizeEvent(e);
    // The top end corner: the left one in a right-to-left layout.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Keeps 8 pixels from the edge: in a left-to-right tile 120 wide, a badge 30 wide goes to x =
    // 82. Raising it keeps it above the icon and title.
    badge_->move(rtl ? 8 : width() - badge_->width() - 8, 8);
    badge_->raise();
}

HeaderButton::HeaderButton(Icon icon, QWidget* parent) : TapFrame(parent), icon_(icon) {
    setFixedSize(42, 42);
    badge_ = new CountBadge(this);
    badge_->move(0, 0);
    badge_->setCount(0);
}

void HeaderButton::setCount(int count) {
    count_ = count;
    badge_->setCount(count);
    // The badge isn't in a layout, so it has to be resized here when the count changes.
    badge_->adjustSize();
}

void HeaderButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor glass(Qt::white);
    glass.setAlphaF(0.18f);
    p.setPen(Qt::NoPen);
    p.setBrush(glass);
    p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 12, 12);
    // Half the icon's 22 pixels is taken from the centre, which puts it at 10, 10 in the fixed 42
    // pixel button.
    p.drawPixmap(QPointF(width() / 2.0 - 11, height() / 2.0 - 11), iconPixmap(icon_, Qt::white, 22));
}

}  // namespace zv
