/*
 * Shows one repair ticket on a page whose widgets are built once by the constructor with blank
 * values; refresh() then fills them from the shared ticket and the store. Actions that open a
 * dialog are coroutines: they wait for the answer, check that the screen still exists, and hand
 * the change to the store. The screen follows the store, so a relevant change leads back to
 * refresh(), which also rebuilds the part rows and the history. Editing controls are shown just
 * while the ticket is open. The customer message is put together separately from the ticket's
 * current figures.
 */
#include "screens/devices/repair_detail_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/app_store.h"
#include "print/print_actions.h"
#include "screens/common/page_kit.h"
#include "screens/devices/repairs_screen.h"
#include "screens/stock/product_picker_sheet.h"
#include "ui/bidi.h"
#include "ui/card_list.h"
#include "ui/dialogs.h"
#include "ui/flow_layout.h"
#include "ui/format.h"
#include "ui/messaging.h"
#include "ui/page_frame.h"
#include "ui/store_follow.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

using namespace kit;

namespace {

// Fixed text shown in place of the passcode; its length is the same for every ticket, so it tells
// nothing about the length of the real one.
const QString kHidden = QStringLiteral("••••••");

// The object name is what style sheets and findChild go by; the tip is the button's only wording,
// as it shows just an icon.
QToolButton* smallButton(QWidget* parent, const char* name, Icon icon, const QString& tip) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(brandIcon(icon, 18));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

// A key-value row with an optional button after the value.
RowKV* addRow(QVBoxLayout* col, QWidget* parent, const char* name, const QString& key, bool bold = false,
              QToolButton* button = nullptr, QWidget** holder = nullptr) {
    // The value starts empty because refresh() sets it. Without a button the row goes straight
    // into the column and is itself the holder.
    auto* row = new RowKV(key, QString(), bold, {}, parent);
    row->setObjectName(QLatin1String(name));
    if (!button) {
        col->addWidget(row);
        if (holder) *holder = row;
        return row;
    }
    // With a button, row and button share a box named after the row, so "r_passcode" gives
    // "r_passcodeBox". Adding the button to the box's layout also moves it under that box.
    auto* box = new QWidget(parent);
    box->setObjectName(QLatin1String(name) + QStringLiteral("Box"));
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(row, 1);
    h->addWidget(button);
    col->addWidget(box);
    // The holder is the outermost widget of the row. A caller that wants to hide the whole line
    // must hide this one, since hiding the returned RowKV would leave the button standing alone.
    if (holder) *holder = box;
    return row;
}

}  // namespace

// Builds the text by appending lines, each closed by a newline, the footer included. The money
// part depends on the status: before the repair is ready it can give only the estimate, afterwards
// it gives the actual account.
QString repairStatusText(const AppSettings& settings, const RepairTicket& t) {
    QString s;
    auto line = [&s](const QString& l) { s += l + u'\n'; };
    // WhatsApp shows text between asterisks in bold, so the store name stands out as a heading.
    line(u'*' + settings.storeName + QStringLiteral("* — صيانة"));
    line(QStringLiteral("تذكرة: ") + t.code());
    line(QStringLiteral("الجهاز: ") + t.deviceName);
    line(QString());
    line(RepairStatus::customerText(t.status));
    // Ready and delivered count as done, since the final bill is told from then on. An estimate of
    // 0 is left out rather than quoted as a free repair.
    const bool done = t.status == RepairStatus::ready || t.status == RepairStatus::delivered;
    if (!done && t.estimate > 0) line(QStringLiteral("التكلفة المبدئية: ") + money(t.estimate));
    // The deposit and what is left of the bill share one line, which is skipped when nothing was
    // paid ahead; a warranty of 0 days is skipped too.
    if (done) {
        line(QStringLiteral("الحساب: ") + money(t.total()));
        if (t.deposit > 0)
            line(QStringLiteral("المقدم: ") + money(t.deposit) + QStringLiteral(" — الباقي: ") +
                 money(t.remaining()));
        if (t.warrantyDays > 0) line(QStringLiteral("ضمان الصيانة: %1 يوم").arg(t.warrantyDays));
    }
    line(settings.footer);
    return s;
}

