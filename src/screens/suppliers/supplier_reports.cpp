/*
 * Shows supplier balances in three live views: what is still owed, both sides of the accounts, and
 * an audit of stored against computed balances. A positive balance is money owed to the supplier,
 * a negative one an advance paid to it. The two reports take their suppliers from
 * suppliersWhere(), while the audit walks the store's full list. Each screen builds its fixed
 * widgets and a pool of rows once, follows the store, and lets refresh() resize the pool and
 * refill the rows through set(). The views only read; SupplierAuditScreen::fix() is the one place
 * that writes to the store.
 */
#include "screens/suppliers/supplier_reports.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "data/app_store.h"
#include "screens/parties/parties_screen.h"
#include "ui/bidi.h"
#include "ui/card_list.h"
#include "ui/dialogs.h"
#include "ui/format.h"
#include "ui/messaging.h"
#include "ui/page_frame.h"
#include "ui/store_follow.h"
#include "ui/tap_frame.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

namespace {

// The suppliers whose balance passes the test, in the order given.
std::vector<std::shared_ptr<const Party>> suppliersWhere(const AppStore& store, bool owed) {
    std::vector<std::shared_ptr<const Party>> out;
    // Negating the balance lets one test serve both sides: an advance of -250 is tested as 250. A
    // balance that fails the test for the asked side is left out.
    for (const auto& s : store.suppliers)
        if (owed ? aboveCent(s->balance) : aboveCent(-s->balance)) out.push_back(s);
    // Largest amount first: owed balances falling, advances (negative) rising.
    std::stable_sort(out.begin(), out.end(), [owed](const auto& a, const auto& b) {
        // Owed balances 120 and 900 come out as 900, 120; advances -50 and -300 as -300, -50. The
        // stable sort keeps equal balances in the store's order.
        return owed ? a->balance > b->balance : a->balance < b->balance;
    });
    return out;
}
}  // namespace

// ---- SupplierRemainingReport ----

