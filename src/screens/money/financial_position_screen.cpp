/*
 * Sets what the shop has against what it owes, beside the cash flow, sales and profit of a chosen
 * period. A preset or a picked day sets first_ and last_, and refresh() turns them into a span of
 * time, asks the store for the figures and writes them into widgets that build() made once. The
 * period affects only the upper cards; the balances below are read as they stand now. While the
 * screen is hidden refresh() just marks it stale, and showEvent() catches up. A user who is not an
 * admin gets a locked notice in place of the figures.
 */
#include "screens/money/financial_position_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "data/app_store.h"
#include "ui/bidi.h"
#include "ui/card_list.h"
#include "ui/choices.h"
#include "ui/date_picker.h"
#include "ui/format.h"
#include "ui/navigator.h"
#include "ui/page_frame.h"
#include "ui/store_follow.h"
#include "ui/tap_frame.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

namespace {

// These keys are the chips' values, the tail of their object names and the contents of preset_. An
// empty preset_ stands for days picked by hand.
const QString kToday = QStringLiteral("today");
const QString kWeek = QStringLiteral("week");
const QString kMonth = QStringLiteral("month");

// Takes the colour by value, so the shared palette colour passed in keeps its own alpha.
QColor tinted(QColor c, double alpha) {
    c.setAlphaF(alpha);
    return c;
}

// A box of its own inside a card: a tinted background, optionally a border in the colour.
QFrame* box(const char* name, const QColor& color, bool border, QWidget* parent, QVBoxLayout** layout) {
    auto* f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    auto* col = new QVBoxLayout(f);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(2);
    *layout = col;
    // The rule is tied to the object name because a QLabel is a QFrame too: a bare QFrame rule
    // would draw the background and border around every label inside. HexArgb keeps the alpha in
    // the text, 0.08 becoming 14 in front of the six colour digits.
    const QString style =
        QStringLiteral("QFrame#%1 { background: %2; border: %3; border-radius: 12px; }")
            .arg(QLatin1String(name), tinted(color, 0.08).name(QColor::HexArgb),
                 border ? QStringLiteral("1px solid ") + color.name() : QStringLiteral("none"));
    f->setStyleSheet(style);
    return f;
}

// Replaces the whole sheet that box() set, so the radius and the tint must be kept the same in
// both. The selector is built from the frame's object name, which therefore has to be set
// beforehand.
void setBoxColor(QFrame* f, const QColor& color) {
    setStyleSheetOnce(
        f, QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
               .arg(f->objectName(), tinted(color, 0.08).name(QColor::HexArgb), color.name()));
}

// A card headed by an icon and a title in the group's colour.
QFrame* group(const QColor& color, Icon icon, const QString& title, QWidget* parent, QVBoxLayout** rows) {
    // The caller adds its rows through the layout handed back in rows, so they land under the
    // heading.
    QVBoxLayout* col = nullptr;
    QFrame* card = makeCard(parent, &col);
    auto* head = new QHBoxLayout();
    head->setSpacing(8);
    auto* i = new QLabel(card);
    i->setPixmap(iconPixmap(icon, color, 22));
    head->addWidget(i);
    head->addWidget(plainText(title, 18, QFont::Black, color, card), 1);
    col->addLayout(head);
    *rows = col;
    return card;
}

// The caption over the day, tappable.
QLabel* dateBox(const QString& caption, const char* name, std::function<void()> onTap, QWidget* parent,
                QHBoxLayout* into) {
    // The frame stays with its parent, and the label of the day is what is returned, because that
    // text is all refresh() needs to change.
    auto* f = new TapFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
            .arg(QLatin1String(name), colors::background.name(), colors::border.name()));
    f->onTap = std::move(onTap);
    auto* col = new QVBoxLayout(f);
    col->setContentsMargins(12, 8, 12, 8);
    col->setSpacing(2);
    col->addWidget(plainText(caption, 12, QFont::Normal, colors::grey, f));
    auto* day = plainText(QString(), 15, QFont::Bold, colors::text, f);
    // Both date boxes have a label of this name; the name of the surrounding frame tells them
    // apart.
    day->setObjectName(QStringLiteral("day"));
    col->addWidget(day);
    into->addWidget(f, 1);
    return day;
}

}  // namespace

