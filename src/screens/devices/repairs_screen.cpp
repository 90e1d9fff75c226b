/*
 * Lists the repair tickets, narrowed by a status chip and a search text, and opens a ticket or the
 * intake page on top. A store change runs refresh(), which recounts the chips and then calls
 * refreshList(); typing or choosing a chip runs refreshList() alone, as the counts depend on
 * neither. The model only turns tickets into card texts and colours, while the choice of tickets
 * is made in filterRepairs().
 */
#include "screens/devices/repairs_screen.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/app_store.h"
#include "screens/common/page_kit.h"
#include "screens/devices/new_repair_screen.h"
#include "screens/devices/repair_detail_screen.h"
#include "ui/card_list.h"
#include "ui/choices.h"
#include "ui/navigator.h"
#include "ui/page_frame.h"
#include "ui/store_follow.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

using namespace kit;

// Shared by the cards here and the status pill of the ticket page. A status not named above,
// cancelled among them, ends up red.
QColor repairColor(const QString& status) {
    if (status == RepairStatus::received) return colors::ink;
    if (status == RepairStatus::diagnosing) return colors::blue;
    if (status == RepairStatus::waitingPart) return colors::orange;
    if (status == RepairStatus::repairing) return colors::purple;
    if (status == RepairStatus::ready) return colors::green;
    if (status == RepairStatus::delivered) return colors::blueGrey;
    return colors::red;
}

QString repairAge(const DateTime& createdAt, const DateTime& now) {
    // Microseconds to whole minutes. The divisions below round down: 59 stays in minutes, 135
    // gives 2 hours, 1439 gives 23 hours and 1500 gives 1 day.
    const qint64 m = (now.toEpochMicros() - createdAt.toEpochMicros()) / 60000000;
    if (m < 60) return QStringLiteral("من %1 دقيقة").arg(m);
    if (m < 1440) return QStringLiteral("من %1 ساعة").arg(m / 60);
    return QStringLiteral("من %1 يوم").arg(m / 1440);
}

// Returns the matching tickets in store order, sharing them and not copying. The filter is "open",
// "all" or one exact status.
std::vector<std::shared_ptr<const RepairTicket>> filterRepairs(const AppStore& store, const QString& filter,
                                                               const QString& text) {
    // Upper-casing the query and the names makes the search ignore case. A query of blanks alone
    // counts as empty and lets everything through.
    const QString q = text.trimmed().toUpper();
    std::vector<std::shared_ptr<const RepairTicket>> out;
    for (const auto& t : store.repairs) {
        // For "open" the first branch decides alone; otherwise a ticket is skipped when the filter
        // is neither "all" nor its own status.
        if (filter == u"open" ? !t->isOpen() : filter != u"all" && t->status != filter) continue;
        // One field containing the query is enough. The number is compared as text, so 12 finds 12
        // as well as 120 and 312.
        if (!q.isEmpty() && !t->code().contains(q) && !QString::number(t->number).contains(q) &&
            !t->customerName.toUpper().contains(q) && !t->phone.contains(q) && !t->imei.contains(q) &&
            !t->deviceName.toUpper().contains(q))
            continue;
        out.push_back(t);
    }
    return out;
}

// ---- RepairListModel ----

RepairListModel::RepairListModel(AppStore& store, QObject* parent) : RowListModel(parent), store_(store) {}

// Answers one display role at a time from the live ticket. Roles it does not know give an empty
// value, which leaves the card to its defaults.
QVariant RepairListModel::rowData(const std::shared_ptr<const RepairTicket>& ticket, int role) const {
    const RepairTicket& t = *ticket;
    switch (role) {
        case CardRole::Title:
        case Qt::AccessibleTextRole:
            return t.deviceName + QStringLiteral(" — ") + t.customerName;
        case CardRole::Subtitle: {
            // The age is worked out whenever the text is asked for, so it is never stored and
            // advances with the store's clock.
            QString s = t.code() + QStringLiteral(" • ") + t.issue + u'\n' +
                        repairAge(t.createdAt, store_.clock().now());
            if (!t.technician.isEmpty()) s += QStringLiteral(" • الفني: ") + t.technician;
            return s;
        }
        case CardRole::Lead:
            return int(CardLead::Icon);
        case CardRole::LeadIcon:
            return int(Icon::Tools);
        case CardRole::LeadColor:
        case CardRole::PillColor:
            return repairColor(t.status);
        case CardRole::Pill:
            return RepairStatus::label(t.status);
        default:
            return {};
    }
}

