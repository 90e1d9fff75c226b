/*
 * Shows the registry of devices and the page of a single device, both read from the store and
 * refreshed when it reports a relevant change. On the list screen, the search text and the status
 * chip feed DeviceSearch, which fills the model's rows with plain pointers to the store's devices;
 * the chip counts are worked out separately from the whole list. Clicking a row turns its pointer
 * back into a shared one and pushes the detail screen, which holds on to the device. DeviceSearch
 * keeps its own index of the store and must bring it up to date before it uses any of its
 * pointers.
 */
#include "screens/devices/devices_screen.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_map>

#include "data/app_store.h"
#include "data/serials.h"
#include "screens/common/page_kit.h"
#include "ui/card_list.h"
#include "ui/choices.h"
#include "ui/format.h"
#include "ui/navigator.h"
#include "ui/page_frame.h"
#include "ui/store_follow.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

using namespace kit;

QColor deviceStatusColor(const QString& status) {
    if (status == DeviceStatus::available) return colors::green;
    if (status == DeviceStatus::sold) return colors::ink;
    if (status == DeviceStatus::repair) return colors::orange;
    return colors::red;
}

QString nameSearchForm(const QString& text) {
    QString s = text.trimmed().toCaseFolded();
    // Shifts U+0660 to U+0669 onto ASCII by their offset, so U+0663 becomes '3' and a digit typed
    // in either script finds the same name. Other characters stay as case folding left them.
    for (QChar& c : s)
        if (c.unicode() >= 0x0660 && c.unicode() <= 0x0669) c = QChar(u'0' + (c.unicode() - 0x0660));
    return s;
}

// Empty when the device has no sale invoice, when that invoice is not in the store, or when none
// of its lines holds the IMEI. The result is the line's price as stored, however many serials the
// line has.
std::optional<double> deviceSalePrice(const AppStore& store, const Device& device) {
    if (!device.saleInvoiceId) return std::nullopt;
    for (const auto& inv : store.invoices) {
        if (inv->id != *device.saleInvoiceId) continue;
        for (const Line& l : inv->lines)
            if (std::find(l.serials.begin(), l.serials.end(), device.imei) != l.serials.end()) return l.price;
        // The id has matched, so the search ends here instead of trying further invoices.
        return std::nullopt;
    }
    return std::nullopt;
}

// ---- DeviceSearch ----

void DeviceSearch::read(const AppStore& store) {
    // Rebuilds the index from nothing. devices_, status_, product_ and the entries of imeis_ run
    // in parallel: index i means the same device in each, so a device must add exactly one element
    // to all four.
    devices_.clear();
    status_.clear();
    product_.clear();
    statuses_.clear();
    names_.clear();
    imeis_.clear();
    std::unordered_map<QString, int> products;
    // A product's number is the place its name is about to take in names_. For a repeated id
    // emplace fails and no name is added, so the numbers and names_ stay in step and the first
    // product keeps the id.
    for (const auto& p : store.products)
        if (products.emplace(p->id, int(names_.size())).second) names_.push_back(nameSearchForm(p->name));
    qsizetype length = 0;
    for (const auto& d : store.devices) length += d->imei.size() + 1;
    imeis_.reserve(length, store.devices.size());
    devices_.reserve(store.devices.size());
    for (const auto& d : store.devices) {
        devices_.push_back(d.get());
        // Statuses are numbered in the order they first appear: available, sold, available gives
        // 0, 1, 0. insert returns an iterator to the new element, so `s` stays usable even if the
        // vector has moved.
        auto s = std::find(statuses_.begin(), statuses_.end(), d->status);
        if (s == statuses_.end()) s = statuses_.insert(s, d->status);
        status_.push_back(int(s - statuses_.begin()));
        const auto p = products.find(d->productId);
        // A device whose product is not in the store gets -1 and can still be found by its IMEI.
        product_.push_back(p == products.end() ? -1 : p->second);
        imeis_.beginEntry();
        imeis_.add(d->imei);
    }
}

