#include "data/app_store.h"

#include <future>
#include <limits>

#include <QCoroFuture>
#include <QTimer>

#include "data/change_journal.h"
#include "data/store_document.h"
#include "data/store_errors.h"
#include "data/store_lists.h"
#include "platform/log.h"

namespace zv {

StoreEngine::StoreEngine(QObject& owner, Preferences& prefs, const Clock& clock, StoreOptions options)
    : owner_(owner),
      prefs_(prefs),
      clock_(clock),
      defaultAdminPin_(std::move(options.defaultAdminPin)),
      pins_(options.pinIterations),
      saver_(std::make_unique<DocumentSaver>(prefs, QString::fromLatin1(kDocumentKey), options.verifySaves)) {
}

StoreEngine::~StoreEngine() {
    saver_->finishSweep();  // a change left unnamed is written too
}

// ---- Derived values

QString StoreEngine::currentStore() const {
    if (!currentCashier || currentCashier->admin) return QString::fromLatin1(kMainStore);
    return currentCashier->id;
}

QStringList StoreEngine::storeIds() const {
    QStringList ids{QString::fromLatin1(kMainStore)};
    for (const auto& c : cashiers)
        if (!c->admin) ids << c->id;
    return ids;
}

// ---- Ids and numbers

QString StoreEngine::newId() {
    return QString::number(clock_.nowEpochMicros()) + u'-' + QString::number(idCounter++);
}

qint64 StoreEngine::_nextNumber(const QString& type) const {
    return _numberAfter(numbers_.top(invoices, type));
}

qint64 StoreEngine::_numberAfter(qint64 top) {
    if (top == std::numeric_limits<qint64>::max())
        throw SerialError(QStringLiteral("الترقيم وصل لآخر رقم ممكن، ومينفعش يتعمل رقم جديد."));
    return top + 1;
}

// ---- Stores, cashiers and sign-in

QString StoreEngine::storeName(const QString& storeId) const {
    if (storeId == QLatin1String(kMainStore)) return QStringLiteral("المخزن الرئيسي");
    const auto c = cashierById(storeId);
    return QStringLiteral("مخزن كاشير ") + (c ? c->name : QString());
}

std::shared_ptr<Cashier> StoreEngine::cashierById(const QString& id) const {
    for (const auto& c : cashiers)
        if (c->id == id) return c;
    return nullptr;
}

bool StoreEngine::login(const std::shared_ptr<const Cashier>& given, const QString& pin) {
    const std::shared_ptr<Cashier> cashier = _own(given);
    if (!cashier || !cashier->pinMatches(pin.trimmed(), pins_)) return false;
    _signIn(cashier);
    return true;
}

void StoreEngine::logout() {
    currentCashier.reset();
    _tell(StoreChange::everything());
}

void StoreEngine::_signIn(const std::shared_ptr<Cashier>& cashier) {
    currentCashier = cashier;
    _tell(StoreChange::everything());
}

void StoreEngine::addCashier(const QString& name, const QString& pin, bool admin) {
    cashiers.push_back(Cashier::make(newId(), name, pin, admin, pins_));
    _commit(Changes{});  // last in its list
}

void StoreEngine::removeCashier(const std::shared_ptr<const Cashier>& given) {
    const std::shared_ptr<Cashier> cashier = _own(given);
    // Before the removal, so that the devices' events still name the store; the store stays while
    // another cashier holds the same id.
    StoreTransaction txn(*this);
    if (cashier && std::ranges::find(cashiers, cashier) != cashiers.end() &&
        std::ranges::none_of(cashiers, [&](const auto& c) { return c != cashier && c->id == cashier->id; }))
        _closeStore(cashier->id, txn);
    txn.remove(cashiers, cashier);  // the list's length tells the save
    txn.commit();
}

void StoreEngine::_closeStore(const QString& storeId, StoreTransaction& txn) {
    const QString main = QString::fromLatin1(kMainStore);
    if (storeId == main) return;

    // The whole quantity goes, devices' units included, so the devices below move without
    // touching stock again; the shop's total of every product stays the same.
    for (const auto& p : products) {
        if (!p->cashierStock.contains(storeId)) continue;
        Product& product = txn.edit(p);
        const auto it = product.cashierStock.find(storeId);
        product.stock += it->second;
        product.cashierStock.erase(it);
    }

    // A sold unit keeps the store it was sold from. Every other unit is still the shop's: one in
    // repair would otherwise come back as available in a store nobody can sell from.
    const QString note =
        QStringLiteral("من ") + storeName(storeId) + QStringLiteral(" إلى ") + storeName(main);
    const DateTime now = clock_.now();
    for (const auto& d : devices) {
        if (d->storeId != storeId || d->status == DeviceStatus::sold) continue;
        Device& device = txn.edit(d);
        device.history.push_back(DeviceEvent{now, QStringLiteral("transfer"), note, std::nullopt});
        device.storeId = main;
    }

    // Parts of a ticket still open go back to the main store when removed or cancelled.
    for (const auto& t : repairs) {
        if (!t->isOpen() ||
            std::ranges::none_of(t->parts, [&](const RepairPart& part) { return part.storeId == storeId; }))
            continue;
        for (RepairPart& part : txn.edit(t).parts)
            if (part.storeId == storeId) part.storeId = main;
    }
}

void StoreEngine::finishSetup(const QString& managerName, const QString& phone, const QString& pin,
                              const QString& shopName, const QString& shopType) {
    settings.storeName = shopName;
    settings.phone = phone;
    settings.shopType = shopType;
    const bool phones = shopType == u"phones";
    settings.modDevices = settings.modRepairs = settings.modInstallments = settings.modWallets = phones;
    settings.setupDone = true;
    cashiers = {Cashier::make(QStringLiteral("c-admin"), managerName, pin, true, pins_)};
    currentCashier = cashiers.front();
    _commit(Changes{}.add(currentCashier));  // the settings are looked at on every save
}

void StoreEngine::setTheme(qint64 index) {
    settings.themeIndex = index;
    _commit(Changes{});  // the settings are looked at on every save
}

void StoreEngine::_fresh() {
    AppSettings s;
    s.setupDone = false;
    s.shopType = QStringLiteral("general");
    s.themeIndex = settings.themeIndex;
    settings = std::move(s);

    cashiers = {
        Cashier::make(QStringLiteral("c-admin"), QStringLiteral("المدير"), defaultAdminPin_, true, pins_)};

    auto company = std::make_shared<Company>();
    company->id = QStringLiteral("co-general");
    company->name = QStringLiteral("عام");
    company->color = 0xFF2F6BFF;
    companies = {company};

    auto section = std::make_shared<Section>();
    section->id = QStringLiteral("sec-general");
    section->companyId = QStringLiteral("co-general");
    section->name = QStringLiteral("عام");
    sections = {section};

    auto category = std::make_shared<ProductCategory>();
    category->id = QStringLiteral("cat-general");
    category->sectionId = QStringLiteral("sec-general");
    category->name = QStringLiteral("عام");
    category->color = 0xFF2F6BFF;
    categories = {category};
}

// ---- Document, commit and save

QCoro::Task<void> StoreEngine::load(bool demo) {
    std::optional<QByteArray> text = prefs_.getUtf8(QString::fromLatin1(kDocumentKey));
    const qint64 theme = settings.themeIndex;
    if (text) {
        bool ok = false;
        JournalReplay journal;
        // The journal is tied to the document and its entries read beside the document's reading,
        // so that a start takes hardly longer with one.
        std::optional<QByteArray> journalText, nextText;
        if (saver_->journaling()) {
            journalText = prefs_.getJournal(QString::fromLatin1(kDocumentKey));
            nextText = prefs_.getJournal(QString::fromLatin1(kDocumentKey), JournalFile::Next);
        }
        std::future<JournalRead> beside =
            std::async(std::launch::async, [&text, &journalText, &nextText, this] {
                return _readJournal(*text, journalText, nextText, pins_);
            });
        try {
            StoreData next = readDocumentParallel(*text, pins_, *QThreadPool::globalInstance());
            JournalRead read = beside.get();
            journal = _replayJournal(next, read);
            _prepareData(next);
            _adoptData(std::move(next));
            ok = true;
        } catch (const std::exception&) {
        }
        if (ok) {
            const qint64 documentBytes = text->size();
            text.reset();  // the records hold all of it now; kept, it would only raise the peak
            journalText.reset();
            nextText.reset();
            saver_->prime(*this);
            // Indexed soon after the first frame, in slices between the events, rather than at the first
            // payment, which would wait for the whole lists. Whatever reads an account before it is
            // done walks the records not yet taken in, and the index takes in every change made meanwhile.
            QTimer::singleShot(kIndexPartiesAfterMs, &owner_, [this] { _indexParties(); });
            _moveEnds();
            settingsAt_ = settings;
            if (journal.fits)
                saver_->adoptJournal(journal.tie, journal.entries, journal.bytes, documentBytes,
                                     journal.digest, journal.merged);
            if (journal.keepAside) {
                const QString aside =
                    QString::fromLatin1(kBadDocumentPrefix) + QString::number(clock_.now().toEpochMillis());
                qCWarning(logData).noquote() << "the journal is kept under" << aside;
                saver_->keepJournalFirst(aside);
            }
            co_return;
        }
        const QString bad =
            QString::fromLatin1(kBadDocumentPrefix) + QString::number(clock_.now().toEpochMillis());
        // Without the reader's reason: a parser quotes the text around the fault, which may be a
        // customer's name or phone.
        qCWarning(logData).noquote() << "the stored document of" << text->size()
                                     << "bytes could not be read: it is kept under" << bad
                                     << "and the shop starts" << (demo ? "with the demonstration" : "fresh");
        // The bytes as they were, and the journal beside them; until they are stored there, no save
        // may write over the original.
        saver_->keepFirst(bad, *text, true);
        // Never a mixture: whatever the reading had taken in is dropped.
        static_cast<StoreData&>(*this) = StoreData{};
        settings.themeIndex = theme;
        if (demo)
            _seed();
        else
            _fresh();
    } else if (demo) {
        _seed();
    } else {
        _fresh();
    }
    _moveEnds();
    settingsAt_ = settings;
    co_await _save();
}

StoreEngine::JournalRead StoreEngine::_readJournal(const QByteArray& document,
                                                   const std::optional<QByteArray>& journal,
                                                   const std::optional<QByteArray>& next,
                                                   const PinHasher& pins) {
    JournalRead out;
    if (!journal && !next) return out;  // none yet: the first save writes the document and starts one
    out.tie = JournalTie::of(document);
    out.size = journal.value_or(QByteArray()).size() + next.value_or(QByteArray()).size();
    // A compaction's next journal: read as the one journal it is merged into before the first entry.
    if (next) {
        if (std::optional<MergedJournal> merged = mergeJournals(out.tie, journal, *next)) {
            out.text = std::move(merged->bytes);
            out.merged = true;
        }
    }
    if (!out.merged) out.text = journal.value_or(QByteArray());
    out.found = readJournal(out.text, out.tie);
    if (out.found.belongs) out.digest.add(QByteArrayView(out.text).first(out.found.wholeBytes));
    out.entries.emplace(out.found.texts, pins);
    return out;
}

StoreEngine::JournalReplay StoreEngine::_replayJournal(StoreData& next, JournalRead& read) {
    JournalReplay out;
    if (!read.entries) return out;
    out.tie = read.tie;
    out.digest = read.digest;
    out.merged = read.merged;
    const JournalContents& found = read.found;
    out.entries = read.entries->applyTo(next);
    out.bytes = found.wholeBytes;
    out.fits = found.belongs && !found.torn && out.entries == found.texts.size();
    // Whatever was left out is passed over, and the first save writes the document and a new journal.
    // A torn end is what a kill leaves; anything else is kept.
    out.keepAside = (!found.belongs && read.size > 0) || out.entries < found.texts.size();
    if (!found.belongs)
        qCWarning(logData).noquote() << "the journal of" << read.size
                                     << "bytes does not follow the stored document; nothing of it is applied";
    else if (!out.fits)
        qCWarning(logData).noquote() << "the journal's first" << out.entries << "entries were applied; the"
                                     << (read.size - found.wholeBytes) << "bytes and"
                                     << (found.texts.size() - out.entries)
                                     << "entries after them are dropped";
    return out;
}

void StoreEngine::_remember(std::optional<Changes> named) {
    if (recent_.size() == kCommitsKept) recent_.erase(recent_.begin());
    recent_.push_back({commits_, std::move(named)});
}

void StoreEngine::_commit() {
    if (transaction_) return transaction_->joinWhole();
    if (seeding) return;
    ++commits_;
    ++plainCommits_;
    _remember(std::nullopt);
    _tell(StoreChange::everything());
    saver_->save(*this);
}

void StoreEngine::_commit(const Changes& changes) {
    if (transaction_) return transaction_->join(changes);
    if (seeding) return;
    ++commits_;
    _remember(changes);
    const bool settingsChanged = !(settings == settingsAt_);
    if (settingsChanged) settingsAt_ = settings;
    _tell(StoreChange(changes, _moveEnds(), settingsChanged));
    saver_->save(*this, changes);
}

void StoreEngine::_tell(const StoreChange& change) {
    if (change.all()) productIds_.forget();  // anything may have changed, ids in place included
    productIds_.follow(change.namedProducts());
    if (change.all()) {
        _moveEnds();
        settingsAt_ = settings;
    }
    // A listener may commit in turn: each signal carries its own change, not the latest.
    lastChange_ = change;
    _told(change);
}

std::bitset<StoreChange::kKinds> StoreEngine::_moveEnds() {
    std::bitset<StoreChange::kKinds> moved;
    std::size_t i = 0;
    auto look = [&](const auto& list) {
        using T = typename std::decay_t<decltype(list)>::value_type::element_type;
        const ListEnds now{list.size(), list.empty() ? nullptr : list.front().get(),
                           list.empty() ? nullptr : list.back().get()};
        if (!(now == ends_[i])) moved.set(StoreChange::kindOf<T>());
        ends_[i++] = now;
    };
    forEachList(*this, look);
    return moved;
}

void StoreEngine::_forgetSums() {
    cashSum_.reset();
    stockSum_.reset();
}

QCoro::Task<bool> StoreEngine::_save() {
    co_return co_await saver_->save(*this);
}

void StoreEngine::saveAgain() {
    saver_->save(*this);
}

void StoreEngine::_fromJson(const Json& doc) {
    static_cast<StoreData&>(*this) = readDocument(doc, pins_);
    productIds_.forget();
}

void StoreEngine::_prepareData(StoreData& next) {
    // The allocation works on the store's own lists, so the new data stands in for a moment; no
    // event is handled in between, so nobody sees it.
    StoreData& mine = *this;
    std::swap(mine, next);
    try {
        _allocateAll();
    } catch (...) {
        std::swap(mine, next);
        productIds_.forget();
        throw;
    }
    std::swap(mine, next);
    productIds_.forget();
}

// ---- AppStore

AppStore::AppStore(Preferences& prefs, const Clock& clock, StoreOptions options, QObject* parent)
    : QObject(parent), StoreEngine(*this, prefs, clock, std::move(options)) {
    connect(&saver(), &DocumentSaver::healthChanged, this, &AppStore::saveHealthChanged);
}

AppStore::~AppStore() = default;

void AppStore::_told(const StoreChange& change) {
    emit changed();
    emit changedWith(change);
}

}  // namespace zv