// ---- FitLabel ----

FitLabel::FitLabel(int pixelSize, int weight, QWidget* parent)
    : QLabel(parent), size_(pixelSize), weight_(weight) {
    setFont(appFont(size_, weight_));
    // With the width ignored, a long amount cannot push the page wider: the layout gives the label
    // its room and fit() shrinks the text to it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Measured with the full-size font, so the row keeps its height when the text is made smaller.
    setMinimumHeight(QFontMetrics(font()).height());
}

// Texts must come in through here: a plain setText() would leave the font at the size chosen for
// the text before.
void FitLabel::setFitText(const QString& t) {
    setText(t);
    fit();
}

void FitLabel::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    fit();
}

// Starts from the full size each time, so the text grows back when the width or a shorter amount
// allows it. It goes down a pixel at a time, 34, 33 and so on, and stops at 10 even if the text is
// still too wide.
void FitLabel::fit() {
    int px = size_;
    QFont f = appFont(px, weight_);
    while (px > 10 && QFontMetrics(f).horizontalAdvance(text()) > width()) f.setPixelSize(--px);
    // Setting a font makes Qt lay the label out again, so an equal one is left alone;
    // resizeEvent() comes through here too.
    if (f != font()) setFont(f);
}

// ---- FinancialPositionScreen ----

FinancialPositionScreen::FinancialPositionScreen(AppContext& ctx, QWidget* parent)
    : QWidget(parent), ctx_(ctx) {
    QVBoxLayout* col = makePageFrame(this, "financialPositionScreen", QStringLiteral("الموقف المالي السريع"),
                                     {.body = PageBody::none})
                           .screen;

    locked_ = new EmptyState(Icon::Lock, QStringLiteral("متاح لمستخدمي الإدارة فقط"), this);
    locked_->setObjectName(QStringLiteral("locked"));
    col->addWidget(locked_, 1);
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("position"));
    col->addWidget(content_, 1);
    // Shown or hidden while still empty: showing the built page would lay out and polish all of it
    // here, only for the navigator to do it again as it takes the screen in.
    const bool admin = ctx_.store.isAdmin();
    locked_->setVisible(!admin);
    content_->setVisible(admin);
    build(scrollPage(content_));

    // The screen is not visible inside its constructor, so this sets the period and the refresh()
    // in it only marks the screen stale; the figures come with the first showEvent().
    apply(kMonth);
    // Cash, sales, debts, the stock of every store and the wallets.
    followStore(
        this, ctx_.store,
        [](const StoreChange& c) {
            // A change of one of these kinds while the page is hidden costs no more than the stale
            // mark.
            return c.touches<Product, Party, Invoice, CashMove, Cashier, Wallet, WalletTx>();
        },
        [this] { refresh(); });
}

// The parent widget is taken from the layout, so into must already sit on a widget. The value is
// left empty for refresh() to fill.
RowKV* FinancialPositionScreen::addRow(QVBoxLayout* into, const char* name, const QString& key, bool bold,
                                       const QColor& color) {
    auto* r = new RowKV(key, QString(), bold, color, into->parentWidget());
    r->setObjectName(QLatin1String(name));
    into->addWidget(r);
    return r;
}