// Creates every widget before following the store, because refresh() uses nearly all of them
// without a null check. Widgets get object names, and refresh() itself relies on those of the
// status chips.
RepairDetailScreen::RepairDetailScreen(AppContext& ctx, std::shared_ptr<const RepairTicket> ticket,
                                       QWidget* parent)
    : QWidget(parent), ctx_(ctx), ticket_(std::move(ticket)) {
    const PageFrame page = makePageFrame(this, "repairDetailScreen", QString());
    bar_ = page.bar;
    QWidget* body = page.body;
    QVBoxLayout* col = page.column;
    auto* labelAction = bar_->addAction(Icon::Scanner, QStringLiteral("ملصق QR"));
    labelAction->setObjectName(QStringLiteral("printLabel"));
    // The flag picks the printout: true for the label, false for the receipt.
    connect(labelAction, &QToolButton::clicked, this, [this] { print(true); });
    auto* receiptAction = bar_->addAction(Icon::Print, QStringLiteral("إيصال الاستلام"));
    receiptAction->setObjectName(QStringLiteral("printReceipt"));
    connect(receiptAction, &QToolButton::clicked, this, [this] { print(false); });

    // Header: who and what at the start, the code's QR at the end.
    QVBoxLayout* hc = nullptr;
    col->addWidget(namedCard(body, &hc, "header"));
    auto* hrow = new QHBoxLayout();
    hc->addLayout(hrow);
    auto* who = new QVBoxLayout();
    hrow->addLayout(who, 1);
    device_ = new QLabel(body);
    device_->setObjectName(QStringLiteral("device"));
    device_->setFont(appFont(20, QFont::ExtraBold));
    device_->setWordWrap(true);
    who->addWidget(device_);
    customer_ = new QLabel(body);
    customer_->setObjectName(QStringLiteral("customer"));
    who->addWidget(customer_);
    phone_ = new QLabel(body);
    phone_->setObjectName(QStringLiteral("phone"));
    setTone(phone_, "grey");
    who->addWidget(phone_);
    auto* pills = new QHBoxLayout();
    status_ = new Pill(QString(), colors::ink, body);
    status_->setObjectName(QStringLiteral("status"));
    warranty_ = new Pill(QString(), colors::green, body);
    warranty_->setObjectName(QStringLiteral("warrantyPill"));
    pills->addWidget(status_);
    pills->addWidget(warranty_);
    pills->addStretch(1);
    who->addLayout(pills);
    auto* qrCol = new QVBoxLayout();
    qr_ = new QrView(QString(), 96, body);
    qr_->setObjectName(QStringLiteral("qr"));
    qrCol->addWidget(qr_, 0, Qt::AlignHCenter);
    code_ = new QLabel(body);
    code_->setObjectName(QStringLiteral("code"));
    code_->setAlignment(Qt::AlignCenter);
    code_->setFont(appFont(13, QFont::Bold));
    qrCol->addWidget(code_);
    hrow->addLayout(qrCol);

    // Status chips: one per open status, the earlier ones ticked.
    chips_ = new QWidget(body);
    chips_->setObjectName(QStringLiteral("statusChips"));
    auto* chipRow = new FlowLayout(chips_);
    for (const QString& s : RepairStatus::all()) {
        // Closed statuses get no chip: delivery and cancellation have their own buttons below,
        // which ask before they act.
        if (!RepairStatus::isOpen(s)) continue;
        auto* chip = new QPushButton(chips_);
        chip->setObjectName(QStringLiteral("chip_") + s);
        chip->setCheckable(true);
        chip->setAutoDefault(false);
        chip->setProperty("variant", QStringLiteral("outlined"));
        // The status is captured by value, so each chip keeps its own copy after the loop ends.
        connect(chip, &QPushButton::clicked, this, [this, s] {
            ctx_.store.setRepairStatus(*ticket_, s);
            refresh();  // keeps the chip checked as the status says, also when nothing changed
        });
        chipRow->addWidget(chip);
    }
    col->addWidget(chips_);

    QVBoxLayout* dc = nullptr;
    col->addWidget(namedCard(body, &dc, "details"));
    issue_ = addRow(dc, body, "r_issue", QStringLiteral("العطل"));
    imei_ = addRow(dc, body, "r_imei", QStringLiteral("IMEI"));
    accessories_ = addRow(dc, body, "r_accessories", QStringLiteral("استلمنا معاه"));
    reveal_ = smallButton(body, "revealPasscode", Icon::Lock, QStringLiteral("إظهار"));
    // Whether the passcode is visible is state of this screen alone. It starts hidden each time
    // the ticket is opened, and toggling it changes nothing in the store.
    connect(reveal_, &QToolButton::clicked, this, [this] {
        passcodeShown_ = !passcodeShown_;
        refresh();
    });
    // passRow_ receives the box around value and button, so a ticket without a passcode hides both
    // together.
    passcode_ = addRow(dc, body, "r_passcode", QStringLiteral("باسورد الجهاز"), false, reveal_, &passRow_);
    intake_ = addRow(dc, body, "r_intake", QStringLiteral("الاستلام"));
    editTechnician_ = smallButton(body, "editTechnician", Icon::Edit, QStringLiteral("اسم الفني"));
    // The returned task is dropped on purpose: a QCoro task starts at once and goes on by itself
    // after the dialog answers. The other dialog buttons work the same way.
    connect(editTechnician_, &QToolButton::clicked, this, [this] { editTechnician(); });
    technician_ = addRow(dc, body, "r_technician", QStringLiteral("الفني"), false, editTechnician_);
    estimate_ = addRow(dc, body, "r_estimate", QStringLiteral("التكلفة المبدئية"));

    QVBoxLayout* pc = nullptr;
    col->addWidget(namedCard(body, &pc, "partsCard"));
    addPart_ = new QPushButton(brandIcon(Icon::Add), QStringLiteral("قطعة"), body);
    addPart_->setObjectName(QStringLiteral("addPart"));
    addPart_->setProperty("variant", QStringLiteral("text"));
    connect(addPart_, &QPushButton::clicked, this, [this] { addPart(); });
    pc->addWidget(new SectionTitle(QStringLiteral("قطع الغيار والمصنعية"), addPart_, body));
    auto* partsBox = new QWidget(body);
    partsBox->setObjectName(QStringLiteral("parts"));
    // Only the layout is kept; rebuildParts() reaches the box that owns the rows through
    // parentWidget().
    parts_ = new QVBoxLayout(partsBox);
    parts_->setContentsMargins(0, 0, 0, 0);
    pc->addWidget(partsBox);
    editLabor_ = smallButton(body, "editLabor", Icon::Edit, QStringLiteral("المصنعية"));
    connect(editLabor_, &QToolButton::clicked, this, [this] { editLabor(); });
    labor_ = addRow(pc, body, "r_labor", QStringLiteral("المصنعية"), false, editLabor_);
    pc->addWidget(makeDivider(body));
    total_ = addRow(pc, body, "r_total", QStringLiteral("الحساب"), true);
    deposit_ = addRow(pc, body, "r_deposit", QStringLiteral("المقدم"));
    deposit_->setColor(colors::green);
    rest_ = addRow(pc, body, "r_rest", QStringLiteral("الباقي عند التسليم"), true);
    profit_ = addRow(pc, body, "r_profit", QStringLiteral("ربح الصيانة"));
    profit_->setColor(colors::green);
    warrantyDays_ = addRow(pc, body, "r_warranty", QStringLiteral("ضمان الصيانة"));

    whatsApp_ = new QPushButton(makeIcon(Icon::Phone, Qt::white), QStringLiteral("ابعت الحالة واتساب"), body);
    whatsApp_->setObjectName(QStringLiteral("whatsApp"));
    // The widget's own style sheet sets the background, so the disabled look needs its own rule.
    // It applies when the ticket has no phone number.
    whatsApp_->setStyleSheet(QStringLiteral("QPushButton#whatsApp { background: %1; color: white; }"
                                            "QPushButton#whatsApp:disabled { background: %2; }")
                                 .arg(colors::green.name(), colors::lightGrey.name()));
    // The message is composed at the click, so it carries the status, amounts and store settings
    // of that moment.
    connect(whatsApp_, &QPushButton::clicked, this, [this] {
        openWhatsApp(this, ctx_.urls, ticket_->phone, repairStatusText(ctx_.store.settings, *ticket_));
    });
    col->addWidget(whatsApp_);
    deliver_ = new QPushButton(makeIcon(Icon::Check, Qt::white), QString(), body);
    deliver_->setObjectName(QStringLiteral("deliver"));
    connect(deliver_, &QPushButton::clicked, this, [this] { deliver(); });
    col->addWidget(deliver_);
    cancel_ = new QPushButton(QStringLiteral("إلغاء الصيانة (القطع ترجع المخزن والمقدم يرجع)"), body);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setProperty("variant", QStringLiteral("text"));
    cancel_->setStyleSheet(QStringLiteral("color: %1;").arg(colors::red.name()));
    connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
    col->addWidget(cancel_);

    col->addWidget(new SectionTitle(QStringLiteral("تاريخ التذكرة"), nullptr, body));
    auto* historyBox = new QWidget(body);
    historyBox->setObjectName(QStringLiteral("history"));
    history_ = new QVBoxLayout(historyBox);
    history_->setContentsMargins(0, 0, 0, 0);
    col->addWidget(historyBox);
    col->addStretch(1);

    // The ticket, and its profit where costs are shown.
    followStore(
        this, ctx_.store,
        [this](const StoreChange& c) {
            // One matching condition is enough to redraw. Settings and cashier changes count too,
            // because they can alter what the page may show although the ticket itself is
            // unchanged.
            return c.names(*ticket_) || c.listMoved<RepairTicket>() || c.settings() || c.touches<Cashier>();
        },
        [this] { refresh(); });
    // First fill of the blank widgets; it has to stay after the last of them is created.
    refresh();
}

