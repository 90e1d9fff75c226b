/*
 * Shows customers or suppliers as a searchable list, opens one party's account with its statement,
 * and saves new or edited parties. The list screen pushes the account or the form onto the
 * navigator, and the account pushes the form for editing. Screens hand no results back: the form
 * and the settlement write to the AppStore in the context, and followStore reruns the refresh of
 * the screens that watch it. A model is refilled before its row count is read, because that count
 * decides between the list and the empty notice.
 */
#include "screens/parties/parties_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "data/app_store.h"
#include "data/money.h"
#include "ui/bidi.h"
#include "ui/card_list.h"
#include "ui/dialogs.h"
#include "ui/form_keys.h"
#include "ui/format.h"
#include "ui/messaging.h"
#include "ui/navigator.h"
#include "ui/page_frame.h"
#include "ui/store_follow.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/top_bar.h"
#include "ui/views.h"

namespace zv {

namespace {

// Closes a screen through the navigator found for it. When there is none, nothing happens, so the
// caller needs no check of its own.
void popSelf(QWidget* w) {
    if (auto* nav = Navigator::of(w)) nav->popTo(w);
}

}  // namespace

// Suppliers carry the opposite sign: a customer at 50 and a supplier at -50 both owe the shop and
// get the red pill with 50, while a customer at -50 gets the blue one with 50. The word carries
// the direction, hence the absolute amount.
BalancePill balancePill(const Party& party) {
    const double b = party.balance;
    // Amounts below kMoneyEps count as settled, which absorbs the residue of double arithmetic.
    // Taking 1e-9 off the limit keeps a balance meant to equal kMoneyEps, but stored a hair below
    // it, on the owed side.
    if (b == 0 || std::fabs(b) < kMoneyEps - 1e-9) return {QStringLiteral("خالص"), colors::green};
    const bool owesShop = party.supplier ? b < 0 : b > 0;
    const QString word = owesShop ? QStringLiteral("عليه") : QStringLiteral("له");
    return {word + u' ' + money(std::fabs(b)), owesShop ? colors::error : colors::blue};
}

// Joined with + and not with arg(), so a percent sign in a party's or store's name stays plain
// text.
QString partyReminderText(const AppSettings& settings, const Party& party) {
    return QStringLiteral("السلام عليكم ") + party.name + u'\n' +
           QStringLiteral("نود تذكيركم بأن الرصيد المستحق لدى ") + settings.storeName + QStringLiteral(": ") +
           money(party.balance) + u'\n' + QStringLiteral("شكراً لتعاونكم.");
}

// ---- PartyListModel ----

PartyListModel::PartyListModel(AppStore& store, bool suppliers, QObject* parent)
    : RowListModel(parent), store_(store), suppliers_(suppliers) {
    // Filled at once, so the row count is already right when the screen first chooses between list
    // and empty notice.
    refresh();
}

// Answers the card roles for one party. The pill's text and colour both come from balancePill, so
// they cannot disagree; roles not handled here get an invalid QVariant.
QVariant PartyListModel::rowData(const std::shared_ptr<const Party>& party, int role) const {
    const Party& p = *party;
    switch (role) {
        case CardRole::Title:
        case Qt::AccessibleTextRole:
            return p.name;
        case CardRole::Subtitle:
            return p.phone.isEmpty() ? QStringLiteral("—") : p.phone;
        case CardRole::Pill:
            return balancePill(p).text;
        case CardRole::PillColor:
            return balancePill(p).color;
        case CardRole::Lead:
            return int(CardLead::Avatar);
        case CardRole::LeadText:
            return p.name;
        case CardRole::LeadColor:
            return colors::blue;
        default:
            return {};
    }
}

// A query of spaces alone becomes empty here and so shows the full list again.
void PartyListModel::setQuery(const QString& query) {
    query_ = query.trimmed();
    refresh();
}

void PartyListModel::refresh() {
    // Each run goes through the whole store list and keeps its order. An empty query lets every
    // party through; otherwise the text may stand anywhere in the name or phone, so 55 finds
    // 01557. QString::contains is case-sensitive by default.
    refillChanged([this](std::vector<std::shared_ptr<const Party>>& shown) {
        const auto& list = suppliers_ ? store_.suppliers : store_.customers;
        for (const auto& p : list)
            if (query_.isEmpty() || p->name.contains(query_) || p->phone.contains(query_)) shown.push_back(p);
    });
}

// ---- PartiesScreen ----

PartiesScreen::PartiesScreen(AppContext& ctx, bool suppliers, bool pushed, QWidget* parent)
    : QWidget(parent), ctx_(ctx), suppliers_(suppliers) {
    // The body is none because the list is placed straight into the screen's own column, where it
    // takes the free height.
    QVBoxLayout* col =
        makePageFrame(this, "partiesScreen",
                      suppliers ? QStringLiteral("الموردين") : QStringLiteral("العملاء"),
                      {.body = PageBody::none, .back = pushed ? TopBar::Back::pops : TopBar::Back::none})
            .screen;

    auto* header = new GradientCard(18, this);
    header->setObjectName(QStringLiteral("header"));
    header->setMinimumHeight(96);
    {
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(20, 14, 20, 14);
        auto* texts = new QVBoxLayout();
        auto* caption = new QLabel(suppliers ? QStringLiteral("إجمالي المستحق للموردين")
                                             : QStringLiteral("إجمالي المستحق على العملاء"),
                                   header);
        caption->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.85);"));
        total_ = new QLabel(header);
        total_->setObjectName(QStringLiteral("total"));
        total_->setStyleSheet(QStringLiteral("color: white; font-size: 24px; font-weight: 800;"));
        texts->addWidget(caption);
        texts->addWidget(total_);
        row->addLayout(texts, 1);
        auto* counts = new QVBoxLayout();
        count_ = new QLabel(header);
        count_->setObjectName(QStringLiteral("count"));
        count_->setAlignment(Qt::AlignCenter);
        count_->setStyleSheet(QStringLiteral("color: white; font-size: 22px; font-weight: 800;"));
        auto* kind = new QLabel(suppliers ? QStringLiteral("مورد") : QStringLiteral("عميل"), header);
        kind->setAlignment(Qt::AlignCenter);
        kind->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.85);"));
        counts->addWidget(count_);
        counts->addWidget(kind);
        row->addLayout(counts);
    }
    // The card sits in a plain box whose margins keep it off the screen edges, while the column
    // itself stays free of margins for the list.
    auto* headerBox = new QWidget(this);
    auto* headerLay = new QVBoxLayout(headerBox);
    headerLay->setContentsMargins(14, 12, 14, 4);
    headerLay->addWidget(header);
    col->addWidget(headerBox);

    auto* searchBox = new QWidget(this);
    auto* searchLay = new QVBoxLayout(searchBox);
    searchLay->setContentsMargins(14, 6, 14, 6);
    search_ = new QLineEdit(searchBox);
    search_->setObjectName(QStringLiteral("search"));
    search_->setPlaceholderText(QStringLiteral("ابحث بالاسم أو الهاتف"));
    search_->addAction(makeIcon(Icon::Search, colors::grey), QLineEdit::LeadingPosition);
    searchLay->addWidget(search_);
    col->addWidget(searchBox);

    // Must exist before the connections and the first refresh() below, as syncList() reads its row
    // count.
    model_ = new PartyListModel(ctx_.store, suppliers, this);
    // Each keystroke filters again. Only syncList() follows, since the totals in the header cover
    // all parties of the kind and not just the matches.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) {
        model_->setQuery(t);
        syncList();
    });
    list_ = makeCardList(this, model_, 74, QStringLiteral("list"));
    setCardListBackdrop(list_, colors::background);  // the page
    // The row is resolved when clicked, against the rows shown at that moment. The account screen
    // receives the shared pointer, so the party object stays alive while that screen holds it.
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
        if (auto* nav = Navigator::of(this)) nav->push(new PartyDetailScreen(ctx_, model_->partyAt(i.row())));
    });
    col->addWidget(list_, 1);
    // Shares the column with the list at the same stretch. syncList() shows just one of the two,
    // and that one fills the space.
    empty_ = new EmptyState(Icon::People, QStringLiteral("لا توجد نتائج"), this);
    empty_->setObjectName(QStringLiteral("empty"));
    col->addWidget(empty_, 1);

    auto* fab = new FloatingButton(Icon::Person,
                                   suppliers ? QStringLiteral("مورد جديد") : QStringLiteral("عميل جديد"),
                                   colors::orange, this);
    connect(fab, &QPushButton::clicked, this, [this] {
        if (auto* nav = Navigator::of(this)) nav->push(new PartyFormScreen(ctx_, suppliers_));
    });

    // The parties and their balances, which follow their invoices and payments.
    followStore(
        this, ctx_.store, [](const StoreChange& c) { return c.touches<Party, Invoice, CashMove>(); },
        [this] {
            // The model comes first: refresh() ends in syncList(), which would otherwise judge by
            // the old rows.
            model_->refresh();
            refresh();
        });
    refresh();
}

