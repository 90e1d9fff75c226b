/*
 * Shows the tracker's reps as markers, trails and cards over a map, all following one selected id.
 * The constructor makes one marker and one card per rep; refresh() then matches them by id with
 * the tracker's current data whenever the tracker or the theme changes. Taps on markers and cards
 * go through select(), which stores the id, moves the camera and refreshes, while a tap on the
 * map's background clears the id. A marker or card starts its animation just when its selected
 * flag flips, so frequent tracker updates don't restart it.
 */
#include "screens/reps/reps_map_screen.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "data/reps/rep_tracker.h"
#include "screens/reps/rep_sheet.h"
#include "screens/reps/reps_kit.h"
#include "ui/format.h"
#include "ui/live_dot.h"
#include "ui/map_view.h"
#include "ui/navigator.h"
#include "ui/page_frame.h"
#include "ui/theme.h"
#include "ui/top_bar.h"
#include "ui/views.h"

namespace zv {

namespace {

constexpr int kEdge = 12;         // the bars' distance from the map's edges
constexpr int kStripBottom = 16;  // the cards' distance from the bottom edge

QColor alpha(QColor c, qreal a) {
    c.setAlphaF(a);
    return c;
}

// The widget takes ownership of the effect and drops an earlier one, so a second call replaces the
// shadow.
void softShadow(QWidget* w, int blur = 18, int dy = 4) {
    auto* shadow = new QGraphicsDropShadowEffect(w);
    shadow->setBlurRadius(blur);
    shadow->setOffset(0, dy);
    shadow->setColor(QColor(15, 23, 42, 40));
    w->setGraphicsEffect(shadow);
}

// The map with the bars laid over it.
class Stage final : public QWidget {
  public:
    Stage(QWidget* parent) : QWidget(parent) {}
    // The owner must set all three pointers before the first resize event, because resizeEvent()
    // uses them unchecked.
    MapView* map = nullptr;
    QWidget* top = nullptr;
    QWidget* strip = nullptr;

  protected:
    // Places the children by hand because they overlap, which a box layout can't do. With a height
    // of 600 the strip starts at 600 - 16 - 118 = 466. The map is also told the y that lies 8
    // pixels below the bar, which moves with the bar's size hint.
    void resizeEvent(QResizeEvent*) override {
        map->setGeometry(rect());
        const int barH = top->sizeHint().height();
        top->setGeometry(kEdge, kEdge, width() - 2 * kEdge, barH);
        strip->setGeometry(0, height() - kStripBottom - RepCard::kHeight, width(), RepCard::kHeight);
        map->setNoteTop(kEdge + barH + 8);
    }
};

// A horizontal strip that the mouse wheel scrolls sideways.
class CardStrip final : public QScrollArea {
  public:
    using QScrollArea::QScrollArea;

  protected:
    // A vertical wheel turn takes precedence; the horizontal delta is used when there is none.
    // setValue() clamps to the bar's range, and accepting the event keeps it from going on to the
    // parent at either end of the strip.
    void wheelEvent(QWheelEvent* e) override {
        QScrollBar* bar = horizontalScrollBar();
        const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
        bar->setValue(bar->value() + (layoutDirection() == Qt::RightToLeft ? delta : -delta));
        e->accept();
    }
};

}  // namespace

// ---- ElideLabel ----

void ElideLabel::paintEvent(QPaintEvent*) {
    // Replaces QLabel's own painting with plain text. The cut is worked out from the current width
    // on each paint, so a resize needs no further handling and text() is left alone.
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    const QRect r = contentsRect();
    p.drawText(r, int(alignment()) | Qt::AlignVCenter,
               fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
}

// ---- RepMarker ----

RepMarker::RepMarker(QString repId, QWidget* parent)
    : QWidget(parent), repId_(std::move(repId)), grow_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("marker_") + repId_);
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    grow_->setDuration(kAnimationMs);
    grow_->setEasingCurve(QEasingCurve::OutCubic);
    // diameter_ drives both the painting and the hit test, so the tappable area grows together
    // with the mark.
    connect(grow_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        diameter_ = v.toDouble();
        update();
    });
}

void RepMarker::set(const Rep& rep, bool selected) {
    label_ = reps::firstWord(rep.name);
    color_ = reps::repColor(rep);
    stopped_ = rep.status == u"stopped";
    // An update that leaves the selection as it was must not restart the animation. A flip starts
    // from the present diameter: deselecting at 40 on the way to 44 runs from 40 back to 36
    // without a jump.
    if (selected != selected_) {
        selected_ = selected;
        grow_->stop();
        grow_->setStartValue(diameter_);
        grow_->setEndValue(double(selected ? kSelectedDiameter : kDiameter));
        grow_->start();
    }
    update();
}