// Name, open invoices and balance in the report's three columns.
class RemainingRow final : public QWidget {
  public:
    // `head`: the bold row of column names.
    RemainingRow(QWidget* parent, bool head) : QWidget(parent) {
        // The head and the data rows share this class but carry different object names, so they
        // can be found and styled apart.
        setObjectName(head ? QStringLiteral("head") : QStringLiteral("remainingRow"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 4, 0, 4);
        const QFont font = appFont(14, head ? QFont::Bold : QFont::Normal);
        name_ = kitLabel(this, "name", font);
        count_ = kitLabel(this, "count", font);
        count_->setAlignment(Qt::AlignCenter);
        balance_ = kitLabel(this, "balance", appFont(14, QFont::Bold), head ? QColor() : colors::error);
        balance_->setAlignment(Qt::AlignVCenter | Qt::AlignTrailing);
        // Every row has a layout of its own, so the columns line up under the head only because
        // all use the same 5:2:3 stretch: of 300 free pixels, roughly 150, 60 and 90.
        row->addWidget(name_, 5);
        row->addWidget(count_, 2);
        row->addWidget(balance_, 3);
    }
    void set(const QString& name, const QString& count, const QString& balance) {
        name_->setText(rtlText(name));
        count_->setText(count);
        balance_->setText(rtlText(balance));
    }

  private:
    QLabel* name_;
    QLabel* count_;
    QLabel* balance_;
};

SupplierRemainingReport::SupplierRemainingReport(AppContext& ctx, QWidget* parent)
    : QWidget(parent), ctx_(ctx) {
    const PageFrame page =
        makePageFrame(this, "supplierRemainingReport", QStringLiteral("المتبقي للموردين - تقرير"),
                      {.margins = {14, 14, 14, 14}});
    share_ = page.bar->addAction(Icon::Share, QStringLiteral("مشاركة"));
    share_->setObjectName(QStringLiteral("share"));
    // The text is built at the moment of the click, so it carries the store's figures of that
    // moment and not those of the last redraw.
    connect(share_, &QToolButton::clicked, this,
            [this] { openWhatsApp(this, ctx_.urls, QString(), shareText()); });
    QVBoxLayout* lay = page.column;
    // The empty state and the card both stay in the layout; refresh() shows exactly one of them.
    empty_ = new EmptyState(Icon::Check, QStringLiteral("لا توجد مبالغ متبقية للموردين"), this);
    empty_->setObjectName(QStringLiteral("empty"));
    lay->addWidget(empty_);

    QVBoxLayout* col = nullptr;
    card_ = makeCard(this, &col);
    card_->setObjectName(QStringLiteral("report"));
    auto* head = new RemainingRow(card_, true);
    head->set(QStringLiteral("المورد"), QStringLiteral("فواتير"), QStringLiteral("المتبقي"));
    col->addWidget(head);
    col->addWidget(makeDivider(card_));
    // The rows get a layout of their own so that the pool can grow and shrink between the two
    // dividers without disturbing the head or the total.
    auto* rows = new QVBoxLayout();
    rows->setSpacing(0);
    col->addLayout(rows);
    col->addWidget(makeDivider(card_));
    total_ = new RowKV(QStringLiteral("الإجمالي"), QString(), true, colors::error, card_);
    total_->setObjectName(QStringLiteral("total"));
    col->addWidget(total_);
    lay->addWidget(card_);
    lay->addStretch(1);
    // The pool must exist before the first refresh(), which resizes it at once.
    rows_ = std::make_unique<RowPool<RemainingRow>>(rows, [this] { return new RemainingRow(card_, false); });

    followStore(this, ctx_.store, showsSupplierAccounts, [this] { refresh(); });
    refresh();
}

// Worked out anew on each call. Both refresh() and shareText() use it, so the screen and the
// shared message follow the same choice and order of suppliers.
std::vector<SupplierRemainingReport::Row> SupplierRemainingReport::rows() const {
    std::vector<Row> out;
    for (const auto& s : suppliersWhere(ctx_.store, true))
        out.push_back({s, qsizetype(openInvoicesOf(ctx_.store, *s).size())});
    return out;
}

void SupplierRemainingReport::refresh() {
    const auto list = rows();
    // Adds up the listed suppliers only, so advances do not reduce it: balances of 500, 200 and
    // -300 give 700, not 400.
    double total = 0;
    // The pool is brought to the list's length first, so that at(i) has a row for each index and
    // leftover rows of a longer list do not remain in use.
    rows_->resize(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        total += list[i].supplier->balance;
        rows_->at(i)->set(list[i].supplier->name, QString::number(list[i].openInvoices),
                          money(list[i].supplier->balance));
    }
    total_->setValue(money(total));
    // With nobody owed there is nothing to share, so the button goes away together with the card.
    share_->setVisible(!list.empty());
    empty_->setVisible(list.empty());
    card_->setVisible(!list.empty());
}

QString SupplierRemainingReport::shareText() const {
    const AppStore& store = ctx_.store;
    // The asterisks around the store name and the total line are WhatsApp's marks for bold text.
    QString t = u'*' + store.settings.storeName + QStringLiteral("*\n");
    // The day comes from the store's clock rather than from the system directly, so the message
    // agrees with the store's own idea of today.
    t += QStringLiteral("المبالغ المتبقية للموردين — ") + fmtDay(store.clock().now()) + u'\n';
    // Summed again here instead of read from total_, which keeps the message independent of what
    // the widgets show.
    double total = 0;
    for (const Row& r : rows()) {
        total += r.supplier->balance;
        t += QStringLiteral("• ") + r.supplier->name + QStringLiteral(": ") + money(r.supplier->balance) +
             QStringLiteral(" (") + QString::number(r.openInvoices) + QStringLiteral(" فاتورة مفتوحة)\n");
    }
    t += QStringLiteral("*الإجمالي: ") + money(total) + QStringLiteral("*\n");
    return t;
}

// ---- SupplierBalancesReport ----

// A supplier's name and its amount; a tap opens its account.
class BalanceRow final : public TapFrame {
  public:
    BalanceRow(QWidget* parent, AppContext& ctx, const QColor& color) : TapFrame(parent) {
        setObjectName(QStringLiteral("balanceRow"));
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 6, 0, 6);
        name_ = kitLabel(this, "name", appFont(14));
        amount_ = kitLabel(this, "amount", appFont(14, QFont::Bold), color);
        row->addWidget(name_, 1);
        row->addWidget(amount_);
        // The supplier is looked up at the tap, since a pooled row can be given another one later;
        // before the first set() it is null and a tap does nothing. The context is held by
        // reference and must outlive the row.
        onTap = [this, &ctx] {
            if (supplier_) pushScreen(this, new PartyDetailScreen(ctx, supplier_));
        };
    }
    void set(const std::shared_ptr<const Party>& supplier) {
        // Kept together with the texts, so a tap opens the account whose name is on the row.
        supplier_ = supplier;
        name_->setText(rtlText(supplier->name));
        amount_->setText(rtlText(sidedAmount(supplier->balance)));
    }