// Updates the header figures from the store and then the list's visibility. It does not refill the
// model, so after a store change the model has to be refreshed before this is called.
void PartiesScreen::refresh() {
    const AppStore& s = ctx_.store;
    total_->setText(money(suppliers_ ? s.suppliersDebt() : s.customersDebt()));
    count_->setText(QString::number((suppliers_ ? s.suppliers : s.customers).size()));
    syncList();
}

// Also runs after a search, so the empty notice stands both for no parties at all and for a query
// without matches.
void PartiesScreen::syncList() {
    const bool none = model_->rowCount() == 0;
    list_->setVisible(!none);
    empty_->setVisible(none);
}

// ---- PartyFormScreen ----

PartyFormScreen::PartyFormScreen(AppContext& ctx, bool supplier, std::shared_ptr<const Party> party,
                                 QWidget* parent)
    : QWidget(parent), ctx_(ctx), supplier_(supplier), party_(std::move(party)) {
    // Reads the member party_, because the parameter has been moved from. A null party_ means a
    // new party throughout the form.
    const QString title = party_     ? QStringLiteral("تعديل البيانات")
                          : supplier ? QStringLiteral("مورد جديد")
                                     : QStringLiteral("عميل جديد");
    QVBoxLayout* col = makePageFrame(this, "partyFormScreen", title, {.body = PageBody::none}).screen;
    auto* body = new QWidget(this);
    auto* form = new QVBoxLayout(body);
    form->setContentsMargins(16, 16, 16, 16);
    form->setSpacing(12);
    col->addWidget(body);
    // Takes up the height left over, so the fields stay together at the top.
    col->addStretch(1);

    // Builds one labelled field and appends it to the form, so the order of the calls is the order
    // on screen. The numeric flag only hints at the keyboard to offer; it does not validate what
    // is typed.
    auto field = [&](const char* name, const QString& label, Icon icon, bool numeric) {
        auto* f = new TextField(label, body);
        f->setObjectName(QLatin1String(name));
        f->setLeadingIcon(icon);
        if (numeric) f->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        form->addWidget(f);
        return f;
    };
    name_ = field("name", QStringLiteral("الاسم *"), Icon::Person, false);
    // Typing starts in the name whenever the form is shown.
    setFocusProxy(name_);
    phone_ = field("phone", QStringLiteral("رقم الهاتف / واتساب"), Icon::Phone, true);
    address_ = field("address", QStringLiteral("العنوان"), Icon::Location, false);
    // Suppliers have no credit limit field, so limit_ stays null for them and is tested before
    // each use.
    if (!supplier)
        limit_ = field("creditLimit", QStringLiteral("حد الائتمان (0 = بدون حد)"), Icon::Money, true);
    // An opening balance can be entered only while creating. When editing, opening_ stays null,
    // and save() must not touch it then.
    if (!party_) opening_ = field("opening", QStringLiteral("رصيد افتتاحي"), Icon::Wallet, true);
    if (party_) {
        name_->setText(party_->name);
        phone_->setText(party_->phone);
        address_->setText(party_->address);
        // Commas are removed, so a limit formatted as 1,500 goes into the field as 1500.
        if (limit_) limit_->setText(qty(party_->creditLimit).remove(u','));
    }
    auto* saveButton = new QPushButton(makeIcon(Icon::Check, Qt::white), QStringLiteral("حفظ"), body);
    saveButton->setObjectName(QStringLiteral("save"));
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    form->addWidget(saveButton);
    // Enter in any field saves, as the button does.
    for (auto* f : body->findChildren<TextField*>())
        connect(f, &QLineEdit::returnPressed, this, [this] { save(); });
    // Comes last, when the fields exist and already hold the party's stored values.
    askBeforeLeaving(this);
}