// Sizes the label to its text, with 8 pixels at each side and 3 above and below, and must use the
// same font as paintEvent(). The top centres the stack of label, gap, circle and 26 more pixels in
// the box. With a label 20 high and a diameter of 36 it is (100 - 86) / 2 = 7; at 44 it is 3.
QRectF RepMarker::labelRect() const {
    const QFontMetrics fm(appFont(11, QFont::Bold));
    const double w = fm.horizontalAdvance(label_) + 16, h = fm.height() + 6;
    const double top = (kHeight - (h + 4 + diameter_ + 26)) / 2;
    return {(kWidth - w) / 2, top, w, h};
}

// The circle hangs 4 pixels below the label. As the label rises by half of what the diameter
// gains, the centre stays put: for a label 20 high it is at y = 49 with both 36 and 44. The mark
// therefore grows in place on the map.
QRectF RepMarker::circleRect() const {
    const QRectF label = labelRect();
    return {(kWidth - diameter_) / 2, label.bottom() + 4, diameter_, diameter_};
}

// Compares squared distances, which avoids a root: at diameter 36 the limit is 1296 / 4 = 324. The
// glow around the circle doesn't count as a hit.
bool RepMarker::hits(const QPointF& p) const {
    const QRectF c = circleRect();
    const QPointF d = p - c.center();
    return labelRect().contains(p) || d.x() * d.x() + d.y() * d.y() <= c.width() * c.width() / 4;
}

void RepMarker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF label = labelRect();
    // A light shadow under the label.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(15, 23, 42, 30));
    p.drawRoundedRect(label.translated(0, 2), 12, 12);
    const QColor color = color_.color();
    p.setBrush(selected_ ? color : QColor(Qt::white));
    p.drawRoundedRect(label, 12, 12);
    p.setFont(appFont(11, QFont::Bold));
    p.setPen(selected_ ? QColor(Qt::white) : colors::text);
    p.drawText(label, Qt::AlignCenter, label_);

    const QRectF c = circleRect();
    QRadialGradient glow(c.center(), c.width() / 2 + 12);
    // The glow reaches 12 pixels past the circle. This stop sits at the circle's rim, 18 / 30 =
    // 0.6 for a diameter of 36, so the fade begins where the disc painted over it ends.
    glow.setColorAt(c.width() / 2 / (c.width() / 2 + 12), alpha(color, 0.5));
    glow.setColorAt(1, alpha(color, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(c.center(), c.width() / 2 + 12, c.height() / 2 + 12);
    p.setBrush(color);
    p.setPen(QPen(Qt::white, 3));
    // A 3 pixel pen straddles its outline, so the inset of 1.5 keeps the white ring inside
    // circleRect(), the area that hits() tests.
    p.drawEllipse(c.adjusted(1.5, 1.5, -1.5, -1.5));
    p.drawPixmap(QPointF(c.center().x() - 9, c.center().y() - 9),
                 iconPixmap(stopped_ ? Icon::Shop : Icon::Truck, Qt::white, 18));
}

void RepMarker::mousePressEvent(QMouseEvent* e) {
    // Outside the label and the mark the press belongs to the map (a drag or a background tap).
    pressed_ = e->button() == Qt::LeftButton && hits(e->position());
    // Mouse events arrive accepted; without ignore() Qt would not pass this press on to the
    // parent.
    if (!pressed_) e->ignore();
}

// A tap needs both the press and the release on the label or the mark, so sliding off before
// letting go cancels it.
void RepMarker::mouseReleaseEvent(QMouseEvent* e) {
    if (pressed_ && hits(e->position())) emit tapped();
    pressed_ = false;
}

// ---- RepCard ----

RepCard::RepCard(QString repId, QWidget* parent)
    : QWidget(parent), repId_(std::move(repId)), fade_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("card_") + repId_);
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::PointingHandCursor);
    // Shares the marker's duration, so the border and the mark finish changing together.
    fade_->setDuration(RepMarker::kAnimationMs);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        border_ = v.toDouble();
        update();
    });
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 12, 16, 14);
    col->setSpacing(6);
    auto* head = new QHBoxLayout();
    head->setSpacing(8);
    badge_ = new reps::StatusCircle(28, Icon::Truck, false, this);
    head->addWidget(badge_);
    name_ = new ElideLabel(this);
    name_->setObjectName(QStringLiteral("name"));
    name_->setFont(appFont(14, QFont::Bold));
    // The stretch, with ElideLabel's minimum width of 0, makes a long name shrink to an ellipsis
    // instead of pushing the pill out of the fixed width.
    head->addWidget(name_, 1);
    status_ = new Pill(QString(), colors::grey, this);
    status_->setObjectName(QStringLiteral("status"));
    head->addWidget(status_);
    col->addLayout(head);
    where_ = new ElideLabel(this);
    where_->setObjectName(QStringLiteral("where"));
    where_->setFont(appFont(12));
    where_->setStyleSheet(QStringLiteral("color: %1;").arg(colors::grey.name()));
    col->addWidget(where_);
    figures_ = reps::RepFigures::add(col, this, 12);
}

