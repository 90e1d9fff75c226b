/*
 * Builds the admin's page of sales figures and fills it from the store: six figure cards, a daily
 * bar chart, a ring of sales by category with its legend, and short lists of products and owing
 * customers. The constructor lays the widgets out once; refresh then pushes new data into them
 * when a period is chosen or the store reports a relevant change. The chart, the ring and the
 * legend keep the last data handed to them and paint it themselves. The two card lists are pools
 * that grow and shrink with the number of entries. Without the admin role a locked notice shows
 * instead, and refresh returns before reading any figures.
 */
#include "screens/money/reports_screen.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "data/app_store.h"
#include "ui/bidi.h"
#include "ui/card_list.h"
#include "ui/choices.h"
#include "ui/format.h"
#include "ui/navigator.h"
#include "ui/page_frame.h"
#include "ui/store_follow.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

namespace {

struct Period {
    const char* label;
    // Calendar days counted with today as the last one; 0 means no start bound at all, which
    // periodStart turns into an empty optional.
    int days;
};
// The position in this table is both the key of the chip, as text, and the value of period_, so
// the loop over the chips and the range check in setPeriod have to follow any change in its
// length.
const Period kPeriods[] = {{"اليوم", 1}, {"7 أيام", 7}, {"30 يوم", 30}, {"الكل", 0}};

// The white card of the pie and its legend, painted rather than styled: a style sheet of its own
// would make Qt polish every legend row again whenever the screen changes parent.
class PieCard final : public QWidget {
  public:
    explicit PieCard(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("pieCard")); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintCard(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16);
    }
};

// Keeps `count` items in `pool`, making the missing ones at the end of `layout` and deleting
// the surplus, so that a refresh tells the kept ones their texts rather than building anew.
template <class T, class Make>
void fitPool(std::vector<T*>& pool, std::size_t count, QVBoxLayout* layout, Make make) {
    // Surplus goes from the back, so pool index and place in the layout stay the same: going from
    // 5 to 3 deletes the last two. Deleting a widget also takes it out of its layout.
    while (pool.size() > count) {
        delete pool.back();
        pool.pop_back();
    }
    while (pool.size() < count) {
        pool.push_back(make());
        // The layout takes over as parent-giver here: addWidget moves the new item under the
        // widget that owns the layout, whatever parent `make` passed.
        layout->addWidget(pool.back());
    }
}

}  // namespace

// ---- DailyBarChart ----

DailyBarChart::DailyBarChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dailyChart"));
    setFixedHeight(190);
}

void DailyBarChart::setData(std::vector<double> values, QStringList labels) {
    values_ = std::move(values);
    labels_ = std::move(labels);
    update();
}