void DeviceSearch::matching(const AppStore& store, const QString& status, const QString& text,
                            std::vector<const Device*>& out) {
    // Rereads when the store told of a change or the number of devices differs, so the pointers
    // kept in devices_ are not used after the list has changed. Otherwise a keystroke works on the
    // index as it is.
    if (told_.since(store) || devices_.size() != store.devices.size()) read(store);
    out.clear();
    int wanted = -1;
    if (!status.isEmpty()) {
        const auto s = std::find(statuses_.begin(), statuses_.end(), status);
        // No device has this status, so the result is the list just emptied.
        if (s == statuses_.end()) return;
        wanted = int(s - statuses_.begin());
    }
    // If nothing remains of the text in its serial form, both text tests are off and the status
    // alone decides; the hit arrays are then neither filled nor read.
    const QString serial = normalizeSerial(text);
    const std::size_t n = devices_.size();
    if (!serial.isEmpty()) {
        // One flag per device, reset on each search because the vector is reused and would still
        // carry the last query's hits.
        hits_.assign(n, 0);
        // A serial that is never typed is read the long way rather than across two IMEIs.
        if (!imeis_.forEachHolding(serial, [this](std::size_t i) { hits_[i] = 1; }))
            for (std::size_t i = 0; i < n; ++i) hits_[i] = devices_[i]->imei.contains(serial);
        // Each product name is compared once, however many devices share it; the loop below then
        // looks the answer up through the device's product number.
        const QString name = nameSearchForm(text);
        nameHits_.resize(names_.size());
        for (std::size_t p = 0; p < names_.size(); ++p) nameHits_[p] = names_[p].contains(name);
    }
    // Goes through the devices in store order, which is what keeps the result in the registry's
    // order. With a text, a device passes on either its IMEI or its product's name, and the check
    // for -1 has to come before the lookup in nameHits_.
    for (std::size_t i = 0; i < n; ++i) {
        if (wanted >= 0 && status_[i] != wanted) continue;
        if (!serial.isEmpty() && !hits_[i] && (product_[i] < 0 || !nameHits_[std::size_t(product_[i])]))
            continue;
        out.push_back(devices_[i]);
    }
}

// ---- DeviceListModel ----

DeviceListModel::DeviceListModel(AppStore& store, QObject* parent) : RowListModel(parent), store_(store) {}

// Rows hold plain pointers, so the owning pointer is found again by address in the store's list.
// The result is null if the device is no longer there.
std::shared_ptr<const Device> DeviceListModel::deviceAt(int row) const {
    for (const auto& d : store_.devices)
        if (d.get() == rowAt(row)) return d;
    return nullptr;
}

QVariant DeviceListModel::rowData(const Device* const& device, int role) const {
    const Device& d = *device;
    switch (role) {
        case CardRole::Title:
        // A screen reader hears the same product name that the card shows as its title.
        case Qt::AccessibleTextRole: {
            const auto p = store_.productById(d.productId);
            return p ? p->name : QStringLiteral("—");
        }
        case CardRole::Subtitle:
            return d.imei;
        case CardRole::Lead:
            return int(CardLead::Icon);
        case CardRole::LeadIcon:
            return int(Icon::Phone);
        case CardRole::LeadColor:
        case CardRole::PillColor:
            return deviceStatusColor(d.status);
        case CardRole::Pill:
            return DeviceStatus::label(d.status);
        default:
            return {};
    }
}

// ---- DevicesScreen ----