// Runs once and leaves the figures empty. refresh() writes through the member pointers set here
// without testing them, so a new figure needs its row made here first.
void FinancialPositionScreen::build(QWidget* page) {
    // Each widget is made in the widget it ends in: one moved there by its layout would take its
    // style, font and palette twice, and a page of dozens of them opens that much slower.
    auto* body = new QVBoxLayout(page);
    body->setContentsMargins(14, 14, 14, 14);
    body->setSpacing(12);

    // The period.
    QVBoxLayout* pc = nullptr;
    QFrame* period = makeCard(page, &pc);
    body->addWidget(period);
    auto* head = new QHBoxLayout();
    pc->addLayout(head);
    auto* clock = new QLabel(period);
    setBrandPixmap(clock, Icon::Clock, 20);
    head->addWidget(clock);
    head->addWidget(plainText(QStringLiteral("فترة الاستعلام"), 15, QFont::Bold, colors::text, period), 1);
    auto* dates = new QHBoxLayout();
    dates->setSpacing(10);
    pc->addLayout(dates);
    // The task that pick() returns is not awaited; the coroutine carries on by itself when the
    // picker closes.
    fromBox_ = dateBox(
        QStringLiteral("من"), "fromBox", [this] { pick(true); }, period, dates);
    toBox_ = dateBox(
        QStringLiteral("إلى"), "toBox", [this] { pick(false); }, period, dates);
    presets_ = new ChoiceChips(period);
    presets_->setObjectName(QStringLiteral("presets"));
    const std::pair<QString, QString> chips[] = {{kToday, QStringLiteral("اليوم")},
                                                 {kWeek, QStringLiteral("هذا الأسبوع")},
                                                 {kMonth, QStringLiteral("هذا الشهر")}};
    for (const auto& [key, label] : chips) {
        // Has to come before the lookup below, which finds the new chip by its name to connect it.
        presets_->addChoice(key, label);
        // A tap applies its preset again even when it is the chosen one: the day may have turned.
        auto* chip = presets_->findChild<QPushButton*>(QStringLiteral("chip_") + key);
        connect(chip, &QPushButton::clicked, this, [this, key] { apply(key); });
    }
    pc->addWidget(presets_);

    // What moved in the period.
    body->addWidget(new SectionTitle(QStringLiteral("متغيرات فترة الاستعلام"), nullptr, page));
    QVBoxLayout* mc = nullptr;
    QFrame* moved = makeCard(page, &mc);
    body->addWidget(moved);
    QVBoxLayout* cb = nullptr;
    // In the brand colour: the application's sheet gives the box and the title theirs.
    auto* cashBox = new QFrame(moved);
    cashBox->setObjectName(QStringLiteral("cashBox"));
    setRole(cashBox, "brandBox");
    cb = new QVBoxLayout(cashBox);
    cb->setContentsMargins(12, 10, 12, 10);
    cb->setSpacing(2);
    mc->addWidget(cashBox);
    auto* cashTitle = new QLabel(QStringLiteral("حركة الصندوق خلال الفترة"), cashBox);
    cashTitle->setFont(appFont(14, QFont::Bold));
    setTone(cashTitle, "brand");
    cb->addWidget(cashTitle);
    cashIn_ = addRow(cb, "cashIn", QStringLiteral("مقبوضات / داخل"));
    cashOut_ = addRow(cb, "cashOut", QStringLiteral("مدفوعات / خارج"));
    cb->addWidget(makeDivider(cashBox));
    cashNet_ = addRow(cb, "cashNet", QStringLiteral("الصافي (الداخل − الخارج)"), true);
    auto* note = plainText(QStringLiteral("للعرض فقط — ليست أرباحاً ولا تغيّر الرصيد الحالي"), 12,
                           QFont::Normal, colors::grey, cashBox);
    note->setWordWrap(true);
    cb->addWidget(note);
    sales_ = addRow(mc, "sales", QStringLiteral("مبيعات الفترة"));
    cost_ = addRow(mc, "cost", QStringLiteral("تكلفة البضاعة المباعة"));
    QVBoxLayout* pb = nullptr;
    // Green is just the starting colour; refresh() repaints the box by the sign of the profit.
    profitBox_ = box("profitBox", colors::green, true, moved, &pb);
    pb->addWidget(plainText(QStringLiteral("أرباح الفترة"), 14, QFont::Bold, colors::text, profitBox_));
    profit_ = new QLabel(profitBox_);
    profit_->setObjectName(QStringLiteral("profit"));
    profit_->setFont(appFont(26, QFont::Black));
    pb->addWidget(profit_);
    mc->addWidget(profitBox_);
    auto* rule = plainText(
        QStringLiteral("الأرباح = المبيعات − التكلفة (من فواتير البيع فقط) — زيادة كمية المخزن مش أرباح"), 12,
        QFont::Normal, colors::grey, moved);
    rule->setWordWrap(true);
    rule->setAlignment(Qt::AlignCenter);
    mc->addWidget(rule);

    // Where the shop stands now, whatever the period.
    body->addWidget(new SectionTitle(
        QStringLiteral("أرصدة حالية (ثابتة) — المخزن / العملاء / الموردين / الصندوق"), nullptr, page));
    QVBoxLayout* mine = nullptr;
    QFrame* mineCard = group(colors::green, Icon::Check, QStringLiteral("لي"), page, &mine);
    body->addWidget(mineCard);
    stockValue_ = addRow(mine, "stockValue", QStringLiteral("قيمة المخزن"), true);
    // An empty layout that holds the place between the stock total and the divider, so that store
    // rows made later by refresh() appear there and not at the end of the card.
    storeRows_ = new QVBoxLayout();
    storeRows_->setSpacing(0);
    mine->addLayout(storeRows_);
    mine->addWidget(makeDivider(mineCard));
    customersDebt_ = addRow(mine, "customersDebt", QStringLiteral("المتبقي عند العملاء"));
    cash_ = addRow(mine, "cash", QStringLiteral("الفلوس معاك (الصندوق)"));
    wallets_ = addRow(mine, "wallets", QStringLiteral("رصيد المحافظ"));
    advances_ = addRow(mine, "advances", QStringLiteral("سلف مدفوعة للموردين"));
    mine->addWidget(makeDivider(mineCard));
    mine_ = addRow(mine, "totalMine", QStringLiteral("إجمالي لي"), true, colors::green);

    QVBoxLayout* owed = nullptr;
    QFrame* owedCard = group(colors::red, Icon::Receipt, QStringLiteral("علي"), page, &owed);
    body->addWidget(owedCard);
    suppliersDebt_ = addRow(owed, "suppliersDebt", QStringLiteral("ذمم الموردين"));
    // Stands on the owed side: a customer's credit is money the shop has to give back or make
    // good.
    customersCredit_ = addRow(owed, "customersCredit", QStringLiteral("أرصدة العملاء (له)"));
    owed->addWidget(makeDivider(owedCard));
    owed_ = addRow(owed, "totalOwed", QStringLiteral("إجمالي علي"), true, colors::red);

    QVBoxLayout* tc = nullptr;
    QFrame* total = makeCard(page, &tc);
    body->addWidget(total);
    tc->addWidget(plainText(QStringLiteral("المجموع"), 16, QFont::Bold, colors::text, total));
    tc->addWidget(
        plainText(QStringLiteral("إجمالي لي − إجمالي علي"), 12, QFont::Normal, colors::grey, total));
    auto* netRow = new QHBoxLayout();
    tc->addLayout(netRow);
    // Starts at 34 pixels and shrinks when the amount is wider than the room the pill leaves.
    net_ = new FitLabel(34, QFont::Black, total);
    net_->setObjectName(QStringLiteral("net"));
    netRow->addWidget(net_, 1);
    pill_ = new Pill(QString(), colors::green, total);
    pill_->setObjectName(QStringLiteral("pill"));
    netRow->addWidget(pill_);
    sentence_ = plainText(QString(), 14, QFont::Bold, colors::green, total);
    sentence_->setObjectName(QStringLiteral("sentence"));
    sentence_->setWordWrap(true);
    tc->addWidget(sentence_);
    auto* caveat = plainText(QStringLiteral("تقدير مبسّط من الأرصدة المسجّلة — للمراجعة المحاسبية فقط."), 12,
                             QFont::Normal, colors::grey, total);
    caveat->setWordWrap(true);
    tc->addWidget(caveat);
    body->addStretch(1);
}

