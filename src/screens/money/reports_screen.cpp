#include "screens/money/reports_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "data/app_store.h"
#include "ui/bidi.h"
#include "ui/controls.h"
#include "ui/format.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

namespace {

const QColor kBlue{0x2F, 0x6B, 0xFF};
const QColor kOrange{0xF7, 0x93, 0x1E};
const QColor kRed{0xE5, 0x48, 0x4D};

struct Period {
    const char* label;
    int days;
};
const Period kPeriods[] = {{"اليوم", 1}, {"7 أيام", 7}, {"30 يوم", 30}, {"الكل", 0}};

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        if (QLayout* l = item->layout()) clearLayout(l);
        delete item;
    }
}

QLabel* text(const QString& s, int size, int weight, const QColor& color, QWidget* parent = nullptr) {
    auto* l = new QLabel(s, parent);
    l->setFont(appFont(size, weight));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(color.name()));
    return l;
}

// A list card: optional leading view, title over subtitle, trailing value.
QFrame* listCard(QWidget* leading, const QString& title, const QString& subtitle, QLabel* trailing) {
    auto* c = new QFrame();
    c->setObjectName(QStringLiteral("listCard"));
    c->setStyleSheet(QStringLiteral("QFrame#listCard { background: white; border: 1px solid %1; "
                                    "border-radius: 12px; }")
                         .arg(colors::border.name()));
    auto* row = new QHBoxLayout(c);
    row->setContentsMargins(12, 8, 12, 8);
    if (leading) row->addWidget(leading);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    texts->addWidget(text(rtlText(title), 14, QFont::Bold, colors::text, c));
    texts->addWidget(text(subtitle, 12, QFont::Normal, colors::grey, c));
    row->addLayout(texts, 1);
    row->addWidget(trailing);
    return c;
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

void DailyBarChart::paintEvent(QPaintEvent*) {
    if (values_.empty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double top = *std::max_element(values_.begin(), values_.end());
    const int n = int(values_.size());
    const QRectF area(0, 8, width(), height() - 30);
    const double slot = area.width() / n;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    p.setFont(appFont(10));
    for (int i = 0; i < n; ++i) {
        // Oldest first in reading order, so from the start edge.
        const double cx = rtl ? area.right() - slot * (i + 0.5) : area.left() + slot * (i + 0.5);
        const double h = top > 0 ? std::max(0.0, values_[size_t(i)]) / top * area.height() : 0;
        if (h > 0) {
            QPainterPath bar;
            bar.addRoundedRect(QRectF(cx - barWidth() / 2.0, area.bottom() - h, barWidth(), h), 4, 4);
            p.fillPath(bar, i == n - 1 ? kOrange : kBlue);
        }
        p.setPen(colors::grey);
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

QStringList PieRing::shareLabels() const {
    double sum = 0;
    for (const auto& s : slices_) sum += std::max(0.0, s.value);
    QStringList out;
    if (!(sum > 0)) return out;
    for (const auto& s : slices_)
        out << QString::number(std::lround(std::max(0.0, s.value) / sum * 100)) + u'%';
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
    const QPointF c = rect().center();
    const double outer = 62, inner = 28;
    double angle = 90;
    p.setFont(appFont(10, QFont::Bold));
    for (size_t i = 0; i < slices_.size(); ++i) {
        const double span = std::max(0.0, slices_[i].value) / sum * 360;
        if (span <= 0) continue;
        QPainterPath path;
        path.arcMoveTo(QRectF(c.x() - outer, c.y() - outer, 2 * outer, 2 * outer), angle);
        path.arcTo(QRectF(c.x() - outer, c.y() - outer, 2 * outer, 2 * outer), angle, -span);
        path.arcTo(QRectF(c.x() - inner, c.y() - inner, 2 * inner, 2 * inner), angle - span, span);
        path.closeSubpath();
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(slices_[i].color);
        p.drawPath(path);
        const double mid = qDegreesToRadians(angle - span / 2);
        const double r = (outer + inner) / 2;
        const QPointF at(c.x() + r * std::cos(mid), c.y() - r * std::sin(mid));
        p.setPen(Qt::white);
        p.drawText(QRectF(at.x() - 20, at.y() - 8, 40, 16), Qt::AlignCenter, shares[int(i)]);
        angle -= span;
    }
}

// ---- ReportsScreen ----

ReportsScreen::ReportsScreen(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("reportsScreen"));
    setProperty("page", true);
    setAttribute(Qt::WA_StyledBackground);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    const bool admin = ctx_.store.isAdmin();
    auto* bar =
        new TopBar(admin ? QStringLiteral("التقارير والإحصائيات") : QStringLiteral("التقارير"), true, this);
    connect(bar, &TopBar::backClicked, this, [this] {
        if (auto* nav = Navigator::of(this)) nav->pop();
    });
    col->addWidget(bar);

    locked_ = new EmptyState(Icon::Lock, QStringLiteral("التقارير متاحة لمستخدمي الإدارة فقط"), this);
    locked_->setObjectName(QStringLiteral("locked"));
    col->addWidget(locked_, 1);
    auto* holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("report"));
    col->addWidget(holder, 1);
    content_ = holder;
    locked_->setVisible(!admin);
    holder->setVisible(admin);

    QWidget* page = scrollPage(holder);
    auto* body = new QVBoxLayout(page);
    body->setContentsMargins(14, 14, 14, 14);
    body->setSpacing(12);

    periods_ = new ChoiceChips(page);
    periods_->setObjectName(QStringLiteral("periods"));
    for (int i = 0; i < 4; ++i) periods_->addChoice(QString::number(i), QString::fromUtf8(kPeriods[i].label));
    periods_->setValue(QStringLiteral("1"));
    connect(periods_, &ChoiceChips::chosen, this, [this](const QString& v) { setPeriod(v.toInt()); });
    body->addWidget(periods_);

    auto* grid = new QGridLayout();
    grid->setSpacing(10);
    const struct {
        const char* name;
        const char* title;
        Icon icon;
        QColor color;
    } figures[] = {
        {"sales", "المبيعات", Icon::Cart, kBlue},
        {"purchases", "المشتريات", Icon::Truck, kOrange},
        {"gross", "مجمل الربح", Icon::Chart, QColor(0x16, 0xA3, 0x4A)},
        {"expenses", "المصروفات", Icon::Money, kRed},
        {"net", "صافي الربح", Icon::Wallet, QColor(0x8E, 0x44, 0xAD)},
        {"average", "متوسط الفاتورة", Icon::Receipt, BrandContext::primary()},
    };
    for (int i = 0; i < 6; ++i) {
        auto* card = new StatCard(QString::fromUtf8(figures[i].title), QString(), figures[i].icon,
                                  figures[i].color, {}, page);
        card->setObjectName(QLatin1String(figures[i].name));
        grid->addWidget(card, i / 2, i % 2);
        figures_.push_back(card);
    }
    body->addLayout(grid);

    chartHead_ = new QVBoxLayout();
    body->addLayout(chartHead_);
    chart_ = new DailyBarChart(page);
    body->addWidget(chart_);

    body->addWidget(new SectionTitle(QStringLiteral("المبيعات حسب التصنيف"), nullptr, page));
    auto* pieCard = new QFrame(page);
    pieCard->setObjectName(QStringLiteral("pieCard"));
    pieCard->setStyleSheet(QStringLiteral("QFrame#pieCard { background: white; border: 1px solid %1; "
                                          "border-radius: 16px; }")
                               .arg(colors::border.name()));
    auto* pc = new QVBoxLayout(pieCard);
    pc->setContentsMargins(12, 12, 12, 12);
    noSales_ = text(QStringLiteral("لا توجد مبيعات في هذه الفترة"), 13, QFont::Normal, colors::grey, pieCard);
    noSales_->setObjectName(QStringLiteral("noSales"));
    noSales_->setAlignment(Qt::AlignCenter);
    pc->addWidget(noSales_);
    pieBox_ = new QWidget(pieCard);
    auto* pr = new QHBoxLayout(pieBox_);
    pr->setContentsMargins(0, 0, 0, 0);
    pie_ = new PieRing(pieBox_);
    pr->addWidget(pie_);
    legend_ = new QVBoxLayout();
    legend_->setSpacing(4);
    pr->addLayout(legend_, 1);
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

    connect(&ctx_.store, &AppStore::changed, this, &ReportsScreen::refresh);
    refresh();
}

std::optional<DateTime> ReportsScreen::periodStart() const {
    const int days = kPeriods[period_].days;
    if (days == 0) return std::nullopt;
    // Calendar days back from today's midnight: a day of 23 or 25 hours stays one day.
    return ctx_.store.todayStart().addDays(-(days - 1)).startOfDay();
}

void ReportsScreen::setPeriod(int index) {
    if (index < 0 || index > 3) return;
    period_ = index;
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
    const double values[] = {sales,    sums.purchases,   gross,
                             expenses, gross - expenses, sums.saleCount ? sales / double(sums.saleCount) : 0};
    for (int i = 0; i < 6; ++i) figures_[size_t(i)]->setValue(money(values[i]));

    const int n = kPeriods[period_].days > 7 ? 14 : 7;
    clearLayout(chartHead_);
    auto* head = new SectionTitle(QStringLiteral("المبيعات اليومية (آخر ") + QString::number(n) +
                                  QStringLiteral(" يوم)"));
    head->setObjectName(QStringLiteral("chartTitle"));
    chartHead_->addWidget(head);
    chart_->setData(store.dailySales(n), lastDaysLabels(n, store.clock().now()));

    const auto categories = store.salesByCategory(from);
    noSales_->setVisible(categories.empty());
    pieBox_->setVisible(!categories.empty());
    std::vector<PieRing::Slice> slices;
    clearLayout(legend_);
    for (const auto& [name, value] : categories) {
        QColor color = colors::grey;
        for (const auto& c : store.categories)
            if (c->name == name) {
                color = QColor::fromRgba(quint32(c->color));
                color.setAlpha(255);
                break;
            }
        slices.push_back({value, color});
        auto* row = new QHBoxLayout();
        auto* dot = new QLabel();
        dot->setFixedSize(10, 10);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(color.name()));
        row->addWidget(dot);
        auto* label = text(rtlText(name), 12, QFont::Normal, colors::text);
        label->setObjectName(QStringLiteral("legendName"));
        row->addWidget(label, 1);
        auto* amount = text(money(value), 12, QFont::Bold, colors::text);
        amount->setObjectName(QStringLiteral("legendValue"));
        row->addWidget(amount);
        legend_->addLayout(row);
    }
    pie_->setSlices(std::move(slices));

    clearLayout(top_);
    int rank = 0;
    for (const SoldItem& item : store.topProducts(from)) {
        if (rank == 5) break;
        auto* badge = text(QString::number(++rank), 13, QFont::Bold, Qt::white);
        badge->setFixedSize(28, 28);
        badge->setAlignment(Qt::AlignCenter);
        badge->setStyleSheet(
            QStringLiteral("background: %1; color: white; border-radius: 14px;").arg(kOrange.name()));
        auto* value = text(money(item.value), 14, QFont::Bold, colors::text);
        auto* card = listCard(badge, item.name, QStringLiteral("الكمية: ") + qty(item.qty), value);
        card->setProperty("item", item.name);
        top_->addWidget(card);
    }

    clearLayout(debts_);
    std::vector<std::shared_ptr<Party>> owing;
    for (const auto& c : store.customers)
        if (c->balance > 0) owing.push_back(c);
    std::stable_sort(owing.begin(), owing.end(),
                     [](const auto& a, const auto& b) { return a->balance > b->balance; });
    for (size_t i = 0; i < owing.size() && i < 5; ++i) {
        auto* card = listCard(nullptr, owing[i]->name, ltr(owing[i]->phone),
                              text(money(owing[i]->balance), 14, QFont::Bold, kRed));
        card->setProperty("debtor", owing[i]->name);
        debts_->addWidget(card);
    }
}

}  // namespace zv