DevicesScreen::DevicesScreen(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    const PageFrame page =
        makePageFrame(this, "devicesScreen", QStringLiteral("سجل الأجهزة (IMEI)"), {.body = PageBody::fixed});
    search_ = new TextField(QStringLiteral("دوّر بالـIMEI أو اسم الموبايل"), page.body);
    search_->setObjectName(QStringLiteral("search"));
    search_->setLeadingIcon(Icon::Search);
    // A keystroke filters the list; the counts follow the store only.
    connect(search_, &QLineEdit::textChanged, this, &DevicesScreen::refreshList);
    page.column->addWidget(search_);
    chips_ = new ChoiceChips(page.body);
    chips_->setObjectName(QStringLiteral("statusChips"));
    // The chips start without text because their labels carry counts, which refreshCounts fills
    // in. The empty key stands for no status filter.
    for (const QString& key : {QString(), DeviceStatus::available, DeviceStatus::sold, DeviceStatus::repair})
        chips_->addChoice(key, QString());
    // Selected before `chosen` is connected, so setFilter cannot run while the model and list it
    // leads to do not exist yet.
    chips_->setValue(QString());
    connect(chips_, &ChoiceChips::chosen, this, &DevicesScreen::setFilter);
    page.column->addWidget(chips_);
    model_ = new DeviceListModel(ctx_.store, this);
    list_ = makeCardList(page.body, model_, 72, QStringLiteral("deviceList"));
    setCardListBackdrop(list_, colors::background);  // the page
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
        if (auto* nav = Navigator::of(this))
            nav->push(new DeviceDetailScreen(ctx_, model_->deviceAt(i.row())));
    });
    // The list and the empty label both stretch, but refreshList shows just one of them at a time,
    // so the visible one takes the whole space.
    page.column->addWidget(list_, 1);
    empty_ = new QLabel(QStringLiteral("مفيش أجهزة"), page.body);
    empty_->setObjectName(QStringLiteral("empty"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(colors::grey.name()));
    page.column->addWidget(empty_, 1);
    // Products matter here as well as devices, since the titles and the name search are read from
    // them.
    followStore(
        this, ctx_.store, [](const StoreChange& c) { return c.touches<Device, Product>(); },
        [this] { refresh(); });
    // Comes last because it uses the chips, the model, the list and the empty label.
    refresh();
}

// Can be called from code as well as by a chip, so it sets the chip itself to keep the selection
// in line with filter_.
void DevicesScreen::setFilter(const QString& status) {
    filter_ = status;
    chips_->setValue(status);
    refreshList();
}

void DevicesScreen::setSearch(const QString& text) {
    search_->setText(text);  // refreshes
}

void DevicesScreen::refresh() {
    refreshCounts();
    refreshList();
}

void DevicesScreen::refreshCounts() {
    // A device with any other status counts only towards the total, so the three numbers can add
    // up to less: 10 devices with 6 available, 2 sold and 1 in repair leave one that is listed
    // under the first chip alone.
    int available = 0, sold = 0, repair = 0;
    for (const auto& d : ctx_.store.devices) {
        if (d->status == DeviceStatus::available)
            ++available;
        else if (d->status == DeviceStatus::sold)
            ++sold;
        else if (d->status == DeviceStatus::repair)
            ++repair;
    }
    const std::pair<QString, QString> labels[] = {
        {QString(), QStringLiteral("الكل (%1)").arg(ctx_.store.devices.size())},
        {DeviceStatus::available, QStringLiteral("متاح (%1)").arg(available)},
        {DeviceStatus::sold, QStringLiteral("مباع (%1)").arg(sold)},
        {DeviceStatus::repair, QStringLiteral("صيانة (%1)").arg(repair)},
    };
    // Chips are found by object name, "chip_" followed by the key, so the first one is plain
    // "chip_". A chip that is not found is passed over.
    for (const auto& [key, label] : labels)
        if (auto* chip = chips_->findChild<QAbstractButton*>(QStringLiteral("chip_") + key))
            chip->setText(label);
}

void DevicesScreen::refreshList() {
    // matching empties the vector it is given before filling it, so the outcome does not depend on
    // the rows from the last time.
    model_->refillChanged([this](std::vector<const Device*>& rows) {
        reading_.matching(ctx_.store, filter_, search_->text(), rows);
    });
    const bool none = model_->rowCount() == 0;
    list_->setVisible(!none);
    empty_->setVisible(none);
}

// ---- DeviceDetailScreen ----