// Together with to() this covers whole days: 1 March to 31 March runs from the midnight that
// begins 1 March to the midnight that begins 1 April.
DateTime FinancialPositionScreen::from() const {
    return AppStore::dayStart(first_);
}

DateTime FinancialPositionScreen::to() const {
    // The midnight after the last day, by the calendar: a day of 23 or 25 hours is still one day.
    return AppStore::dayStart(last_.addDays(1));
}

// The day comes from the store's clock. A key that is neither today nor week counts as month, so
// preset_ ends up as one of the three. In the week branch a Wednesday, day 3 in Qt, gives (3 - 6 +
// 7) % 7 = 4 days back; the added 7 keeps the remainder from turning negative on days before
// Saturday.
void FinancialPositionScreen::apply(const QString& preset) {
    const QDate today = ctx_.store.clock().now().date();
    preset_ = preset == kToday || preset == kWeek ? preset : kMonth;
    last_ = today;
    if (preset_ == kToday) {
        first_ = today;
    } else if (preset_ == kWeek) {
        // The week starts on Saturday: Saturday is 0 days back, Sunday 1 ... Friday 6.
        first_ = today.addDays(-((today.dayOfWeek() - 6 + 7) % 7));
    } else {
        // The month runs up to today, not to its last day: on 17 May it is 1 to 17 May.
        first_ = QDate(today.year(), today.month(), 1);
    }
    refresh();
}

