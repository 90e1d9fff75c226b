/*
 * Draws three supplier screens from the store: a hub with totals and links, a list for editing
 * opening balances, and a list of open purchase invoices grouped by supplier. The constructors
 * build widgets without figures, subscribe through followStore and call refresh() once; after
 * that, refresh() is what puts store data on screen. The two lists keep their rows in a RowPool,
 * so a row belongs to a supplier or an invoice only through its last set() and may get another at
 * the next refresh. The payment and opening dialogs run as coroutines that write to the store
 * without calling refresh() themselves, so new figures arrive through the subscription.
 */
#include "screens/suppliers/suppliers_hub_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "data/app_store.h"
#include "data/money.h"
#include "screens/counter/invoices_screen.h"
#include "screens/parties/parties_screen.h"
#include "screens/suppliers/supplier_reports.h"
#include "ui/bidi.h"
#include "ui/card_list.h"
#include "ui/choices.h"
#include "ui/dialogs.h"
#include "ui/format.h"
#include "ui/navigator.h"
#include "ui/page_frame.h"
#include "ui/store_follow.h"
#include "ui/tap_frame.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

namespace {}  // namespace

// ---- SuppliersHubScreen ----

SuppliersHubScreen::SuppliersHubScreen(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    QVBoxLayout* lay =
        makePageFrame(this, "suppliersHubScreen", QStringLiteral("الموردين"), {.margins = {14, 14, 14, 14}})
            .column;

    auto* header = new GradientCard(18, this);
    header->setObjectName(QStringLiteral("header"));
    // The white reaches the labels by inheritance from this sheet. The kitLabel calls below pass
    // no colour, so those labels get no sheet of their own that would override it.
    header->setStyleSheet(QStringLiteral("QLabel { color: white; }"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 16, 20, 16);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    texts->addWidget(new QLabel(QStringLiteral("إجمالي المستحق للموردين"), header));
    debt_ = kitLabel(header, "debt", appFont(24, QFont::ExtraBold));
    advance_ = kitLabel(header, "advance", appFont(12));
    texts->addWidget(debt_);
    texts->addWidget(advance_);
    row->addLayout(texts, 1);
    auto* counts = new QVBoxLayout();
    count_ = kitLabel(header, "count", appFont(22, QFont::ExtraBold));
    count_->setAlignment(Qt::AlignCenter);
    auto* kind = new QLabel(QStringLiteral("مورد"), header);
    kind->setAlignment(Qt::AlignCenter);
    counts->addWidget(count_);
    counts->addWidget(kind);
    row->addLayout(counts);
    lay->addWidget(header);

    struct Entry {
        QString title, subtitle;
        Icon icon;
        Tint color;  // the brand's follows each theme
        // Builds the screen without a parent, and only when its card is tapped, so the hub costs
        // nothing for entries nobody opens and each visit starts from a new screen.
        std::function<QWidget*()> make;
    };
    // The order here is the order on screen and also gives the object names, entry_1 for the
    // first. Inserting an entry renumbers the ones after it.
    const Entry entries[] = {
        {QStringLiteral("اضافة مورد جديد"), QStringLiteral("بيانات المورد ورصيده الافتتاحي"), Icon::Add,
         colors::green, [this] { return new PartyFormScreen(ctx_, true); }},
        {QStringLiteral("الأرصدة الافتتاحية والمبالغ النقدية للموردين"),
         QStringLiteral("تعديل الافتتاحي وتسجيل سداد نقدي أو سلفة"), Icon::Swap, Tint::brand(),
         [this] { return new SupplierOpeningScreen(ctx_); }},
        {QStringLiteral("المبالغ المتبقية للموردين من الفواتير الآجل"),
         QStringLiteral("الفواتير المفتوحة بالأقدم والسداد عليها"), Icon::Money, colors::orange,
         [this] { return new SupplierOpenInvoicesScreen(ctx_); }},
        {QStringLiteral("المبالغ المتبقية للموردين - تقرير"), QStringLiteral("إجمالي المتبقي لكل مورد"),
         Icon::Receipt, colors::purple, [this] { return new SupplierRemainingReport(ctx_); }},
        {QStringLiteral("الموردين المتبقي عندهم أرصدة - تقرير"),
         QStringLiteral("مستحقات لهم وسلف مدفوعة لهم"), Icon::Chart, colors::purple,
         [this] { return new SupplierBalancesReport(ctx_); }},
        {QStringLiteral("فحص ارصدة الموردين"), QStringLiteral("مطابقة الرصيد مع الحركات"), Icon::Shield,
         colors::ink, [this] { return new SupplierAuditScreen(ctx_); }},
        {QStringLiteral("عرض الموردين"), QStringLiteral("دليل الموردين وكشوف الحساب"), Icon::Search,
         colors::orange, [this] { return new PartiesScreen(ctx_, true, true); }},
    };
    int i = 0;
    for (const Entry& e : entries) {
        auto* card = new LinkCard(e.icon, e.color, e.title, e.subtitle, this);
        card->setObjectName(QStringLiteral("entry_%1").arg(++i));
        // The function is copied into the handler because the array is local and gone once the
        // constructor returns; capturing the entry by reference would leave it dangling at the
        // first tap.
        connect(card, &LinkCard::clicked, this, [this, make = e.make] { pushScreen(this, make()); });
        lay->addWidget(card);
    }
    lay->addStretch(1);

    // The filter lets through changes to parties, invoices and cash moves. The direct call after
    // it is still needed, since the labels have no text until the first refresh.
    followStore(this, ctx_.store, showsSupplierAccounts, [this] { refresh(); });
    refresh();
}

void SuppliersHubScreen::refresh() {
    const AppStore& s = ctx_.store;
    debt_->setText(rtlText(money(s.suppliersDebt())));
    const double advance = s.suppliersAdvance();
    advance_->setText(rtlText(QStringLiteral("سلف مدفوعة لهم: ") + money(advance)));
    // The text is set even when the line is hidden, so it is already current when it appears. An
    // advance of 0.01 or less counts as none.
    advance_->setVisible(aboveCent(advance));
    // This is the size of the whole supplier list, including suppliers whose balance is zero.
    count_->setText(QString::number(s.suppliers.size()));
}

// ---- SupplierOpeningScreen ----

// One supplier's card: its opening, its current balance and the two actions.
class SupplierOpeningRow final : public QFrame {
  public:
    // The click handlers keep the raw screen pointer and the reference to the context, so the row
    // must not outlive either; it lives inside that screen's widget tree.
    SupplierOpeningRow(SupplierOpeningScreen* screen, AppContext& ctx) : QFrame(screen) {
        setProperty("card", true);
        setObjectName(QStringLiteral("supplierRow"));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(14, 12, 14, 12);
        col->setSpacing(4);
        name_ = kitLabel(this, "name", appFont(15, QFont::ExtraBold));
        col->addWidget(name_);
        opening_ = new RowKV(QStringLiteral("الرصيد الافتتاحي"), QString(), false, {}, this);
        opening_->setObjectName(QStringLiteral("opening"));
        balance_ = new RowKV(QStringLiteral("الرصيد الحالي"), QString(), true, {}, this);
        balance_->setObjectName(QStringLiteral("balance"));
        col->addWidget(opening_);
        col->addWidget(balance_);
        auto* buttons = new QHBoxLayout();
        auto* edit = new QPushButton(brandIcon(Icon::Edit), QStringLiteral("الافتتاحي"), this);
        edit->setObjectName(QStringLiteral("editOpening"));
        edit->setProperty("variant", QStringLiteral("outlined"));
        auto* pay = new QPushButton(makeIcon(Icon::Money, Qt::white), QStringLiteral("سداد نقدي"), this);
        pay->setObjectName(QStringLiteral("pay"));
        pay->setStyleSheet(
            QStringLiteral("QPushButton#pay { background: %1; color: white; }").arg(colors::green.name()));
        buttons->addWidget(edit, 1);
        buttons->addWidget(pay, 1);
        col->addLayout(buttons);
        // Both handlers read party_ at the click and not when connected, because a pooled row
        // changes supplier. The pointer is passed by value, so a dialog already open keeps its own
        // supplier even if a refresh refills this row meanwhile.
        connect(edit, &QPushButton::clicked, this, [this, screen] { screen->editOpening(party_); });
        connect(pay, &QPushButton::clicked, this, [this, screen, &ctx] { payDialog(screen, ctx, party_); });
    }

    // Replaces everything the row shows, since it may have held another supplier before. A field
    // skipped here would keep the previous supplier's value.
    void set(const std::shared_ptr<const Party>& party) {
        party_ = party;
        name_->setText(party->name);
        const double o = party->opening;
        // The size is tested without its sign, so an advance shows as well as a debt: -200 becomes
        // an advance of 200, while 0 becomes a dash.
        opening_->setValue(round4(std::fabs(o)) >= kMoneyEps ? sidedAmount(o) : QStringLiteral("—"));
        // A balance of exactly zero is worded as owed to the supplier, yet takes the green colour,
        // because the error colour needs a balance above zero.
        balance_->setValue(sidedAmount(party->balance));
        // Only the amount takes the colour; the caption stays in the text colour.
        balance_->findChild<QLabel*>(QStringLiteral("value"))
            ->setStyleSheet(QStringLiteral("color: %1;")
                                .arg((party->balance > 0 ? colors::error : colors::green).name()));
    }

  private:
    // Null until the first set(); refresh() calls that right after the pool has made the row.
    std::shared_ptr<const Party> party_;
    QLabel* name_;
    RowKV* opening_;
    RowKV* balance_;
};

SupplierOpeningScreen::SupplierOpeningScreen(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    QVBoxLayout* lay =
        makePageFrame(this, "supplierOpeningScreen", QStringLiteral("الأرصدة الافتتاحية والمبالغ النقدية"),
                      {.margins = {14, 14, 14, 14}})
            .column;
    empty_ = new EmptyState(Icon::Truck, QStringLiteral("لا يوجد موردون"), this);
    empty_->setObjectName(QStringLiteral("empty"));
    lay->addWidget(empty_);
    list_ = new QWidget(this);
    auto* rows = new QVBoxLayout(list_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    lay->addWidget(list_);
    lay->addStretch(1);
    // Must exist before refresh() runs below, which resizes it. Adding a row to the layout moves
    // it under list_, so hiding list_ hides the rows too.
    rows_ = std::make_unique<RowPool<SupplierOpeningRow>>(
        rows, [this] { return new SupplierOpeningRow(this, ctx_); });
    followStore(this, ctx_.store, showsSupplierAccounts, [this] { refresh(); });
    refresh();
}

void SupplierOpeningScreen::refresh() {
    const auto& suppliers = ctx_.store.suppliers;
    empty_->setVisible(suppliers.empty());
    list_->setVisible(!suppliers.empty());
    // The resize comes first because at() does no bounds check and the rows may not have been made
    // yet.
    rows_->resize(suppliers.size());
    for (size_t i = 0; i < suppliers.size(); ++i) rows_->at(i)->set(suppliers[i]);
}

// Splits the signed opening into a side and a positive amount for the dialog, then joins them
// again on saving. Positive means owed to the supplier, negative means paid to it in advance. The
// supplier is held by value so that it outlives the wait for the dialog.
QCoro::Task<> SupplierOpeningScreen::editOpening(std::shared_ptr<const Party> supplier) {
    QPointer<SupplierOpeningScreen> self(this);
    const double o = supplier->opening;
    auto* dlg = new KitDialog(this, QStringLiteral("الرصيد الافتتاحي — ") + supplier->name);
    dlg->setObjectName(QStringLiteral("openingDialog"));
    auto* side = new SegmentedButtons(dlg);
    side->setObjectName(QStringLiteral("side"));
    side->addSegment(QStringLiteral("له عندنا"));
    side->addSegment(QStringLiteral("سلفة مدفوعة له"));
    // An opening of zero falls on the first side, owed to the supplier.
    side->setSelected(o < 0 ? 1 : 0);
    dlg->body()->addWidget(side);
    auto* field = new TextField(QStringLiteral("المبلغ"), dlg);
    field->setObjectName(QStringLiteral("field"));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The sign is carried by the side, so -250 fills in 250 with the second side selected. Commas
    // are removed to leave a bare number for editing, and an opening too small to show leaves the
    // field empty.
    if (round4(std::fabs(o)) >= kMoneyEps) field->setText(qty(std::fabs(o)).remove(u','));
    dlg->body()->addWidget(field);
    dlg->addNoAction(QStringLiteral("إلغاء"));
    dlg->addYesAction(QStringLiteral("حفظ"));
    field->setFocus();
    // The dialog can be destroyed while the coroutine waits, for instance together with its
    // parent, so it is watched separately from the screen.
    QPointer<QDialog> guard(dlg);
    const int r = co_await runDialog(dlg);
    // Without the dialog, side and field are dangling pointers, so nothing may be read from them.
    if (!guard) co_return;
    // With the screen gone, ctx_ can no longer be reached through this; all that is left to do is
    // dispose of the dialog.
    if (!self) {
        guard->deleteLater();
        co_return;
    }
    // The inputs are copied out before the dialog is given up for deletion, and the result is
    // checked only afterwards so that a cancelled dialog is deleted as well.
    const bool advance = side->selected() == 1;
    const double typed = parseNum(field->text());
    guard->deleteLater();
    if (r != QDialog::Accepted) co_return;
    // Typing 300 on the advance side stores -300; on the other side it stores 300.
    ctx_.store.setOpening(*supplier, advance ? -typed : typed);
    if (isVisible()) toast(this, QStringLiteral("تم حفظ الرصيد الافتتاحي"));
}

// ---- SupplierOpenInvoicesScreen ----

// One open invoice as a dense card; a tap opens the invoice.
class OpenInvoiceRow final : public TapFrame {
  public:
    OpenInvoiceRow(QWidget* parent, AppContext& ctx) : TapFrame(parent) {
        setProperty("card", true);
        setObjectName(QStringLiteral("invoiceRow"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 8, 14, 8);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        title_ = kitLabel(this, "title", appFont(14, QFont::Bold));
        subtitle_ = kitLabel(this, "subtitle", appFont(12), colors::grey);
        texts->addWidget(title_);
        texts->addWidget(subtitle_);
        row->addLayout(texts, 1);
        remaining_ = kitLabel(this, "remaining", appFont(15, QFont::ExtraBold), colors::error);
        row->addWidget(remaining_);
        // Reads invoice_ at the tap, so a reused row opens the invoice it shows now. The check
        // covers a row that has not been filled yet.
        onTap = [this, &ctx] {
            if (invoice_) pushScreen(this, new InvoiceDetailScreen(ctx, invoice_));
        };
    }

    void set(const std::shared_ptr<const Invoice>& inv) {
        invoice_ = inv;
        // The bullet ends a left-to-right run, so rtlText isolates the number and the day
        // separately and they keep their order in the Arabic line.
        title_->setText(rtlText(QStringLiteral("فاتورة شراء ") + QString::number(inv->number) +
                                QStringLiteral("  •  ") + fmtDay(inv->date)));
        // The total is net of the discount, and the paid part adds later settlements to what was
        // paid on the invoice. A subtotal of 1000 with discount 50, paid 300 and settled 200 shows
        // 950 and 500.
        subtitle_->setText(rtlText(QStringLiteral("الإجمالي ") + money(inv->subtotal() - inv->discount) +
                                   QStringLiteral(" — المدفوع ") + money(inv->paid + inv->settled)));
        // Uses the same function by which openInvoicesOf chose the invoice, so a listed row cannot
        // disagree with the filter.
        remaining_->setText(rtlText(money(invoiceRemaining(*inv))));
    }
    // Strips the direction marks that set() added, so the result can be compared with plain text.
    QString title() const { return withoutBidiMarks(title_->text()); }
    QString subtitle() const { return withoutBidiMarks(subtitle_->text()); }

  private:
    std::shared_ptr<const Invoice> invoice_;
    QLabel* title_;
    QLabel* subtitle_;
    QLabel* remaining_;
};

// One supplier's heading with its payment button and its open invoices under it.
class OpenInvoicesSection final : public QWidget {
  public:
    OpenInvoicesSection(SupplierOpenInvoicesScreen* screen, AppContext& ctx) : QWidget(screen) {
        setObjectName(QStringLiteral("supplierSection"));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(6);
        auto* pay = new QPushButton(brandIcon(Icon::Money), QStringLiteral("سداد"));
        pay->setObjectName(QStringLiteral("pay"));
        pay->setProperty("variant", QStringLiteral("text"));
        title_ = new SectionTitle(QString(), pay, this);
        col->addWidget(title_);
        auto* rows = new QVBoxLayout();
        rows->setSpacing(6);
        col->addLayout(rows);
        // Each section has its own pool nested in the screen's pool, so invoice rows are reused
        // within a section and never move to another.
        rows_ = std::make_unique<RowPool<OpenInvoiceRow>>(
            rows, [this, &ctx] { return new OpenInvoiceRow(this, ctx); });
        connect(pay, &QPushButton::clicked, this,
                [this, screen, &ctx] { payDialog(screen, ctx, supplier_); });
    }

    // Rebinds the whole section. The payment button follows through supplier_, and surplus rows
    // from a supplier with more invoices are hidden by the resize.
    void set(const std::shared_ptr<const Party>& supplier,
             const std::vector<std::shared_ptr<const Invoice>>& open) {
        supplier_ = supplier;
        title_->setTitle(supplier->name);
        rows_->resize(open.size());
        for (size_t i = 0; i < open.size(); ++i) rows_->at(i)->set(open[i]);
    }

  private:
    std::shared_ptr<const Party> supplier_;
    SectionTitle* title_;
    std::unique_ptr<RowPool<OpenInvoiceRow>> rows_;
};

SupplierOpenInvoicesScreen::SupplierOpenInvoicesScreen(AppContext& ctx, QWidget* parent)
    : QWidget(parent), ctx_(ctx) {
    QVBoxLayout* lay =
        makePageFrame(this, "supplierOpenInvoicesScreen", QStringLiteral("المتبقي من الفواتير الآجل"),
                      {.margins = {14, 14, 14, 14}})
            .column;
    empty_ = new EmptyState(Icon::Check, QStringLiteral("لا توجد فواتير شراء آجلة مفتوحة"), this);
    empty_->setObjectName(QStringLiteral("empty"));
    lay->addWidget(empty_);
    list_ = new QWidget(this);
    auto* col = new QVBoxLayout(list_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    QVBoxLayout* cardLay = nullptr;
    auto* card = makeCard(list_, &cardLay);
    cardLay->addWidget(new QLabel(QStringLiteral("إجمالي المتبقي من الفواتير"), card));
    total_ = kitLabel(card, "total", appFont(22, QFont::Black), colors::error);
    cardLay->addWidget(total_);
    col->addWidget(card);
    QLabel* note = kitLabel(list_, "note", appFont(12), colors::grey);
    // The sections list their invoices oldest first, the same order this note gives for payments.
    note->setText(QStringLiteral("السداد بيتوزّع تلقائياً على الأقدم (FIFO)"));
    col->addWidget(note);
    auto* sections = new QVBoxLayout();
    sections->setSpacing(4);
    col->addLayout(sections);
    lay->addWidget(list_);
    lay->addStretch(1);
    sections_ = std::make_unique<RowPool<OpenInvoicesSection>>(
        sections, [this] { return new OpenInvoicesSection(this, ctx_); });
    followStore(this, ctx_.store, showsSupplierAccounts, [this] { refresh(); });
    refresh();
}

// Collects the suppliers with open invoices before touching any widget, because the visibility,
// the total and the number of sections all depend on the complete result.
void SupplierOpenInvoicesScreen::refresh() {
    std::vector<std::pair<std::shared_ptr<const Party>, std::vector<std::shared_ptr<const Invoice>>>> shown;
    double total = 0;
    for (const auto& s : ctx_.store.suppliers) {
        auto open = openInvoicesOf(ctx_.store, *s);
        if (open.empty()) continue;
        // Adds up just the invoices that are listed, so the total matches the rows: 100 and 50 for
        // one supplier and 30 for another give 180. It has to run before the list is moved away
        // below.
        for (const auto& inv : open) total += invoiceRemaining(*inv);
        shown.emplace_back(s, std::move(open));
    }
    empty_->setVisible(shown.empty());
    list_->setVisible(!shown.empty());
    total_->setText(rtlText(money(total)));
    sections_->resize(shown.size());
    // Sections follow the order of the store's supplier list, not the size of the debt.
    for (size_t i = 0; i < shown.size(); ++i) sections_->at(i)->set(shown[i].first, shown[i].second);
}

}  // namespace zv