// Writes the ticket's whole state to the widgets, so it can be called at any time and repeatedly.
// ticket_ is set once in the constructor and never replaced, so the page counts on the store
// updating that same object.
void RepairDetailScreen::refresh() {
    const RepairTicket& t = *ticket_;
    const AppStore& store = ctx_.store;
    const bool open = t.isOpen();
    bar_->setTitle(QStringLiteral("تذكرة ") + t.code());
    device_->setText(t.deviceName);
    customer_->setText(t.customerName);
    phone_->setText(t.phone);
    phone_->setVisible(!t.phone.isEmpty());
    status_->setText(RepairStatus::label(t.status));
    status_->setColor(repairColor(t.status));
    // Coverage is judged against the store's clock at each refresh. The end date is dereferenced
    // only when the ticket is under warranty.
    const bool warranty = t.underWarranty(store.clock().now());
    warranty_->setVisible(warranty);
    if (warranty) warranty_->setText(QStringLiteral("🛡️ ضمان لحد ") + fmtDay(*t.warrantyUntil()));
    // The QR carries a fixed prefix ahead of the code, while the label beneath it shows the bare
    // code. A change to the prefix changes what a scan yields.
    qr_->setText(QStringLiteral("ZARVELA:") + t.code());
    code_->setText(t.code());

    chips_->setVisible(open);
    const QStringList& order = RepairStatus::all();
    // Position of the ticket's status in the full list, or -1 if it is not there, in which case no
    // chip is ticked. With position 2, the chips at 0 and 1 get the tick and the one at 2 is
    // checked.
    const qsizetype current = order.indexOf(t.status);
    for (qsizetype i = 0; i < order.size(); ++i) {
        // Chips are looked up by the names given in the constructor. The loop runs over all
        // statuses to keep the positions right, and those without a chip are passed over.
        auto* chip = chips_->findChild<QPushButton*>(QStringLiteral("chip_") + order[i]);
        if (!chip) continue;
        const bool before = current >= 0 && i < current;
        chip->setText((before ? QStringLiteral("✓ ") : QString()) + RepairStatus::label(order[i]));
        chip->setChecked(order[i] == t.status);
    }

    issue_->setValue(t.issue);
    imei_->setValue(t.imei);
    imei_->setVisible(!t.imei.isEmpty());
    accessories_->setValue(t.accessories);
    accessories_->setVisible(!t.accessories.isEmpty());
    // Stored as given for the technician; shown only on request.
    passcode_->setValue(passcodeShown_ ? t.passcode : kHidden);
    reveal_->setToolTip(passcodeShown_ ? QStringLiteral("إخفاء") : QStringLiteral("إظهار"));
    // Hides the full line, reveal button included, when no passcode was given.
    passRow_->setVisible(!t.passcode.isEmpty());
    intake_->setValue(fmtDate(t.createdAt));
    technician_->setValue(t.technician.isEmpty() ? QStringLiteral("—") : t.technician);
    editTechnician_->setVisible(open);
    estimate_->setValue(money(t.estimate));
    estimate_->setVisible(t.estimate > 0);

    addPart_->setVisible(open);
    rebuildParts();
    labor_->setValue(money(t.labor));
    editLabor_->setVisible(open);
    total_->setValue(money(t.total()));
    deposit_->setValue(money(t.deposit));
    deposit_->setVisible(t.deposit > 0);
    rest_->setValue(money(t.remaining()));
    // Red while the customer still owes something; green at zero and also below it, when the
    // deposit exceeds the bill.
    rest_->setColor(t.remaining() > 0 ? colors::red : colors::green);
    rest_->setVisible(open);
    profit_->setValue(money(t.profit()));
    // Profit follows the cost setting and not the ticket's state, so it can stay visible after the
    // ticket is closed.
    profit_->setVisible(showsCosts(store));
    warrantyDays_->setValue(t.warrantyDays > 0 ? QStringLiteral("%1 يوم").arg(t.warrantyDays)
                                               : QStringLiteral("بدون"));

    // Without a number there is nobody to send the message to.
    whatsApp_->setEnabled(!t.phone.isEmpty());
    deliver_->setText(QStringLiteral("تسليم للعميل  •  ") + money(t.remaining()));
    deliver_->setVisible(open);
    cancel_->setVisible(open);
    rebuildHistory();
}