// A day picked by hand no longer matches a preset, so preset_ is emptied; the other end of the
// period stays as it was.
void FinancialPositionScreen::pickDay(bool start, QDate day) {
    if (!day.isValid()) return;
    preset_.clear();
    (start ? first_ : last_) = day;
    refresh();
}

QCoro::Task<> FinancialPositionScreen::pick(bool start) {
    // The screen may be destroyed while the picker is open. The pointer then turns null, so after
    // the wait it is tested before any member is touched.
    QPointer<FinancialPositionScreen> self(this);
    const QString title = start ? QStringLiteral("من") : QStringLiteral("إلى");
    const QDate current = start ? first_ : last_;
    const QDate first(2020, 1, 1), last(2100, 1, 1);
    const auto day = co_await askDate(this, title, current, first, last);
    // An empty answer leaves both the period and the chosen chip as they were.
    if (self && day) self->pickDay(start, *day);
}

// Qt marks a widget visible before it sends this event, so refresh() passes its own visibility
// test here.
void FinancialPositionScreen::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (stale_) refresh();
}

void FinancialPositionScreen::refresh() {
    // A hidden screen waits to be shown: its texts, set before the navigator takes it in, would be
    // measured again there with the whole page polished anew.
    stale_ = !isVisible();
    if (stale_) return;
    const AppStore& store = ctx_.store;
    // Asked again on each run, so a change of rights swaps the two widgets. For others the return
    // comes before any figure is read.
    const bool admin = store.isAdmin();
    locked_->setVisible(!admin);
    content_->setVisible(admin);
    if (!admin) return;

    fromBox_->setText(ltr(fmtDay(DateTime(first_, 0))));
    toBox_->setText(ltr(fmtDay(DateTime(last_, 0))));
    // After a day picked by hand this value is empty and matches none of the chips' keys.
    presets_->setValue(preset_);

    // Cash and sales are asked with the same two bounds, so they speak of the same span.
    const DateTime from = this->from(), to = this->to();
    const AppStore::CashFlow flow = store.cashFlow(from, to);
    const double in = flow.in, out = flow.out;
    cashIn_->setValue(money(in));
    cashOut_->setValue(money(out));
    cashNet_->setValue(money(in - out));
    // Zero counts as good: 500 in and 500 out is green, 500 in and 700 out shows -200 in red.
    cashNet_->setColor(in - out >= 0 ? colors::green : colors::red);
    const SalesSums sums = store.salesSums(from, to);
    const double sales = sums.sales, cost = sums.cogs;
    sales_->setValue(money(sales));
    cost_->setValue(money(cost));
    // Profit is sales less the cost of the goods sold, apart from the cash above: 1000 sold at a
    // cost of 700 is 300, whatever was paid in.
    const QColor profitColor = sales - cost >= 0 ? colors::green : colors::red;
    profit_->setText(rtlText(money(sales - cost)));
    setStyleSheetOnce(profit_, plainTextSheet(profitColor));
    setBoxColor(profitBox_, profitColor);

    // One row per store; the rows are kept and only their texts change.
    const QStringList ids = store.storeIds();
    // Surplus rows go from the end, whichever store has left: the remaining ones are rewritten by
    // position below. Deleting the holder deletes the row inside it and takes it out of the
    // layout; the pointer is dropped right after.
    while (stores_.size() > size_t(ids.size())) {
        delete stores_.back()->parentWidget();
        stores_.pop_back();
    }
    while (stores_.size() < size_t(ids.size())) {
        // Made directly in the card that holds the stock total. The holder exists to indent the
        // row, and it is also what the loop above deletes.
        auto* holder = new QWidget(stockValue_->parentWidget());
        auto* indent = new QHBoxLayout(holder);
        indent->setContentsMargins(0, 0, 0, 0);
        indent->addSpacing(18);
        auto* r = new RowKV(QString(), QString(), false, {}, holder);
        indent->addWidget(r, 1);
        storeRows_->addWidget(holder);
        stores_.push_back(r);
    }
    // Summed from the same values the rows show, so the total is made up of the stores listed
    // under it.
    double stock = 0;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const double value = store.storeValue(ids[i]);
        stock += value;
        RowKV* r = stores_[size_t(i)];
        // Name, caption, value and colour are all set again, because the row at this position may
        // have stood for another store last time.
        r->setObjectName(QStringLiteral("store_") + ids[i]);
        r->setKey(store.storeName(ids[i]));
        r->setValue(money(value));
        // The empty colour takes off the purple that the main store may have left on this row.
        r->setColor(ids[i] == QLatin1String(AppStore::kMainStore) ? colors::purple : QColor());
    }
    stockValue_->setValue(money(stock));

    const double debt = store.customersDebt(), cash = store.cashBalance(), wallets = store.walletsTotal();
    const double advances = store.suppliersAdvance();
    customersDebt_->setValue(money(debt));
    cash_->setValue(money(cash));
    // Money moved from the box into a wallet is still the shop's.
    wallets_->setValue(money(wallets));
    advances_->setValue(money(advances));
    // An advance of 0.01 or less counts as nothing and gets no row.
    advances_->setVisible(advances > 0.01);
    // The advances count also when they are too small for a row.
    const double mine = stock + debt + cash + wallets + advances;
    // For example 50000 of stock, 8000 owed by customers, 3000 in cash, 1500 in wallets and 500 in
    // advances make 63000.
    mine_->setValue(money(mine));

    const double suppliers = store.suppliersDebt(), credit = store.customersCredit();
    suppliersDebt_->setValue(money(suppliers));
    customersCredit_->setValue(money(credit));
    // With 20000 due to suppliers and 1000 of customers' credit this is 21000, which leaves 42000
    // of the 63000 above as the net.
    const double owed = suppliers + credit;
    owed_->setValue(money(owed));

    const double net = mine - owed;
    const bool surplus = net >= 0;  // false for a value that is not a number
    // One test picks the colour and the wording of the amount, the pill and the sentence, so they
    // cannot contradict each other. A net of exactly zero is a surplus.
    const QColor c = surplus ? colors::green : colors::red;
    net_->setFitText(rtlText(money(net)));
    // Carries the colour alone: a font size in a style sheet would win over the one that fit() has
    // just chosen.
    setStyleSheetOnce(net_, QStringLiteral("color: %1;").arg(c.name()));
    pill_->setText(surplus ? QStringLiteral("زائد") : QStringLiteral("عجز"));
    pill_->setColor(c);
    sentence_->setText(surplus ? QStringLiteral("الموقف المالي زائد — ما لك يغطي ما عليك.")
                               : QStringLiteral("الموقف المالي عجز — ما عليك أكبر من ما لك."));
    setStyleSheetOnce(sentence_, plainTextSheet(c));
}

}  // namespace zv