// Reached from the button and from Enter in a field. The name is the one required entry; once it
// is present, the party is stored, the form closed and the toast shown, in that order.
bool PartyFormScreen::save() {
    AppStore& store = ctx_.store;
    if (name_->text().trimmed().isEmpty()) {
        toast(this, QStringLiteral("الاسم مطلوب"), true);
        return false;
    }
    const bool isNew = !party_;
    // The form fills a copy: the store puts it in place in one step.
    Party party = isNew ? Party{} : *party_;
    // Id and kind are set just once, at creation. An edited party keeps both from the copy,
    // whatever kind the form was opened with.
    if (isNew) {
        party.id = store.newId();
        party.supplier = supplier_;
    }
    party.name = name_->text().trimmed();
    party.phone = phone_->text().trimmed();
    party.address = address_->text().trimmed();
    // Without the field the copied limit stays as it was, so saving a supplier does not reset it.
    if (limit_) party.creditLimit = parseNum(limit_->text());
    // The first argument is the party being replaced, null for a new one. The opening amount is
    // read only for a new party, the one case where opening_ exists; an edit passes 0.
    store.saveParty(party_, party, isNew ? parseNum(opening_->text()) : 0);
    // The toast lives on the window, so it outlasts the form.
    QWidget* window = this->window();
    popSelf(this);
    toast(window, QStringLiteral("تم الحفظ بنجاح"));
    return true;
}