  private:
    std::shared_ptr<const Party> supplier_;
    QLabel* name_;
    QLabel* amount_;
};

// A titled card of suppliers on one side, with their total.
class BalancesSection final : public QFrame {
  public:
    BalancesSection(QWidget* parent, AppContext& ctx, const QString& title, const QColor& color)
        : QFrame(parent) {
        setProperty("card", true);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(14, 12, 14, 12);
        col->setSpacing(2);
        QLabel* heading = kitLabel(this, "title", appFont(15, QFont::Black), color);
        heading->setText(title);
        col->addWidget(heading);
        // Takes the place of the divider and the total while the section has no suppliers.
        none_ = kitLabel(this, "none", appFont(14), colors::grey);
        none_->setText(QStringLiteral("لا يوجد"));
        col->addWidget(none_);
        auto* rows = new QVBoxLayout();
        rows->setSpacing(0);
        col->addLayout(rows);
        divider_ = makeDivider(this);
        col->addWidget(divider_);
        total_ = new RowKV(QStringLiteral("الإجمالي"), QString(), true, color, this);
        total_->setObjectName(QStringLiteral("total"));
        col->addWidget(total_);
        // The factory runs later, from set(), when the constructor's arguments are gone. The
        // colour is therefore captured by value, while the context is a reference to an object
        // that must outlive the section.
        rows_ = std::make_unique<RowPool<BalanceRow>>(
            rows, [this, &ctx, color] { return new BalanceRow(this, ctx, color); });
    }
    void set(const std::vector<std::shared_ptr<const Party>>& suppliers) {
        double total = 0;
        rows_->resize(suppliers.size());
        for (size_t i = 0; i < suppliers.size(); ++i) {
            rows_->at(i)->set(suppliers[i]);
            // The section is not told which side it shows, so it adds sizes without sign: advances
            // of -300 and -50 total 350.
            total += std::fabs(suppliers[i]->balance);
        }
        total_->setValue(money(total));
        // The heading stays in either case, so an empty side is still named on the page.
        none_->setVisible(suppliers.empty());
        divider_->setVisible(!suppliers.empty());
        total_->setVisible(!suppliers.empty());
    }

  private:
    QLabel* none_;
    QWidget* divider_;
    RowKV* total_;
    std::unique_ptr<RowPool<BalanceRow>> rows_;
};

SupplierBalancesReport::SupplierBalancesReport(AppContext& ctx, QWidget* parent)
    : QWidget(parent), ctx_(ctx) {
    QVBoxLayout* lay = makePageFrame(this, "supplierBalancesReport", QStringLiteral("الموردين عندهم أرصدة"),
                                     {.margins = {14, 14, 14, 14}})
                           .column;
    // Both sides are the same widget with another title and colour; what tells them apart is the
    // list that refresh() passes in.
    owed_ = new BalancesSection(this, ctx_, QStringLiteral("مستحق لهم عندنا"), colors::error);
    owed_->setObjectName(QStringLiteral("owed"));
    advances_ = new BalancesSection(this, ctx_, QStringLiteral("سلف مدفوعة لهم مقدماً"), colors::green);
    advances_->setObjectName(QStringLiteral("advances"));
    lay->addWidget(owed_);
    lay->addWidget(advances_);
    lay->addStretch(1);
    followStore(this, ctx_.store, showsSupplierAccounts, [this] { refresh(); });
    refresh();
}

