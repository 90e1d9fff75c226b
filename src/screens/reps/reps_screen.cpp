/*
 * Builds the reps' list page, a summary card with status counts and the day's collections above
 * one tile per rep, and keeps it current from the tracker. The tiles are made once and hold a
 * rep's id, not the rep; refresh() finds the matching rep on each tracker or theme change and
 * hands it to its tile. Tapping a tile opens the rep's sheet, while the track button and the
 * page's two map buttons push a map screen. Those pushes go through the Navigator found from the
 * widget and do nothing if there is none.
 */
#include "screens/reps/reps_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/reps/rep_tracker.h"
#include "screens/reps/rep_sheet.h"
#include "screens/reps/reps_kit.h"
#include "screens/reps/reps_map_screen.h"
#include "ui/format.h"
#include "ui/live_dot.h"
#include "ui/navigator.h"
#include "ui/page_frame.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

namespace {

QColor withAlpha(QColor c, qreal a) {
    c.setAlphaF(a);
    return c;
}

}  // namespace

// Visits done against the plan, 7 pixels high.
class VisitsBar final : public QWidget {
  public:
    explicit VisitsBar(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("visitsBar"));
        setFixedHeight(7);
    }
    // More visits than planned still fill the bar just once: 14 of 12 is about 1.17 and is stored
    // as 1.
    void set(double fraction, const Tint& c) {
        fraction_ = std::clamp(fraction, 0.0, 1.0);
        color_ = c;
        update();
    }
    double fraction() const { return fraction_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(color_.color(), 0.12));
        // The radius is half the fixed height of 7, which makes the ends fully round.
        p.drawRoundedRect(QRectF(rect()), 3.5, 3.5);
        // Filled from the start edge of the reading direction.
        const double w = width() * fraction_;
        // In a right-to-left layout the filled part is anchored at the right: a width of 200 at
        // 0.25 gives 50 pixels starting at x = 150.
        const QRectF done = layoutDirection() == Qt::RightToLeft ? QRectF(width() - w, 0, w, height())
                                                                 : QRectF(0, 0, w, height());
        p.setBrush(color_.color());
        p.drawRoundedRect(done, 3.5, 3.5);
    }

  private:
    double fraction_ = 0;
    Tint color_{colors::grey};
};

// ---- RepTile ----

RepTile::RepTile(AppContext& ctx, RepTracker& tracker, QString repId, QWidget* parent)
    : QFrame(parent), ctx_(ctx), tracker_(tracker), repId_(std::move(repId)) {
    setObjectName(QStringLiteral("repTile_") + repId_);
    setProperty("card", true);
    setCursor(Qt::PointingHandCursor);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(14, 12, 14, 8);
    col->setSpacing(8);

    // The circle is tinted here, so the truck takes the status colour on a pale disc; the map's
    // card uses the solid form.
    head_ = reps::RepHeader::add(col, this, new reps::StatusCircle(44, Icon::Truck, true, this), 15, "line");

    bar_ = new VisitsBar(this);
    col->addWidget(bar_);

    figures_ = reps::RepFigures::add(col, this, 13);

    auto* trackRow = new QHBoxLayout();
    trackRow->addStretch(1);
    track_ = new QPushButton(brandIcon(Icon::Locate, 18), QStringLiteral("تتبّع على الخريطة"), this);
    track_->setObjectName(QStringLiteral("track"));
    track_->setProperty("variant", QStringLiteral("text"));
    trackRow->addWidget(track_);
    col->addLayout(trackRow);
    // The button handles its own mouse events, so a click on it doesn't reach the tile's
    // mouseReleaseEvent() and open the sheet as well. The map gets the id and finds the rep
    // itself.
    connect(track_, &QPushButton::clicked, this, [this] {
        if (auto* nav = Navigator::of(this)) nav->push(new RepsMapScreen(ctx_, tracker_, repId_));
    });
}

void RepTile::refresh(const Rep& rep) {
    const Tint color = reps::repColor(rep);
    head_.set(rep, rep.area + QStringLiteral("  •  ") + rep.vehicle);
    // A plan of 0 shows an empty bar instead of dividing by zero. The cast comes before the
    // division, as 6 / 12 in whole numbers would be 0 and not 0.5.
    bar_->set(rep.plannedVisits == 0 ? 0.0 : double(rep.visits) / rep.plannedVisits, color);
    figures_.set(rep, QStringLiteral("تحصيل "));
    // An offline rep's tile has no track button; it comes back with the first refresh in another
    // status.
    track_->setVisible(rep.status != u"offline");
}

// A release outside the tile cancels the tap. The rep is looked up at this moment, so the sheet
// opens on current data, and nothing happens if the tracker no longer has that id.
void RepTile::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint())) return;
    for (const Rep& r : tracker_.reps())
        if (r.id == repId_) showRepSheet(this, ctx_, tracker_, r);
}