void RepCard::set(const Rep& rep, bool selected) {
    color_ = reps::repColor(rep);
    badge_->setColor(color_);
    name_->setText(rep.name);
    status_->setText(rep.statusLabel());
    status_->setColor(color_);
    where_->setText(reps::whereText(rep));
    figures_.set(rep);
    // As with the marker, just a flip starts the fade, and it runs on from the border's present
    // strength.
    if (selected != selected_) {
        selected_ = selected;
        fade_->stop();
        fade_->setStartValue(border_);
        fade_->setEndValue(selected ? 1.0 : 0.0);
        fade_->start();
    }
    update();
}

void RepCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The insets leave room for the shadow inside the widget, since painting is clipped to it. The
    // outermost shadow layer goes 2 pixels beyond the card at the sides and 4 below, within the 3
    // and 6 kept free.
    const QRectF card = QRectF(rect()).adjusted(3, 2, -3, -6);
    p.setPen(Qt::NoPen);
    for (int i = 3; i >= 1; --i) {  // a soft shadow, a little below
        p.setBrush(QColor(15, 23, 42, 10));
        p.drawRoundedRect(card.adjusted(-i + 1, i, i - 1, i + 1), 18 + i, 18 + i);
    }
    p.setBrush(Qt::white);
    // The pen stays 2 wide even when transparent, so the card's shape is the same with and without
    // the border.
    p.setPen(border_ > 0 ? QPen(alpha(color_.color(), border_), 2) : QPen(Qt::transparent, 2));
    p.drawRoundedRect(card.adjusted(1, 1, -1, -1), 18, 18);
}

// A release outside the card emits nothing, so dragging off it cancels the tap.
void RepCard::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit tapped();
}

// ---- RepsMapScreen ----

RepsMapScreen::RepsMapScreen(AppContext& ctx, RepTracker& tracker, QString repId, QWidget* parent)
    : QWidget(parent), ctx_(ctx), tracker_(tracker) {
    const PageFrame page =
        makePageFrame(this, "repsMapScreen", QStringLiteral("تتبّع المناديب"), {.body = PageBody::none});
    QVBoxLayout* col = page.screen;
    TopBar* bar = page.bar;
    auto* live = new QWidget(bar);
    auto* liveRow = new QHBoxLayout(live);
    liveRow->setContentsMargins(0, 0, 8, 0);
    liveRow->setSpacing(6);
    liveRow->addWidget(new LiveDot(live));
    auto* liveText = new QLabel(QStringLiteral("مباشر"), live);
    liveText->setFont(appFont(13, QFont::Bold));
    liveText->setStyleSheet(QStringLiteral("color: white;"));
    liveRow->addWidget(liveText);
    bar->addTrailing(live);

    auto* stage = new Stage(this);
    col->addWidget(stage, 1);
    // Siblings stack in the order they are created, so the map has to be made before the bar and
    // the strip that lie over it.
    map_ = new MapView(ctx_.tiles, stage);
    map_->setObjectName(QStringLiteral("map"));
    stage->map = map_;

    // The counts on top.
    auto* top = new QFrame(stage);
    top->setObjectName(QStringLiteral("statBar"));
    top->setStyleSheet(
        QStringLiteral("QFrame#statBar { background: rgba(255, 255, 255, 242); border-radius: 16px; }"));
    softShadow(top);
    auto* stats = new QHBoxLayout(top);
    stats->setContentsMargins(12, 10, 12, 10);
    stats->setSpacing(8);
    // The order matters: refresh() fills counts_ by index, with 0 for moving, 1 for stopped and 2
    // for offline.
    const struct {
        Tint color;
        const char* status;
        QString caption;
    } entries[] = {{Tint::brand(), "moving", QStringLiteral("في الطريق")},
                   {colors::orange, "stopped", QStringLiteral("عند عميل")},
                   {colors::grey, "offline", QStringLiteral("غير متصل")}};
    for (const auto& e : entries) {
        auto* cell = new QHBoxLayout();
        cell->setSpacing(6);
        auto* dot = new reps::StatusCircle(10, std::nullopt, false, top);
        dot->setColor(e.color);
        cell->addWidget(dot);
        auto* count = new QLabel(top);
        count->setObjectName(QStringLiteral("count_") + QString::fromLatin1(e.status));
        count->setFont(appFont(15, QFont::Bold));
        cell->addWidget(count);
        auto* caption = new ElideLabel(e.caption, top);
        caption->setObjectName(QStringLiteral("caption_") + QString::fromLatin1(e.status));
        caption->setFont(appFont(12));
        caption->setStyleSheet(QStringLiteral("color: %1;").arg(colors::grey.name()));
        cell->addWidget(caption, 1);
        stats->addLayout(cell, 1);
        counts_.append(count);
    }
    stage->top = top;

    // The cards below.
    auto* strip = new CardStrip(stage);
    strip->setObjectName(QStringLiteral("cards"));
    strip->setFrameShape(QFrame::NoFrame);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    strip->viewport()->setAutoFillBackground(false);
    // Needs no parent here, because setWidget() below takes ownership.
    auto* row = new QWidget();
    row->setAttribute(Qt::WA_TranslucentBackground);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(kEdge, 0, kEdge, 0);
    rowLayout->setSpacing(10);
    strip->setWidget(row);
    // The row keeps its own width, so it can be wider than the strip and scroll.
    strip->setWidgetResizable(false);
    stage->strip = strip;

    for (const Rep& r : tracker_.reps()) {
        auto* marker = new RepMarker(r.id);
        map_->addMarker(marker, r.position());
        markers_.append(marker);
        // The lambdas outlive the loop, so they hold a copy of the id and look the rep up again on
        // each tap.
        const QString id = r.id;
        connect(marker, &RepMarker::tapped, this, [this, id] { select(id, true); });
        auto* card = new RepCard(r.id, row);
        rowLayout->addWidget(card);
        cards_.append(card);
        connect(card, &RepCard::tapped, this, [this, id] { select(id); });
    }
    // The cards were added after setWidget() and the area doesn't resize the row, so it must be
    // sized here. Three cards give 3 * 240 + 2 * 10 + 2 * 12 = 764 pixels.
    row->adjustSize();

    // An empty or unknown id gives null, and the map then opens on the overview with nothing
    // selected. The camera is set here and in select() but not in refresh(), so live updates don't
    // undo the user's panning.
    const Rep* focus = rep(repId);
    if (focus) selected_ = focus->id;
    map_->setCamera(focus ? focus->position() : GeoPoint{kOverviewLat, kOverviewLng},
                    focus ? kFocusZoom : kOverviewZoom);
    connect(map_, &MapView::backgroundTapped, this, [this] {
        selected_.clear();
        refresh();
    });
    // With this as the context object, Qt drops the connection when the screen is destroyed, even
    // though the tracker lives on.
    connect(&tracker_, &RepTracker::changed, this, [this] { refresh(); });
    // A moving rep is drawn in the brand colour.
    connect(&ThemeSignals::instance(), &ThemeSignals::changed, this, [this] { refresh(); });
    refresh();
}