// ---- RepairsScreen ----

RepairsScreen::RepairsScreen(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    const PageFrame page =
        makePageFrame(this, "repairsScreen", QStringLiteral("الصيانة"), {.body = PageBody::fixed});
    search_ = new TextField(QStringLiteral("رقم التذكرة، الاسم، الموبايل أو الـIMEI"), page.body);
    search_->setObjectName(QStringLiteral("search"));
    search_->setLeadingIcon(Icon::Search);
    connect(search_, &QLineEdit::textChanged, this, &RepairsScreen::refreshList);
    page.column->addWidget(search_);
    chips_ = new ChoiceChips(page.body);
    chips_->setObjectName(QStringLiteral("statusChips"));
    // The chips start without text, since refresh() writes their labels with counts. Only "all"
    // has a fixed label. Cancelled tickets have no chip and are found under "all".
    chips_->addChoice(QStringLiteral("open"), QString());
    for (const QString& s : RepairStatus::all())
        if (s != RepairStatus::cancelled) chips_->addChoice(s, QString());
    chips_->addChoice(QStringLiteral("all"), QStringLiteral("الكل"));
    chips_->setValue(filter_);
    connect(chips_, &ChoiceChips::chosen, this, &RepairsScreen::setFilter);
    page.column->addWidget(chips_);
    model_ = new RepairListModel(ctx_.store, this);
    list_ = makeCardList(page.body, model_, 84, QStringLiteral("repairList"));
    setCardListBackdrop(list_, colors::background);  // the page
    // The page is created only when a navigator is found, so none is left without an owner.
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
        if (auto* nav = Navigator::of(this))
            nav->push(new RepairDetailScreen(ctx_, model_->ticketAt(i.row())));
    });
    // List and empty notice have the same stretch, and one of them is hidden at a time, so the
    // visible one fills the space.
    page.column->addWidget(list_, 1);
    empty_ = new EmptyState(Icon::Tools, QStringLiteral("مفيش أجهزة هنا"), page.body);
    empty_->setObjectName(QStringLiteral("empty"));
    page.column->addWidget(empty_, 1);
    auto* intake = new FloatingButton(Icon::Add, QStringLiteral("استلام جهاز"), Tint::brand(), this);
    connect(intake, &QPushButton::clicked, this, [this] {
        if (auto* nav = Navigator::of(this)) nav->push(new NewRepairScreen(ctx_));
    });
    followStore(
        this, ctx_.store, [](const StoreChange& c) { return c.touches<RepairTicket>(); },
        [this] { refresh(); });
    refresh();
}

// Sets the chip as well, so a call from code and a tap on a chip leave the page in the same state.
void RepairsScreen::setFilter(const QString& filter) {
    filter_ = filter;
    chips_->setValue(filter);
    refreshList();
}

void RepairsScreen::setSearch(const QString& text) {
    // The list is updated through the field's textChanged signal, which Qt sends only if the text
    // really differs.
    search_->setText(text);
}

void RepairsScreen::refresh() {
    std::map<QString, int> counts;
    int open = 0;
    for (const auto& t : ctx_.store.repairs) {
        // A status seen for the first time starts at 0. The counts cover all tickets, whatever the
        // filter and search.
        ++counts[t->status];
        if (t->isOpen()) ++open;
    }
    auto label = [this](const QString& key, const QString& text) {
        // Finds the chip by its object name; a key without a chip is ignored.
        if (auto* chip = chips_->findChild<QAbstractButton*>(QStringLiteral("chip_") + key))
            chip->setText(text);
    };
    label(QStringLiteral("open"), QStringLiteral("شغالين (%1)").arg(open));
    // Looking up a status that no ticket has yields 0, so its chip reads (0) and not blank.
    for (const QString& s : RepairStatus::all())
        if (s != RepairStatus::cancelled)
            label(s, RepairStatus::label(s) + QStringLiteral(" (%1)").arg(counts[s]));
    refreshList();
}

// Applies filter and search together, then shows either the list or the empty notice by what is
// left.
void RepairsScreen::refreshList() {
    model_->show(filterRepairs(ctx_.store, filter_, search_->text()));
    const bool none = model_->rowCount() == 0;
    list_->setVisible(!none);
    empty_->setVisible(none);
}

}  // namespace zv
