/*
 * Writes and reads the journal of commits beside the document, and replays it into the store. A
 * streaming digest ties a header to its document and seals each entry. Both journal readers check
 * the header first, then walk the entries through one shared loop that stops at the first bad one.
 * A replay has two stages: the entries are parsed in parallel without touching the store, then
 * applied one by one in journal order.
 */
#include "data/change_journal.h"

#include <QThread>
#include <QThreadPool>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <optional>

#include "data/json_read.h"
#include "data/store_document.h"

namespace zv {

// ---- StreamDigest

namespace {
constexpr std::uint64_t kP1 = 11400714785074694791ull;
constexpr std::uint64_t kP2 = 14029467366897019727ull;
constexpr std::uint64_t kP3 = 1609587929392839161ull;
constexpr std::uint64_t kP4 = 9650029242287828579ull;
constexpr std::uint64_t kP5 = 2870177450012600261ull;

// r has to stay between 1 and 63: with 0 the right shift would be by 64, which C++ leaves
// undefined.
std::uint64_t rotl(std::uint64_t x, int r) {
    return (x << r) | (x >> (64 - r));
}
std::uint64_t round1(std::uint64_t acc, std::uint64_t input) {
    acc += input * kP2;
    return rotl(acc, 31) * kP1;
}
std::uint64_t merge(std::uint64_t acc, std::uint64_t v) {
    acc ^= round1(0, v);
    return acc * kP1 + kP4;
}
std::uint64_t read64(const unsigned char* p) {
    return qFromLittleEndian<quint64>(p);
}
std::uint32_t read32(const unsigned char* p) {
    return qFromLittleEndian<quint32>(p);
}
}  // namespace

StreamDigest::StreamDigest(std::uint64_t seed)
    : seed_(seed), v_{seed + kP1 + kP2, seed + kP2, seed, seed - kP1}, held_{} {}

void StreamDigest::stripe(const unsigned char* p) {
    v_[0] = round1(v_[0], read64(p));
    v_[1] = round1(v_[1], read64(p + 8));
    v_[2] = round1(v_[2], read64(p + 16));
    v_[3] = round1(v_[3], read64(p + 24));
}

// Only full 32-byte stripes go into the four lanes; a shorter rest waits in held_ for the next
// call. So 20 bytes and then 50 give one stripe of 20 held and 12 new bytes, one straight from the
// input, and 6 left over, for the same digest as 70 in one go.
void StreamDigest::add(QByteArrayView bytes) {
    auto p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = std::size_t(bytes.size());
    total_ += n;
    if (heldBytes_) {
        const std::size_t take = std::min(n, 32 - heldBytes_);
        std::memcpy(held_ + heldBytes_, p, take);
        heldBytes_ += take;
        p += take;
        n -= take;
        if (heldBytes_ < 32) return;
        stripe(held_);
        heldBytes_ = 0;
    }
    for (; n >= 32; p += 32, n -= 32) stripe(p);
    std::memcpy(held_, p, n);
    heldBytes_ = n;
}

// Leaves the state as it is, so more bytes can be added afterwards. Below 32 bytes no stripe has
// run and the lanes say nothing of the input, so the digest starts from the seed instead.
std::uint64_t StreamDigest::value() const {
    std::uint64_t h =
        total_ >= 32 ? rotl(v_[0], 1) + rotl(v_[1], 7) + rotl(v_[2], 12) + rotl(v_[3], 18) : seed_ + kP5;
    if (total_ >= 32)
        for (std::uint64_t v : v_) h = merge(h, v);
    h += total_;
    const unsigned char* p = held_;
    std::size_t n = heldBytes_;
    for (; n >= 8; p += 8, n -= 8) h = rotl(h ^ round1(0, read64(p)), 27) * kP1 + kP4;
    if (n >= 4) {
        h = rotl(h ^ (std::uint64_t(read32(p)) * kP1), 23) * kP2 + kP3;
        p += 4;
        n -= 4;
    }
    for (; n; ++p, --n) h = rotl(h ^ (*p * kP5), 11) * kP1;
    h ^= h >> 33;
    h *= kP2;
    h ^= h >> 29;
    h *= kP3;
    h ^= h >> 32;
    return h;
}

std::uint64_t StreamDigest::of(QByteArrayView bytes, std::uint64_t seed) {
    StreamDigest d(seed);
    d.add(bytes);
    return d.value();
}

JournalTie JournalTie::of(QByteArrayView document) {
    return {std::uint64_t(document.size()), StreamDigest::of(document)};
}

// ---- Header and entries

namespace {
constexpr char kMagic[8] = {'Z', 'V', 'J', 'O', 'U', 'R', 'N', '1'};
constexpr qsizetype kEntryHead = 12;  // the text's length (4 bytes), its check (8)
// An entry larger than this is not one of ours.
constexpr std::uint32_t kMaxEntry = 1u << 30;

void put64(QByteArray& out, std::uint64_t v) {
    unsigned char b[8];
    qToLittleEndian<quint64>(v, b);
    out.append(reinterpret_cast<const char*>(b), 8);
}

// The number and the tie's digest make the seed, and the tie's length is folded into the result,
// so neither has to be stored in the entry.
std::uint64_t entryCheck(const JournalTie& tie, std::uint64_t seq, std::string_view text) {
    StreamDigest d(tie.digest ^ (seq * kP3));
    d.add(QByteArrayView(text.data(), qsizetype(text.size())));
    return d.value() ^ tie.bytes;
}

// Gives each whole entry after the header, sealed with `tie`, to `each(seq, text)` in order, up to the
// first that is cut short or not of this journal; where they end.
template <class Each>
qsizetype readEntries(QByteArrayView journal, const JournalTie& tie, const Each& each) {
    const auto* p = reinterpret_cast<const unsigned char*>(journal.data());
    qsizetype at = kJournalHeaderBytes;
    for (std::uint64_t seq = 1;; ++seq) {
        const qsizetype left = journal.size() - at;
        if (left < kEntryHead) break;
        const std::uint32_t len = read32(p + at);
        // The length is checked before the text is touched, since a damaged one could point past
        // the end. With 40 bytes left at most 28 can be text; the test above keeps that difference
        // from going negative.
        if (len > kMaxEntry || qsizetype(len) > left - kEntryHead) break;
        const std::string_view text(journal.data() + at + kEntryHead, len);
        if (read64(p + at + 4) != entryCheck(tie, seq, text)) break;
        each(seq, text);
        at += kEntryHead + len;
    }
    return at;
}

// A header: the magic, the tie, and their digest.
QByteArray headerOf(const char (&magic)[8], const JournalTie& tie) {
    QByteArray h(magic, 8);
    put64(h, tie.bytes);
    put64(h, tie.digest);
    put64(h, StreamDigest::of(h));
    return h;
}
}  // namespace

QByteArray journalHeader(const JournalTie& tie) {
    return headerOf(kMagic, tie);
}

QByteArray journalEntry(const JournalTie& tie, std::uint64_t seq, std::string_view text) {
    QByteArray e;
    e.reserve(kEntryHead + qsizetype(text.size()));
    unsigned char len[4];
    qToLittleEndian<quint32>(quint32(text.size()), len);
    e.append(reinterpret_cast<const char*>(len), 4);
    put64(e, entryCheck(tie, seq, text));
    e.append(text.data(), qsizetype(text.size()));
    return e;
}

// Rebuilds the header expected for this document and compares all of it, so a damaged header and
// another document's journal look alike: belongs false, torn true. An empty journal is neither.
// The texts are views, so the journal's bytes must outlive them.
JournalContents readJournal(QByteArrayView journal, const JournalTie& document) {
    JournalContents out;
    if (journal.size() < kJournalHeaderBytes ||
        journalHeader(document) != journal.first(kJournalHeaderBytes)) {
        out.torn = !journal.isEmpty();
        return out;
    }
    out.belongs = true;
    out.wholeBytes = readEntries(journal, document,
                                 [&](std::uint64_t, std::string_view text) { out.texts.push_back(text); });
    out.torn = out.wholeBytes != journal.size();
    return out;
}

// ---- The next journal

namespace {
constexpr char kNextMagic[8] = {'Z', 'V', 'J', 'N', 'E', 'X', 'T', '1'};
// A record's text begins with a byte no entry's text (a JSON object) can begin with.
constexpr char kRecordMark[4] = {'\0', 'd', 'o', 'c'};
constexpr qsizetype kRecordText = 4 + 16;
}  // namespace

JournalTie journalEnd(QByteArrayView current, qsizetype wholeBytes) {
    return {std::uint64_t(wholeBytes), StreamDigest::of(current.first(wholeBytes))};
}

QByteArray nextJournalHeader(const JournalTie& follows) {
    return headerOf(kNextMagic, follows);
}

QByteArray journalDocumentRecord(const JournalTie& follows, std::uint64_t seq, const JournalTie& document) {
    QByteArray text(kRecordMark, 4);
    put64(text, document.bytes);
    put64(text, document.digest);
    return journalEntry(follows, seq, std::string_view(text.constData(), std::size_t(text.size())));
}

// The caller does not say what the journal follows, so the tie is taken from the header itself and
// proved by building the header again from it.
NextJournalContents readNextJournal(QByteArrayView next) {
    NextJournalContents out;
    if (next.size() < kJournalHeaderBytes) {
        out.torn = !next.isEmpty();
        return out;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(next.data());
    const JournalTie follows{read64(p + 8), read64(p + 16)};
    if (nextJournalHeader(follows) != next.first(kJournalHeaderBytes)) {
        out.torn = true;
        return out;
    }
    out.whole = true;
    out.follows = follows;
    // A record uses up a number like any entry: entry, record, entry give two texts, one document
    // and sealed 3, so what is appended next must be number 4.
    out.wholeBytes = readEntries(next, follows, [&](std::uint64_t seq, std::string_view text) {
        if (text.size() == std::size_t(kRecordText) && std::memcmp(text.data(), kRecordMark, 4) == 0) {
            const auto* r = reinterpret_cast<const unsigned char*>(text.data()) + 4;
            out.documents.push_back({read64(r), read64(r + 8)});
        } else {
            out.texts.push_back(text);
        }
        out.sealed = seq;
    });
    out.torn = out.wholeBytes != next.size();
    return out;
}

std::optional<MergedJournal> mergeJournals(const JournalTie& document,
                                           const std::optional<QByteArray>& current, QByteArrayView next) {
    const JournalContents now = current ? readJournal(*current, document) : JournalContents{};
    const NextJournalContents after = readNextJournal(next);
    const auto sealed = [&](QByteArray head, std::uint64_t from) {
        MergedJournal m{std::move(head), from};
        // Each text is sealed anew, as its old check was made with the next journal's tie and
        // numbering. After five entries of the current journal, the first two texts become numbers
        // 6 and 7.
        for (std::string_view text : after.texts) m.bytes += journalEntry(document, ++m.entries, text);
        return m;
    };
    // belongs is set only when there is a current journal, so current has a value here. Cutting at
    // wholeBytes drops a torn tail, and the added entries join right after the last whole one.
    if (now.belongs && after.whole && after.follows == journalEnd(*current, now.wholeBytes))
        return sealed(current->first(now.wholeBytes), now.texts.size());
    if (after.whole && std::ranges::find(after.documents, document) != after.documents.end())
        return sealed(journalHeader(document), 0);
    if (now.belongs) return MergedJournal{*current, now.texts.size()};
    return std::nullopt;
}

// ---- Replay

namespace {
// One entry read: its lists' steps with their records, and the settings it sets.
struct ReadEntry {
    bool ok = false;
    std::vector<std::pair<std::size_t, std::unique_ptr<JournalSteps>>> lists;  // by the list's place
    std::optional<AppSettings> settings;
};

// ok is set only once every key has been read, so an unknown list, settings that are not an object
// or a thrown error leave the entry unusable as a whole. Errors are caught here because this runs
// on worker threads, which they must not leave.
void readEntry(std::string_view text, QuickParser& parser,
               const std::vector<std::unique_ptr<DocumentList>>& lists, const PinHasher& pins,
               ReadEntry& out) {
    try {
        // The quick parser takes only what parseJson takes, and reads it alike; it refuses the rest.
        Json tree;
        std::optional<JsonIn> entry = parser.parse(text, 0);
        if (!entry) {
            tree = parseJson(text);
            entry = JsonIn(tree);
        }
        if (entry->kind() != JsonIn::Kind::Object) return;
        for (const auto& [key, value] : entry->members()) {
            if (key == "settings") {
                if (value.kind() != JsonIn::Kind::Object) return;
                out.settings = AppSettings::fromJson(value);
                continue;
            }
            std::size_t k = 0;
            while (k < lists.size() && key != lists[k]->key()) ++k;
            if (k == lists.size()) return;  // a list the document does not have
            out.lists.emplace_back(k, lists[k]->readSteps(value, pins));
        }
        out.ok = true;
    } catch (const std::exception&) {
        out.lists.clear();
        out.settings.reset();
    }
}
}  // namespace

// One set of lists serves both stages: the place noted while reading is looked up in this same
// vector when applying.
struct ReadEntries::Data {
    std::vector<std::unique_ptr<DocumentList>> lists = makeDocumentLists();
    std::vector<ReadEntry> read;
};

ReadEntries::ReadEntries(const std::vector<std::string_view>& texts, const PinHasher& pins)
    : data_(std::make_unique<Data>()) {
    // Parsing the entries and making their records is nearly all the work of a replay.
    const auto& lists = data_->lists;
    auto& read = data_->read;
    // Sized before any thread starts, so each result has its fixed place and threads writing
    // different ones need no lock.
    read.resize(texts.size());
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        QuickParser parser;
        SharedTexts shared;
        constexpr std::size_t kBatch = 16;
        for (std::size_t from = next.fetch_add(kBatch); from < texts.size(); from = next.fetch_add(kBatch))
            for (std::size_t i = from; i < std::min(texts.size(), from + kBatch); ++i)
                readEntry(texts[i], parser, lists, pins, read[i]);
    };
    // Threads of its own: the document's reader, which may run meanwhile, takes the shared pool.
    constexpr std::size_t kEntriesEach = 256;
    // One helper per 256 entries, at most one less than the ideal thread count, since the calling
    // thread works too. With 8 threads and 1000 entries that is min(7, 3) = 3 helpers; below 256
    // entries there are none.
    const int helpers = int(std::min<std::size_t>(std::size_t(std::max(1, QThread::idealThreadCount()) - 1),
                                                  texts.size() / kEntriesEach));
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(1, helpers));
    for (int i = 0; i < helpers; ++i) pool.start(work);
    work();
    // The helpers hold references to this call's locals and fill read, so they must end before it
    // returns.
    pool.waitForDone();
}