DeviceDetailScreen::DeviceDetailScreen(AppContext& ctx, std::shared_ptr<const Device> device, QWidget* parent)
    : QWidget(parent), ctx_(ctx), device_(std::move(device)) {
    // The title is left empty here and set by refresh, since the product's name can change while
    // the screen is open.
    const PageFrame page = makePageFrame(this, "deviceDetailScreen", QString());
    bar_ = page.bar;
    QVBoxLayout* c = nullptr;
    page.column->addWidget(namedCard(page.body, &c, "card"));
    imei_ = new QLabel(page.body);
    imei_->setObjectName(QStringLiteral("imei"));
    imei_->setAlignment(Qt::AlignCenter);
    imei_->setFont(appFont(22, QFont::ExtraBold));
    // Keeps the serial reading from left to right inside a right-to-left page.
    imei_->setLayoutDirection(Qt::LeftToRight);
    imei_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    c->addWidget(imei_);
    status_ = new Pill(QString(), colors::green, page.body);
    status_->setObjectName(QStringLiteral("status"));
    c->addWidget(status_, 0, Qt::AlignHCenter);
    notImei_ = makeNote(QStringLiteral("سيريال (مش بصيغة IMEI)"), page.body);
    notImei_->setObjectName(QStringLiteral("notImei"));
    notImei_->setAlignment(Qt::AlignCenter);
    c->addWidget(notImei_);
    c->addWidget(makeDivider(page.body));
    // Each row starts with an empty value; refresh supplies the values and hides the rows that do
    // not apply to this device.
    auto row = [&](const char* name, const QString& key, bool bold = false, const QColor& color = {}) {
        auto* r = new RowKV(key, QString(), bold, color, page.body);
        r->setObjectName(QLatin1String(name));
        c->addWidget(r);
        return r;
    };
    place_ = row("r_place", QStringLiteral("المكان"));
    cost_ = row("r_cost", QStringLiteral("تكلفة الجهاز"));
    soldFor_ = row("r_soldFor", QStringLiteral("اتباع بـ"), false, colors::green);
    profit_ = row("r_profit", QStringLiteral("ربح الجهاز"), true);
    customer_ = row("r_customer", QStringLiteral("العميل"));
    page.column->addWidget(new SectionTitle(QStringLiteral("تاريخ الجهاز"), nullptr, page.body));
    auto* historyBox = new QWidget(page.body);
    historyBox->setObjectName(QStringLiteral("history"));
    history_ = new QVBoxLayout(historyBox);
    history_->setContentsMargins(0, 0, 0, 0);
    page.column->addWidget(historyBox);
    page.column->addStretch(1);
    // The device, its product, store, sale and buyer, and its cost where shown.
    followStore(
        this, ctx_.store,
        [this](const StoreChange& c) {
            return c.names(*device_) || c.listMoved<Device>() || c.settings() ||
                   c.touches<Product, Party, Invoice, Cashier>();
        },
        [this] { refresh(); });
    refresh();
}

// Sets each field again from the store, so it can run any number of times. The screen shares
// ownership of the device, which therefore stays readable even after it has left the store's list.
void DeviceDetailScreen::refresh() {
    const AppStore& store = ctx_.store;
    const Device& d = *device_;
    const auto product = store.productById(d.productId);
    bar_->setTitle(product ? product->name : QStringLiteral("جهاز"));
    imei_->setText(d.imei);
    status_->setText(DeviceStatus::label(d.status));
    status_->setColor(deviceStatusColor(d.status));
    notImei_->setVisible(!isValidImei(d.imei));
    place_->setValue(store.storeName(d.storeId));
    const bool costs = showsCosts(store);
    cost_->setValue(money(d.cost));
    cost_->setVisible(costs);
    const auto sale = deviceSalePrice(store, d);
    soldFor_->setVisible(bool(sale));
    // Profit would give the cost away, so it needs permission to see costs as well as a sale; the
    // sale price alone is shown without that permission.
    profit_->setVisible(sale && costs);
    if (sale) {
        soldFor_->setValue(money(*sale));
        profit_->setValue(money(*sale - d.cost));
        // Breaking even counts as green. A device bought for 5200 and sold for 5000 shows -200 in
        // red.
        profit_->setColor(*sale >= d.cost ? colors::green : colors::red);
    }
    customer_->setVisible(bool(d.customerId));
    if (d.customerId) {
        const auto party = store.partyById(d.customerId);
        customer_->setValue(party ? party->name : QStringLiteral("—"));
    }

    // The history only grows; it is laid out again only when it changed.
    if (history_->count() != int(d.history.size())) {
        clearLayout(history_);
        // Walks the history backwards, so the entry added last is at the top.
        for (auto it = d.history.rbegin(); it != d.history.rend(); ++it) {
            QString title = it->label();
            if (it->ref) title += QStringLiteral(" — ") + *it->ref;
            history_->addWidget(
                eventCard(history_->parentWidget(), title, it->note + u'\n' + fmtDate(it->date)));
        }
    }
}

}  // namespace zv