// Drops all rows and makes them anew, which gives every remove button the index its part has now.
// After a removal the later parts move up, so old indexes would point at the wrong part.
void RepairDetailScreen::rebuildParts() {
    clearLayout(parts_);
    const bool open = ticket_->isOpen();
    for (std::size_t i = 0; i < ticket_->parts.size(); ++i) {
        const RepairPart& part = ticket_->parts[i];
        auto* row = new QWidget(parts_->parentWidget());
        row->setObjectName(QStringLiteral("part"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 2, 0, 2);
        auto* name = new QLabel(rtlText(part.name + QStringLiteral(" × ") + qty(part.qty)), row);
        name->setObjectName(QStringLiteral("name"));
        h->addWidget(name, 1);
        // Line amount is quantity times the price agreed for this ticket: 2 pieces at 150 show
        // 300.
        auto* amount = new QLabel(money(part.qty * part.price), row);
        amount->setObjectName(QStringLiteral("amount"));
        h->addWidget(amount);
        if (open) {
            auto* remove = smallButton(row, "removePart", Icon::Close, QStringLiteral("شيل القطعة"));
            connect(remove, &QToolButton::clicked, this, [this, i] {
                // The index was taken when the row was built, so it is checked against the present
                // list before use.
                if (i < ticket_->parts.size()) {
                    // Works on a copy, because removing the part changes the very list a reference
                    // would point into.
                    const RepairPart part = ticket_->parts[i];
                    ctx_.store.removeRepairPart(*ticket_, part);
                }
            });
            h->addWidget(remove);
        }
        parts_->addWidget(row);
    }
}

void RepairDetailScreen::rebuildHistory() {
    const auto& h = ticket_->history;
    // The layout holds one card per entry, so equal counts mean it is up to date. This spares a
    // full rebuild at each refresh; an empty history also ends here.
    if (history_->count() == int(h.size())) return;  // the history only grows
    clearLayout(history_);
    // Walks from the last entry to the first, so the latest one appended stands at the top.
    for (auto it = h.rbegin(); it != h.rend(); ++it) {
        history_->addWidget(eventCard(history_->parentWidget(), it->text,
                                      fmtDate(it->date) + QStringLiteral(" • ") + it->by));
    }
}

// Does nothing unless both the print and the file service are present in the context.
void RepairDetailScreen::print(bool label) {
    if (ctx_.print && ctx_.files)
        printRepair(this, PrintEnv{ctx_.store, *ctx_.print, *ctx_.files}, ticket_, label);
}

// Title and label are locals of the coroutine, so they live in its frame and stay valid while the
// dialog is open. The other dialog actions do the same.
QCoro::Task<> RepairDetailScreen::editTechnician() {
    QPointer<RepairDetailScreen> self(this);
    const QString title = QStringLiteral("اسم الفني");
    const QString label = QStringLiteral("الفني");
    const auto name = co_await askText(this, title, label);
    // self must be tested first: if the screen was closed during the wait, ticket_ is gone with
    // it. A dismissed dialog or a blank name changes nothing, and the ticket may have been closed
    // meanwhile, so that is checked again.
    if (!self || !name || name->trimmed().isEmpty() || !ticket_->isOpen()) co_return;
    // The empty first value stands for labour, which this action does not edit; editLabor() passes
    // the two the other way round.
    ctx_.store.updateRepair(*ticket_, std::nullopt, name->trimmed());
}

QCoro::Task<> RepairDetailScreen::editLabor() {
    QPointer<RepairDetailScreen> self(this);
    const QString title = QStringLiteral("المصنعية");
    const QString label = QStringLiteral("المبلغ");
    // The present labour is offered as the starting amount. Zero is accepted as an answer, a
    // negative amount is dropped without a message.
    const std::optional<double> labor = ticket_->labor;
    const auto amount = co_await askAmount(this, title, labor, label);
    if (!self || !amount || *amount < 0 || !ticket_->isOpen()) co_return;
    ctx_.store.updateRepair(*ticket_, *amount, std::nullopt);
}

QCoro::Task<> RepairDetailScreen::addPart() {
    QPointer<RepairDetailScreen> self(this);
    // No product means the picker was left without a choice. Otherwise the rest, asking the price
    // and fitting the part, is left to addPartOf().
    auto product = co_await ProductPickerSheet::choose(this, ctx_.store);
    if (!self || !product) co_return;
    co_await addPartOf(std::move(product));
}

// Takes the pointer by value: the coroutine's own copy keeps the product alive until the price is
// answered, even if the caller lets go of it.
QCoro::Task<> RepairDetailScreen::addPartOf(std::shared_ptr<const Product> product) {
    QPointer<RepairDetailScreen> self(this);
    const QString title = QStringLiteral("سعر ") + product->name + QStringLiteral(" على العميل");
    const QString label = QStringLiteral("السعر");
    // The product's normal price is only a suggestion; the amount entered goes to this ticket and
    // the product is const here.
    const std::optional<double> initial = product->price;
    const auto price = co_await askAmount(this, title, initial, label);
    if (!self || !price) co_return;
    if (*price < 0) {
        toast(this, QStringLiteral("المبلغ غير صحيح"), true);
        co_return;
    }
    // A returned value is the store's reason for not fitting the part, shown to the user. With
    // none, the part was accepted.
    if (const auto refused = ctx_.store.addRepairPart(*ticket_, *product, *price))
        showRefusal(this, *refused);
}

QCoro::Task<> RepairDetailScreen::deliver() {
    QPointer<RepairDetailScreen> self(this);
    // The sign decides the wording: 300 is announced as money to collect, -50 as 50 to give back.
    // The amount is negated for the second case so the text shows no minus.
    const double rest = ticket_->remaining();
    const QString text = QStringLiteral("الحساب ") + money(ticket_->total()) + u'\n' +
                         (rest >= 0 ? QStringLiteral("هتحصّل من العميل ") + money(rest)
                                    : QStringLiteral("هترجّع للعميل ") + money(-rest));
    const QString title = QStringLiteral("تسليم الجهاز");
    const bool yes = co_await confirm(this, title, text);
    // Without a clear yes the ticket stays as it is.
    if (!self || !yes) co_return;
    ctx_.store.deliverRepair(*ticket_);
}

// The question for the reason doubles as the confirmation: dismissing it keeps the ticket open,
// while an answer, even an empty one, goes on to cancel.
QCoro::Task<> RepairDetailScreen::cancel() {
    QPointer<RepairDetailScreen> self(this);
    const QString title = QStringLiteral("سبب الإلغاء");
    const QString label = QStringLiteral("السبب");
    const auto reason = co_await askText(this, title, label);
    if (!self || !reason) co_return;
    ctx_.store.cancelRepair(*ticket_, *reason);
}

}  // namespace zv