ReadEntries::~ReadEntries() = default;
ReadEntries::ReadEntries(ReadEntries&&) noexcept = default;
ReadEntries& ReadEntries::operator=(ReadEntries&&) noexcept = default;

// The data is gone after the first call, or once this object has been moved from, and a later call
// returns 0.
std::size_t ReadEntries::applyTo(StoreData& d) {
    if (!data_) return 0;
    const auto& lists = data_->lists;
    std::vector<std::unique_ptr<ListReplay>> replays(lists.size());
    std::size_t applied = 0;
    for (ReadEntry& entry : data_->read) {
        // Stops rather than skips: the steps of later entries count over the lists as this one
        // would have left them.
        if (!entry.ok) break;
        // Every part is checked first: an entry goes in whole or not at all.
        bool fits = true;
        for (auto& [k, steps] : entry.lists) {
            if (!replays[k]) replays[k] = lists[k]->replay(d);
            fits = fits && steps->fits(*replays[k]);
        }
        if (!fits) break;
        for (auto& [k, steps] : entry.lists) steps->apply(*replays[k]);
        if (entry.settings) d.settings = *entry.settings;
        ++applied;
    }
    // Runs after an early stop too, for the entries that did go in.
    for (auto& r : replays)
        if (r) r->finish();
    data_.reset();
    return applied;
}

std::size_t replayJournal(StoreData& d, const std::vector<std::string_view>& texts, const PinHasher& pins) {
    return ReadEntries(texts, pins).applyTo(d);
}

}  // namespace zv