// ---- LedgerModel ----

QVariant LedgerModel::rowData(const LedgerEntry& e, int role) const {
    // Colour and arrow are both derived from this one flag, so they always match: 200 gives red
    // and the up-right arrow, -200 green and the down-left one. Zero counts as an addition.
    const bool adds = e.amount >= 0;
    const QColor color = adds ? colors::error : colors::green;
    switch (role) {
        case CardRole::Title:
        case Qt::AccessibleTextRole:
            return e.title;
        case CardRole::Subtitle:
            // Two lines in one subtitle, the date above the detail.
            return fmtDate(e.date) + u'\n' + e.detail;
        case CardRole::Trailing:
            return money(e.amount);
        case CardRole::TrailingColor:
        case CardRole::LeadColor:
            return color;
        case CardRole::Lead:
            return int(CardLead::Icon);
        case CardRole::LeadIcon:
            return int(adds ? Icon::ArrowUpRight : Icon::ArrowDownLeft);
        default:
            return {};
    }
}

// ---- PartyDetailScreen ----

PartyDetailScreen::PartyDetailScreen(AppContext& ctx, std::shared_ptr<const Party> party, QWidget* parent)
    : QWidget(parent), ctx_(ctx), party_(std::move(party)) {
    const bool supplier = party_->supplier;
    // The title is left blank here because refresh() sets the name, which an edit may change.
    const PageFrame page = makePageFrame(this, "partyDetailScreen", QString(), {.body = PageBody::none});
    QVBoxLayout* col = page.screen;
    bar_ = page.bar;
    auto* edit = bar_->addAction(Icon::Edit, QStringLiteral("تعديل"));
    edit->setObjectName(QStringLiteral("edit"));
    connect(edit, &QToolButton::clicked, this, [this] {
        // Passing party_ puts the form in edit mode. It is read at the click, not when the button
        // is made.
        if (auto* nav = Navigator::of(this)) nav->push(new PartyFormScreen(ctx_, party_->supplier, party_));
    });

    auto* top = new QWidget(this);
    auto* topLay = new QVBoxLayout(top);
    topLay->setContentsMargins(14, 14, 14, 4);
    topLay->setSpacing(10);
    QVBoxLayout* cardLay = nullptr;
    auto* card = makeCard(top, &cardLay, 16);
    auto* caption = new QLabel(
        supplier ? QStringLiteral("الرصيد المستحق للمورد") : QStringLiteral("الرصيد المستحق على العميل"),
        card);
    setTone(caption, "grey");
    cardLay->addWidget(caption);
    balance_ = new QLabel(card);
    balance_->setObjectName(QStringLiteral("balance"));
    cardLay->addWidget(balance_);
    // Creates an empty grey line in the card. refresh() supplies the text and hides the lines that
    // have nothing to say.
    auto info = [&](const char* name) {
        auto* l = new QLabel(card);
        l->setObjectName(QLatin1String(name));
        setTone(l, "grey");
        cardLay->addWidget(l);
        return l;
    };
    phone_ = info("phone");
    address_ = info("address");
    limit_ = info("creditLimit");
    topLay->addWidget(card);

    auto* buttons = new QHBoxLayout();
    auto* settleButton = new QPushButton(makeIcon(Icon::Money, Qt::white),
                                         supplier ? QStringLiteral("سداد") : QStringLiteral("تحصيل"), top);
    settleButton->setObjectName(QStringLiteral("settle"));
    settleButton->setStyleSheet(
        QStringLiteral("QPushButton#settle { background: %1; color: white; }").arg(colors::green.name()));
    // The task returned by settle() is dropped on purpose of the click handler's form: a QCoro
    // task starts at once and runs on without an owner.
    connect(settleButton, &QPushButton::clicked, this, [this] { settle(); });
    remind_ = new QPushButton(brandIcon(Icon::Chat), QStringLiteral("تذكير واتساب"), top);
    remind_->setObjectName(QStringLiteral("remind"));
    remind_->setProperty("variant", QStringLiteral("outlined"));
    connect(remind_, &QPushButton::clicked, this, [this] { remind(); });
    buttons->addWidget(settleButton, 1);
    buttons->addWidget(remind_, 1);
    topLay->addLayout(buttons);
    topLay->addWidget(new SectionTitle(QStringLiteral("كشف الحساب"), nullptr, top));
    QVBoxLayout* noneLay = nullptr;
    auto* none = makeCard(top, &noneLay);
    none->setObjectName(QStringLiteral("noEntries"));
    noneLay->addWidget(new QLabel(QStringLiteral("لا توجد حركات بعد"), none));
    noEntries_ = none;
    topLay->addWidget(none);
    col->addWidget(top);

    ledger_ = new LedgerModel(this);
    list_ = makeCardList(this, ledger_, 86, QStringLiteral("statement"));
    col->addWidget(list_, 1);
    // With the statement hidden, this spacer takes the free height and keeps the card and buttons
    // at the top; beside the visible list, whose stretch is 1, it gets none.
    col->addStretch(0);

    // The party and its statement of invoices and payments.
    followStore(
        this, ctx_.store,
        [this](const StoreChange& c) {
            // The invoice and cash test names no party, so a change to another party's invoice
            // refreshes this screen too. That costs a rebuild but does not miss a payment.
            return c.names(*party_) || c.listMoved<Party>() || c.touches<Invoice, CashMove>();
        },
        [this] { refresh(); });
    refresh();
}