void SupplierBalancesReport::refresh() {
    // The flag picks the side, true for owed and false for advances, and must match the section
    // being filled.
    owed_->set(suppliersWhere(ctx_.store, true));
    advances_->set(suppliersWhere(ctx_.store, false));
}

// ---- SupplierAuditScreen ----

// A supplier's stored and computed balance, with the correction when they differ.
class AuditRow final : public QFrame {
  public:
    // Takes the screen itself rather than a plain parent, because the button calls its fix().
    AuditRow(SupplierAuditScreen* screen) : QFrame(screen) {
        setProperty("card", true);
        setObjectName(QStringLiteral("auditRow"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 14, 10);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        name_ = kitLabel(this, "name", appFont(14, QFont::Bold));
        detail_ = kitLabel(this, "detail", appFont(12), colors::grey);
        texts->addWidget(name_);
        texts->addWidget(detail_);
        row->addLayout(texts, 1);
        fix_ = new QPushButton(QStringLiteral("تصحيح"), this);
        fix_->setObjectName(QStringLiteral("fix"));
        fix_->setProperty("variant", QStringLiteral("text"));
        row->addWidget(fix_);
        check_ = new QLabel(this);
        check_->setObjectName(QStringLiteral("matched"));
        check_->setPixmap(iconPixmap(Icon::Check, colors::green, 22));
        row->addWidget(check_);
        // The pointer is read at the click and passed by value, so refilling this row while the
        // question is open does not change which supplier is corrected. The returned task is not
        // awaited here.
        connect(fix_, &QPushButton::clicked, this, [this, screen] { screen->fix(supplier_); });
    }
    void set(const std::shared_ptr<const Party>& supplier, double computed, bool matched, bool manager) {
        supplier_ = supplier;
        name_->setText(rtlText(supplier->name));
        detail_->setText(rtlText(QStringLiteral("المسجّل ") + money(supplier->balance) +
                                 QStringLiteral(" — المحسوب ") + money(computed)));
        // Only a manager may correct a stored balance.
        fix_->setVisible(!matched && manager);
        // A mismatched row seen by someone who is not a manager shows neither button nor tick,
        // only the two differing amounts.
        check_->setVisible(matched);
    }

  private:
    std::shared_ptr<const Party> supplier_;
    QLabel* name_;
    QLabel* detail_;
    QPushButton* fix_;
    QLabel* check_;
};

SupplierAuditScreen::SupplierAuditScreen(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    QVBoxLayout* lay = makePageFrame(this, "supplierAuditScreen", QStringLiteral("فحص أرصدة الموردين"),
                                     {.margins = {14, 14, 14, 14}})
                           .column;
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("header"));
    header->setAttribute(Qt::WA_StyledBackground);
    // The frame is kept because refresh() recolours it with the outcome of the check.
    header_ = header;
    auto* hrow = new QHBoxLayout(header);
    hrow->setContentsMargins(16, 14, 16, 14);
    hrow->setSpacing(12);
    headerIcon_ = new QLabel(header);
    hrow->addWidget(headerIcon_);
    auto* htexts = new QVBoxLayout();
    headerText_ = kitLabel(header, "status", appFont(15, QFont::Bold));
    checked_ = kitLabel(header, "checked", appFont(12), colors::grey);
    htexts->addWidget(headerText_);
    htexts->addWidget(checked_);
    hrow->addLayout(htexts, 1);
    lay->addWidget(header);
    QLabel* note = kitLabel(this, "note", appFont(12), colors::grey);
    note->setText(QStringLiteral("الرصيد الصحيح = الرصيد الافتتاحي + آجل فواتير الشراء − السداد"));
    note->setWordWrap(true);
    lay->addWidget(note);
    auto* rows = new QVBoxLayout();
    rows->setSpacing(8);
    lay->addLayout(rows);
    lay->addStretch(1);
    // Rows are made on demand, one for each supplier, and reused by later refreshes; this has to
    // come before the first refresh().
    rows_ = std::make_unique<RowPool<AuditRow>>(rows, [this] { return new AuditRow(this); });
    // The correction is the manager's only.
    followStore(
        this, ctx_.store,
        [](const StoreChange& c) { return showsSupplierAccounts(c) || c.touches<Cashier>(); },
        [this] { refresh(); });
    refresh();
}