// Each value gets an equal slot of the width, and the tallest bar fills the area. Bars are scaled
// against the largest value, so 50 beside 100 is drawn half as high.
void DailyBarChart::paintEvent(QPaintEvent*) {
    // max_element below is dereferenced, which needs at least one value.
    if (values_.empty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double top = *std::max_element(values_.begin(), values_.end());
    const int n = int(values_.size());
    // With the fixed height of 190 the area runs from y 8 to 168, and the labels take 172 to 190
    // beneath it.
    const QRectF area(0, 8, width(), height() - 30);
    const double slot = area.width() / n;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    p.setFont(appFont(10));
    for (int i = 0; i < n; ++i) {
        // Oldest first in reading order, so from the start edge.
        const double cx = rtl ? area.right() - slot * (i + 0.5) : area.left() + slot * (i + 0.5);
        // A negative day counts as zero, and when no day is above zero the division is skipped:
        // the labels are then drawn without bars.
        const double h = top > 0 ? std::max(0.0, values_[size_t(i)]) / top * area.height() : 0;
        if (h > 0) {
            QPainterPath bar;
            bar.addRoundedRect(QRectF(cx - barWidth() / 2.0, area.bottom() - h, barWidth(), h), 4, 4);
            // The last value, the newest day, stands out in orange.
            p.fillPath(bar, i == n - 1 ? colors::orange : colors::blue);
        }
        p.setPen(colors::grey);
        // value(i) gives an empty string past the end, so a label list shorter than the values is
        // harmless.
        p.drawText(QRectF(cx - slot / 2, area.bottom() + 4, slot, 18), Qt::AlignCenter, labels_.value(i));
    }
}

// ---- PieRing ----

PieRing::PieRing(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pie"));
    setFixedSize(130, 130);
}

void PieRing::setSlices(std::vector<Slice> slices) {
    slices_ = std::move(slices);
    update();
}

// One text per slice, zero and negative ones included, so that an index into the slices also fits
// this list. Each share is rounded by itself, so they need not add up to 100: three equal slices
// give 33% each. An empty list means there is nothing to draw, and both callers stop on it.
QStringList PieRing::shareLabels() const {
    double sum = 0;
    for (const auto& s : slices_) sum += std::max(0.0, s.value);
    QStringList out;
    if (!(sum > 0)) return out;
    for (const auto& s : slices_)
        out << QString::number(std::lround(std::max(0.0, s.value) / sum * 100)) + u'%';
    return out;
}

// Walks the slices just as paintEvent does, from the top and clockwise, and puts each label at the
// middle of its arc, halfway between the two radii. With values 3 and 1 the spans are 270 and 90
// degrees; the first label sits at -45 degrees, lower right, and the second at -225, upper left.
std::vector<PieRing::Placed> PieRing::labelPlaces() const {
    const QStringList shares = shareLabels();
    std::vector<Placed> out;
    if (shares.isEmpty()) return out;
    double sum = 0;
    for (const auto& s : slices_) sum += std::max(0.0, s.value);
    const QFontMetricsF fm(appFont(10, QFont::Bold));
    const QPointF c = QRectF(rect()).center();
    const double r = (kOuter + kInner) / 2;
    double angle = 90;
    for (size_t i = 0; i < slices_.size(); ++i) {
        const double span = std::max(0.0, slices_[i].value) / sum * 360;
        if (span <= 0) continue;
        const double mid = qDegreesToRadians(angle - span / 2);
        // The angle moves on before the checks that may drop a label, or every later label would
        // land on the wrong slice.
        angle -= span;
        const QSizeF size(fm.horizontalAdvance(shares[int(i)]) + 2, fm.height());
        // The arc through the label's centre has to be as long as the label is wide.
        if (qDegreesToRadians(span) * r < size.width()) continue;
        // The sine is subtracted because y grows downwards on screen while angles grow
        // anticlockwise.
        const QPointF at(c.x() + r * std::cos(mid), c.y() - r * std::sin(mid));
        const QRectF box(at.x() - size.width() / 2, at.y() - size.height() / 2, size.width(), size.height());
        const bool clash =
            std::any_of(out.begin(), out.end(), [&](const Placed& p) { return p.rect.intersects(box); });
        // On a clash the earlier slice keeps its label. The index is stored because dropped labels
        // make places and slices differ in number.
        if (!clash) out.push_back({int(i), box});
    }
    return out;
}

void PieRing::paintEvent(QPaintEvent*) {
    // Negative slices (returns without their sales) take no room; with no positive sum nothing shows.
    const QStringList shares = shareLabels();
    if (shares.isEmpty()) return;
    double sum = 0;
    for (const auto& s : slices_) sum += std::max(0.0, s.value);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    const QRectF outer(c.x() - kOuter, c.y() - kOuter, 2 * kOuter, 2 * kOuter);
    const QRectF inner(c.x() - kInner, c.y() - kInner, 2 * kInner, 2 * kInner);
    // Start angle, direction and the skipping of empty spans have to match labelPlaces, or the
    // percentages drift off their slices.
    double angle = 90;
    p.setPen(QPen(Qt::white, 2));
    for (const auto& slice : slices_) {
        const double span = std::max(0.0, slice.value) / sum * 360;
        if (span <= 0) continue;
        QPainterPath path;
        path.arcMoveTo(outer, angle);
        path.arcTo(outer, angle, -span);
        // Back along the inner edge in the opposite direction; arcTo draws the straight side
        // joining the two arcs, and closeSubpath the other one.
        path.arcTo(inner, angle - span, span);
        path.closeSubpath();
        p.setBrush(slice.color);
        p.drawPath(path);
        angle -= span;
    }
    p.setFont(appFont(10, QFont::Bold));
    p.setPen(Qt::white);
    // Labels come after all the slices, so that no neighbouring slice or white outline paints over
    // them.
    for (const Placed& place : labelPlaces()) p.drawText(place.rect, Qt::AlignCenter, shares[place.slice]);
}

// ---- PieLegend ----

PieLegend::PieLegend(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("legend"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PieLegend::setRows(std::vector<Row> rows) {
    const bool resized = rows.size() != rows_.size();
    rows_ = std::move(rows);
    // The size hint depends on the number of rows and the fonts, not on the texts, so new texts
    // alone need a repaint but no new layout.
    if (resized) updateGeometry();
    update();
}

QStringList PieLegend::values() const {
    QStringList out;
    for (const Row& r : rows_) out << r.value;
    return out;
}

// The taller of the two fonts, since name and value share a line. Both sizeHint and paintEvent
// build on it, so the painted rows fit the height asked for.
int PieLegend::rowHeight() const {
    return std::max(QFontMetrics(appFont(12)).height(), QFontMetrics(appFont(12, QFont::Bold)).height());
}

QSize PieLegend::sizeHint() const {
    const int n = int(rows_.size());
    // Spacing lies between rows only: three rows take three heights and two gaps. Empty is handled
    // apart, as it would otherwise give a negative height.
    return {160, n == 0 ? 0 : n * rowHeight() + (n - 1) * kSpacing};
}

void PieLegend::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Lets the leading and trailing alignments below follow the widget's direction rather than
    // that of each text.
    p.setLayoutDirection(layoutDirection());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QFont nameFont = appFont(12), valueFont = appFont(12, QFont::Bold);
    const QFontMetrics nameMetrics(nameFont), valueMetrics(valueFont);
    const int h = rowHeight(), step = h + kSpacing;
    // Only the rows in view: the legend sits in a scrolling page.
    const int firstRow = std::max(0, e->rect().top() / step);
    // With no rows this is -1 and the loop does not run.
    const int lastRow = std::min(int(rows_.size()) - 1, e->rect().bottom() / step);
    for (int i = firstRow; i <= lastRow; ++i) {
        const Row& row = rows_[std::size_t(i)];
        const int y = i * step;
        p.setPen(Qt::NoPen);
        p.setBrush(row.color);
        p.drawEllipse(QRectF(rtl ? width() - 10 : 0, y + (h - 10) / 2.0, 10, 10));
        // The value at the end edge, the name in the room between it and the dot's.
        const int valueWidth = valueMetrics.horizontalAdvance(row.value) + 2;
        const QRect valueRect(rtl ? 0 : width() - valueWidth, y, valueWidth, h);
        // 16 is the dot's 10 plus a gap of 6, and another 6 parts name and value. At width 160
        // with a valueWidth of 52 the name gets 86, from 16 to 102, and the value starts at 108;
        // right to left mirrors this. In a very narrow legend the name shrinks to nothing before
        // the value does.
        const int nameWidth = std::max(0, width() - 16 - valueWidth - 6);
        const QRect nameRect(rtl ? valueWidth + 6 : 16, y, nameWidth, h);
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(valueFont);
        p.drawText(valueRect, Qt::AlignTrailing | Qt::AlignVCenter, row.value);
        p.setFont(nameFont);
        p.drawText(nameRect, Qt::AlignLeading | Qt::AlignVCenter,
                   rtlText(nameMetrics.elidedText(row.name, Qt::ElideRight, nameWidth)));
    }
}

// ---- ListCard ----

ListCard::ListCard(bool ranked, const QColor& valueColor, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("listCard"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    // The badge exists on ranked cards only; set checks the pointer and ignores the rank on the
    // others. A radius of 14 on a 28 pixel square makes it a circle.
    if (ranked) {
        rank_ = plainText(QString(), 13, QFont::Bold, Qt::white, this);
        rank_->setFixedSize(28, 28);
        rank_->setAlignment(Qt::AlignCenter);
        rank_->setStyleSheet(
            QStringLiteral("background: %1; color: white; border-radius: 14px;").arg(colors::orange.name()));
        row->addWidget(rank_);
    }
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    title_ = plainText(QString(), 14, QFont::Bold, colors::text, this);
    texts->addWidget(title_);
    subtitle_ = plainText(QString(), 12, QFont::Normal, colors::grey, this);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    value_ = plainText(QString(), 14, QFont::Bold, valueColor, this);
    row->addWidget(value_);
}

// Painted, as the pie's card is, so that pushing the screen does not polish the card's labels again.
void ListCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintCard(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void ListCard::set(int rank, const QString& title, const QString& subtitle, const QString& value) {
    if (rank_) rank_->setText(QString::number(rank));
    title_->setText(rtlText(title));
    subtitle_->setText(subtitle);
    value_->setText(value);
}

// ---- ReportsScreen ----

ReportsScreen::ReportsScreen(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    const bool admin = ctx_.store.isAdmin();
    QVBoxLayout* col =
        makePageFrame(this, "reportsScreen",
                      admin ? QStringLiteral("التقارير والإحصائيات") : QStringLiteral("التقارير"),
                      {.body = PageBody::none})
            .screen;

    locked_ = new EmptyState(Icon::Lock, QStringLiteral("التقارير متاحة لمستخدمي الإدارة فقط"), this);
    locked_->setObjectName(QStringLiteral("locked"));
    col->addWidget(locked_, 1);
    auto* holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("report"));
    col->addWidget(holder, 1);
    content_ = holder;
    // Exactly one of the two is visible. The choice is made here from the role at construction,
    // while refresh asks for the role again on its own.
    locked_->setVisible(!admin);
    holder->setVisible(admin);

    QWidget* page = scrollPage(holder);
    auto* body = new QVBoxLayout(page);
    body->setContentsMargins(14, 14, 14, 14);
    body->setSpacing(12);

    periods_ = new ChoiceChips(page);
    periods_->setObjectName(QStringLiteral("periods"));
    for (int i = 0; i < 4; ++i) periods_->addChoice(QString::number(i), QString::fromUtf8(kPeriods[i].label));
    // Marks the 7 day chip only; period_ is not written here, so its initial value has to be 1 as
    // well for chip and figures to agree.
    periods_->setValue(QStringLiteral("1"));
    // Connected after the first setValue, so that no choice can reach refresh while figures_ is
    // still empty.
    connect(periods_, &ChoiceChips::chosen, this, [this](const QString& v) { setPeriod(v.toInt()); });
    body->addWidget(periods_);

    auto* grid = new QGridLayout();
    grid->setSpacing(10);
    const struct {
        const char* name;
        const char* title;
        Icon icon;
        Tint color;
    } figures[] = {
        {"sales", "المبيعات", Icon::Cart, colors::blue},
        {"purchases", "المشتريات", Icon::Truck, colors::orange},
        {"gross", "مجمل الربح", Icon::Chart, colors::green},
        {"expenses", "المصروفات", Icon::Money, colors::red},
        {"net", "صافي الربح", Icon::Wallet, colors::purple},
        {"average", "متوسط الفاتورة", Icon::Receipt, Tint::brand()},
    };
    for (int i = 0; i < 6; ++i) {
        auto* card = new StatCard(QString::fromUtf8(figures[i].title), QString(), figures[i].icon,
                                  figures[i].color, {}, page);
        card->setObjectName(QLatin1String(figures[i].name));
        // Two columns filled row by row: index 4, the net profit, lands in the third row, first
        // column. The order of the cards has to match `values` in refresh, which fills them by
        // index.
        grid->addWidget(card, i / 2, i % 2);
        figures_.push_back(card);
    }
    body->addLayout(grid);

    chartTitle_ = new SectionTitle(QString(), nullptr, page);
    chartTitle_->setObjectName(QStringLiteral("chartTitle"));
    body->addWidget(chartTitle_);
    chart_ = new DailyBarChart(page);
    body->addWidget(chart_);

    body->addWidget(new SectionTitle(QStringLiteral("المبيعات حسب التصنيف"), nullptr, page));
    auto* pieCard = new PieCard(page);
    auto* pc = new QVBoxLayout(pieCard);
    pc->setContentsMargins(12, 12, 12, 12);
    noSales_ =
        plainText(QStringLiteral("لا توجد مبيعات في هذه الفترة"), 13, QFont::Normal, colors::grey, pieCard);
    noSales_->setObjectName(QStringLiteral("noSales"));
    noSales_->setAlignment(Qt::AlignCenter);
    pc->addWidget(noSales_);
    // Ring and legend share one box, so that refresh can swap them as a whole with the notice
    // above.
    pieBox_ = new QWidget(pieCard);
    auto* pr = new QHBoxLayout(pieBox_);
    pr->setContentsMargins(0, 0, 0, 0);
    pie_ = new PieRing(pieBox_);
    pr->addWidget(pie_);
    legend_ = new PieLegend(pieBox_);
    pr->addWidget(legend_, 1);
    pc->addWidget(pieBox_);
    body->addWidget(pieCard);

    body->addWidget(new SectionTitle(QStringLiteral("الأصناف الأكثر مبيعاً"), nullptr, page));
    top_ = new QVBoxLayout();
    top_->setSpacing(6);
    body->addLayout(top_);
    body->addWidget(new SectionTitle(QStringLiteral("أكبر مديونيات العملاء"), nullptr, page));
    debts_ = new QVBoxLayout();
    debts_->setSpacing(6);
    body->addLayout(debts_);
    body->addStretch(1);

    // Sales by day, product and category, the expenses and the customers.
    followStore(
        this, ctx_.store,
        [](const StoreChange& c) {
            return c.touches<ProductCategory, Product, Party, Invoice, CashMove, Cashier>();
        },
        [this] { refresh(); });
    // The first fill comes last because refresh writes to the widgets created above.
    refresh();
}

// The first moment of the chosen period. Today counts as one of the days, hence days - 1: for 7
// days on the 10th it is midnight at the start of the 4th, and for 1 day it is today's midnight.
std::optional<DateTime> ReportsScreen::periodStart() const {
    const int days = kPeriods[period_].days;
    if (days == 0) return std::nullopt;
    // Calendar days back from today's midnight: a day of 23 or 25 hours stays one day.
    return ctx_.store.todayStart().addDays(-(days - 1)).startOfDay();
}

void ReportsScreen::setPeriod(int index) {
    // An index outside the table is ignored, which keeps the lookups in kPeriods within bounds.
    if (index < 0 || index > 3) return;
    period_ = index;
    // Moves the chip too when the call did not come from the chips.
    periods_->setValue(QString::number(index));
    refresh();
}

void ReportsScreen::refresh() {
    const AppStore& store = ctx_.store;
    if (!store.isAdmin()) return;
    const auto from = periodStart();

    const SalesSums sums = store.salesSums(from, std::nullopt);
    const double sales = sums.sales, gross = sums.sales - sums.cogs;
    const double expenses = store.expensesFrom(from);
    // Same order as the cards. Sales of 1000 with a cost of 600, expenses of 150 and 4 sales give
    // a gross of 400, a net of 250 and an average of 250; with no sales the average is 0 instead
    // of a division by zero.
    const double values[] = {sales,    sums.purchases,   gross,
                             expenses, gross - expenses, sums.saleCount ? sales / double(sums.saleCount) : 0};
    for (int i = 0; i < 6; ++i) figures_[size_t(i)]->setValue(money(values[i]));

    // The chart has its own span, named in its title: the 30 day period shows 14 days, and the
    // others show 7.
    const int n = kPeriods[period_].days > 7 ? 14 : 7;
    chartTitle_->setTitle(QStringLiteral("المبيعات اليومية (آخر ") + QString::number(n) +
                          QStringLiteral(" يوم)"));
    chart_->setData(store.dailySales(n), lastDaysLabels(n, store.clock().now()));

    const auto categories = store.salesByCategory(from);
    noSales_->setVisible(categories.empty());
    pieBox_->setVisible(!categories.empty());
    // The first category of each name gives the slice its colour.
    QHash<QString, QColor> colorOf;
    for (const auto& c : store.categories)
        if (!colorOf.contains(c->name)) {
            QColor color = QColor::fromRgba(quint32(c->color));
            // The stored alpha is dropped, so a category saved with a transparent colour still
            // shows in the ring and the legend.
            color.setAlpha(255);
            colorOf.insert(c->name, color);
        }
    std::vector<PieRing::Slice> slices;
    std::vector<PieLegend::Row> rows;
    slices.reserve(categories.size());
    rows.reserve(categories.size());
    for (const auto& [name, value] : categories) {
        // Sales are matched to categories by name; a name that no category bears falls back to
        // grey.
        const QColor color = colorOf.value(name, colors::grey);
        slices.push_back({value, color});
        // A category with a negative total keeps its legend row and its amount although the ring
        // gives it no slice.
        rows.push_back({color, name, money(value)});
    }
    pie_->setSlices(std::move(slices));
    legend_->setRows(std::move(rows));

    const std::vector<SoldItem> top = store.topProducts(from);
    // Takes the first five in the order the store returns them, without sorting here.
    const std::size_t shown = std::min<std::size_t>(top.size(), 5);
    fitPool(topCards_, shown, top_, [this] { return new ListCard(true, colors::text, content_); });
    for (std::size_t i = 0; i < shown; ++i) {
        topCards_[i]->set(int(i) + 1, top[i].name, QStringLiteral("الكمية: ") + qty(top[i].qty),
                          money(top[i].value));
        // The plain name, while the title label shows it after rtlText.
        topCards_[i]->setProperty("item", top[i].name);
    }

    std::vector<std::shared_ptr<const Party>> owing;
    // Only customers with a balance above zero count as owing; settled and credit balances are
    // left out.
    for (const auto& c : store.customers)
        if (c->balance > 0) owing.push_back(c);
    // Stable, so that customers with equal balances keep the store's order and do not swap places
    // between refreshes.
    std::stable_sort(owing.begin(), owing.end(),
                     [](const auto& a, const auto& b) { return a->balance > b->balance; });
    if (owing.size() > 5) owing.resize(5);
    fitPool(debtCards_, owing.size(), debts_, [this] { return new ListCard(false, colors::red, content_); });
    for (std::size_t i = 0; i < owing.size(); ++i) {
        // The rank of 0 is a filler: these cards are made without a badge.
        debtCards_[i]->set(0, owing[i]->name, ltr(owing[i]->phone), money(owing[i]->balance));
        debtCards_[i]->setProperty("debtor", owing[i]->name);
    }
}

}  // namespace zv