// ---- RepsScreen ----

RepsScreen::RepsScreen(AppContext& ctx, RepTracker& tracker, QWidget* parent)
    : QWidget(parent), ctx_(ctx), tracker_(tracker) {
    const PageFrame page =
        makePageFrame(this, "repsScreen", QStringLiteral("المناديب"), {.margins = {14, 14, 14, 14}});
    QToolButton* mapAction = page.bar->addAction(Icon::Map, QStringLiteral("الخريطة المباشرة"));
    mapAction->setObjectName(QStringLiteral("mapAction"));
    connect(mapAction, &QToolButton::clicked, this, [this] { openMap(); });
    QWidget* content = page.body;
    QVBoxLayout* body = page.column;

    auto* hero = new GradientCard(20, content);
    hero->setObjectName(QStringLiteral("hero"));
    // Set on the card, the rule reaches the labels inside it, so they need no colour of their own.
    hero->setStyleSheet(QStringLiteral("QLabel { color: white; }"));
    auto* hc = new QVBoxLayout(hero);
    hc->setContentsMargins(18, 16, 18, 16);
    hc->setSpacing(12);
    auto* live = new QHBoxLayout();
    live->setSpacing(8);
    live->addWidget(new LiveDot(hero));
    auto* liveText = new QLabel(QStringLiteral("متابعة مباشرة"), hero);
    liveText->setFont(appFont(14, QFont::Bold));
    live->addWidget(liveText);
    live->addStretch(1);
    hc->addLayout(live);
    auto* stats = new QHBoxLayout();
    // Adds one column, a big number over a fixed caption, and returns the number's label for
    // refresh() to fill. The equal stretch makes the three columns equally wide. It captures by
    // reference, so it must not outlive the constructor.
    auto heroStat = [&](const char* name, const QString& caption) {
        auto* box = new QVBoxLayout();
        box->setSpacing(0);
        auto* number = new QLabel(hero);
        number->setObjectName(QString::fromLatin1(name));
        number->setFont(appFont(26, QFont::ExtraBold));
        number->setAlignment(Qt::AlignCenter);
        auto* text = new QLabel(caption, hero);
        text->setFont(appFont(12));
        text->setAlignment(Qt::AlignCenter);
        box->addWidget(number);
        box->addWidget(text);
        stats->addLayout(box, 1);
        return number;
    };
    moving_ = heroStat("moving", QStringLiteral("في الطريق"));
    stopped_ = heroStat("stopped", QStringLiteral("عند عملاء"));
    offline_ = heroStat("offline", QStringLiteral("غير متصل"));
    hc->addLayout(stats);
    collections_ = new QLabel(hero);
    collections_->setObjectName(QStringLiteral("collections"));
    collections_->setFont(appFont(14, QFont::DemiBold));
    hc->addWidget(collections_);
    auto* open = new QPushButton(brandIcon(Icon::Map), QStringLiteral("افتح الخريطة المباشرة"), hero);
    open->setObjectName(QStringLiteral("openMap"));
    setRole(open, "onBrand");
    connect(open, &QPushButton::clicked, this, [this] { openMap(); });
    hc->addWidget(open);
    body->addWidget(hero);

    body->addWidget(new SectionTitle(QStringLiteral("فريق التوزيع"), nullptr, content));
    for (const Rep& r : tracker_.reps()) {
        auto* tile = new RepTile(ctx_, tracker_, r.id, content);
        tiles_.append(tile);
        body->addWidget(tile);
    }
    // Takes up the spare height, so that a short list stays at the top.
    body->addStretch(1);

    connect(&tracker_, &RepTracker::changed, this, [this] { refresh(); });
    // A moving rep is drawn in the brand colour.
    connect(&ThemeSignals::instance(), &ThemeSignals::changed, this, [this] { refresh(); });
    // The labels and tiles have been built without figures, so this first call fills them before
    // the page is shown.
    refresh();
}

// Tiles are matched by id rather than by position, so the tracker may reorder its reps without
// mixing them up. A tile whose rep is not found keeps its last figures.
void RepsScreen::refresh() {
    moving_->setText(QString::number(tracker_.count(QStringLiteral("moving"))));
    stopped_->setText(QString::number(tracker_.count(QStringLiteral("stopped"))));
    offline_->setText(QString::number(tracker_.count(QStringLiteral("offline"))));
    collections_->setText(QStringLiteral("تحصيلات المناديب اليوم: ") + money(tracker_.totalCollections()));
    for (RepTile* tile : tiles_)
        for (const Rep& r : tracker_.reps())
            if (r.id == tile->repId()) tile->refresh(r);
}

void RepsScreen::openMap(const QString& repId) {
    // The map screen is created after the navigator is found, so no orphan is left behind when
    // there is none.
    if (auto* nav = Navigator::of(this)) nav->push(new RepsMapScreen(ctx_, tracker_, repId));
}

}  // namespace zv