void PartyDetailScreen::refresh() {
    const Party& p = *party_;
    bar_->setTitle(p.name);
    balance_->setText(rtlText(money(p.balance)));
    // The sign alone picks the colour for both kinds: red above zero, green at zero or below.
    balance_->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: 800; color: %1;")
                                .arg((p.balance > 0 ? colors::error : colors::green).name()));
    phone_->setText(rtlText(QStringLiteral("الهاتف: ") + p.phone));
    phone_->setVisible(!p.phone.isEmpty());
    address_->setText(QStringLiteral("العنوان: ") + p.address);
    address_->setVisible(!p.address.isEmpty());
    limit_->setText(QStringLiteral("حد الائتمان: ") + money(p.creditLimit));
    // A limit of 0 means no limit, so the line appears only for a customer with a limit above
    // zero.
    limit_->setVisible(!p.supplier && p.creditLimit > 0);
    remind_->setEnabled(!p.phone.isEmpty());
    // The statement is fetched anew each time and must be in the model before the row count below
    // is read.
    ledger_->show(ctx_.store.ledger(p));
    const bool none = ledger_->rowCount() == 0;
    noEntries_->setVisible(none);
    list_->setVisible(!none);
}

// Asks for an amount, books it and confirms it. The screen can be destroyed while the dialog is
// open, so a QPointer watches it across the wait.
QCoro::Task<> PartyDetailScreen::settle() {
    QPointer<PartyDetailScreen> self(this);
    const bool supplier = party_->supplier;
    std::optional<double> start;
    // Only a positive balance is offered as the starting amount: 350 starts the dialog at 350,
    // while 0 or -20 leaves it without one.
    if (party_->balance > 0) start = party_->balance;
    const QString title = supplier ? QStringLiteral("سداد للمورد") : QStringLiteral("سند قبض من العميل");
    const QString label = QStringLiteral("المبلغ");
    const auto amount = co_await askAmount(this, title, start, label);
    // The pointer is tested first, before any member is used. A cancelled dialog ends here too,
    // and the negated comparison turns away zero, negative amounts and NaN alike.
    if (!self || !amount || !(*amount > 0)) co_return;
    ctx_.store.settle(*party_, *amount);
    // Tested again after the store call, ahead of the member call isVisible(). The payment is
    // already booked at this point; only the toast depends on the screen still being shown.
    if (self && isVisible())
        toast(this, QStringLiteral("تم تسجيل ") +
                        (supplier ? QStringLiteral("السداد") : QStringLiteral("التحصيل")) +
                        QStringLiteral(": ") + money(*amount));
}

// Repeats the phone check that disables the button, since this method is public and can be called
// without it. The text is composed from the balance at this moment.
QCoro::Task<> PartyDetailScreen::remind() {
    if (party_->phone.isEmpty()) co_return;
    const QString text = partyReminderText(ctx_.store.settings, *party_);
    co_await openWhatsApp(this, ctx_.urls, party_->phone, text);
}

}  // namespace zv