// Lists every supplier in the store's order, matched ones included, and counts the mismatches on
// the way for the header.
void SupplierAuditScreen::refresh() {
    const AppStore& store = ctx_.store;
    const auto& suppliers = store.suppliers;
    qsizetype mismatched = 0;
    rows_->resize(suppliers.size());
    for (size_t i = 0; i < suppliers.size(); ++i) {
        // The store decides whether the two balances agree, not a comparison of the amounts shown.
        // fix() asks the same question, so the row and the correction follow one rule.
        const bool matched = store.isBalanceMatched(*suppliers[i]);
        if (!matched) ++mismatched;
        rows_->at(i)->set(suppliers[i], store.computedBalance(*suppliers[i]), matched, store.isAdmin());
    }
    // A single mismatch turns the whole header to the warning look. With no suppliers the count is
    // 0, so the header reads as matched and the line below it says 0 checked.
    const bool bad = mismatched > 0;
    // The selector relies on the object name given in the constructor; under another name the
    // background would no longer apply. Naming the frame also keeps the style off the labels
    // inside it.
    header_->setStyleSheet(QStringLiteral("QFrame#header { background: %1; border-radius: 16px; }")
                               .arg((bad ? colors::errorTint : colors::okTint).name()));
    headerIcon_->setPixmap(
        iconPixmap(bad ? Icon::Warning : Icon::Shield, bad ? colors::error : colors::green, 30));
    headerText_->setText(bad ? QStringLiteral("عدد الحسابات غير المتطابقة: ") + QString::number(mismatched)
                             : QStringLiteral("كل الأرصدة مطابقة"));
    checked_->setText(QStringLiteral("تم فحص ") + QString::number(suppliers.size()) +
                      QStringLiteral(" مورد"));
}

// Asks before it writes, and takes the supplier by value so that it stays alive while the question
// is open.
QCoro::Task<> SupplierAuditScreen::fix(std::shared_ptr<const Party> supplier) {
    QPointer<SupplierAuditScreen> self(this);
    // Tested here as well as in the row, because hiding the button does not stop a direct call or
    // a click made before the row was redrawn.
    if (!supplier || !ctx_.store.isAdmin()) co_return;
    // This amount serves the question only. fixBalance() is given just the supplier, so the figure
    // shown is not what is passed on to be stored.
    const double computed = ctx_.store.computedBalance(*supplier);
    const QString title = QStringLiteral("تصحيح رصيد ") + supplier->name;
    const QString question =
        rtlText(QStringLiteral("الرصيد المسجّل ") + money(supplier->balance) + QStringLiteral(" والمحسوب ") +
                money(computed) + QStringLiteral(". هل تريد تعديل الرصيد إلى المحسوب؟"));
    // Other work can run while the dialog is open: the screen may close, the user may change, or
    // the balance may be settled elsewhere.
    const bool yes = co_await confirm(this, title, question);
    // The answer counts only while a manager is still signed in and the balance still differs.
    if (!self || !yes || !ctx_.store.isAdmin() || ctx_.store.isBalanceMatched(*supplier)) co_return;
    // No widget is updated here; the rows and the header are redrawn through the store
    // subscription set up in the constructor.
    ctx_.store.fixBalance(*supplier);
}

}  // namespace zv