// The result points into the tracker's list: use it at once and store the id instead.
const Rep* RepsMapScreen::rep(const QString& id) const {
    if (id.isEmpty()) return nullptr;
    for (const Rep& r : tracker_.reps())
        if (r.id == id) return &r;
    return nullptr;
}

// An unknown id changes nothing. The id is stored before refresh(), which reads it to style
// markers, cards and trails. Selecting the same rep again still brings the camera back to it.
void RepsMapScreen::select(const QString& repId, bool openSheet) {
    const Rep* r = rep(repId);
    if (!r) return;
    selected_ = r->id;
    map_->setCamera(r->position(), kFocusZoom);
    refresh();
    if (openSheet) showRepSheet(this, ctx_, tracker_, *r);
}

void RepsMapScreen::refresh() {
    counts_[0]->setText(QString::number(tracker_.count(QStringLiteral("moving"))));
    counts_[1]->setText(QString::number(tracker_.count(QStringLiteral("stopped"))));
    counts_[2]->setText(QString::number(tracker_.count(QStringLiteral("offline"))));
    QVector<MapLine> lines;
    for (const Rep& r : tracker_.reps()) {
        const bool mine = r.id == selected_;
        // A trail of fewer than two points has no segment to draw.
        if (r.trail.size() >= 2) {
            MapLine line;
            line.points = QVector<GeoPoint>(r.trail.begin(), r.trail.end());
            // With no selection the trails are all at 0.8; once a rep is selected, the others fade
            // to 0.25 and its own stays at 0.8.
            line.color = alpha(reps::repColor(r).color(), selected_.isEmpty() || mine ? 0.8 : 0.25);
            line.width = mine ? 6 : 4;
            lines.append(line);
        }
        for (RepMarker* m : markers_)
            if (m->repId() == r.id) {
                m->set(r, mine);
                map_->moveMarker(m, r.position());
                // Markers can overlap, so the selected one is lifted above its siblings.
                if (mine) m->raise();
            }
        for (RepCard* c : cards_)
            if (c->repId() == r.id) c->set(r, mine);
    }
    // The set of lines is rebuilt and replaced as a whole, so a trail that has become too short
    // disappears.
    map_->setLines(std::move(lines));
}

}  // namespace zv
