#include "data/change_journal.h"

#include <QtEndian>
#include <cstring>
#include <functional>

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

std::uint64_t entryCheck(const JournalTie& tie, std::uint64_t seq, std::string_view text) {
    StreamDigest d(tie.digest ^ (seq * kP3));
    d.add(QByteArrayView(text.data(), qsizetype(text.size())));
    return d.value() ^ tie.bytes;
}
}  // namespace

QByteArray journalHeader(const JournalTie& tie) {
    QByteArray h(kMagic, 8);
    put64(h, tie.bytes);
    put64(h, tie.digest);
    put64(h, StreamDigest::of(h));
    return h;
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

JournalContents readJournal(QByteArrayView journal, const JournalTie& document) {
    JournalContents out;
    if (journal.size() < kJournalHeaderBytes ||
        journalHeader(document) != journal.first(kJournalHeaderBytes)) {
        out.torn = !journal.isEmpty();
        return out;
    }
    out.belongs = true;
    const auto* p = reinterpret_cast<const unsigned char*>(journal.data());
    qsizetype at = kJournalHeaderBytes;
    for (std::uint64_t seq = 1;; ++seq) {
        const qsizetype left = journal.size() - at;
        if (left < kEntryHead) break;
        const std::uint32_t len = read32(p + at);
        if (len > kMaxEntry || qsizetype(len) > left - kEntryHead) break;
        const std::string_view text(journal.data() + at + kEntryHead, len);
        if (read64(p + at + 4) != entryCheck(document, seq, text)) break;
        out.texts.push_back(text);
        at += kEntryHead + len;
    }
    out.wholeBytes = at;
    out.torn = at != journal.size();
    return out;
}

// ---- Replay

std::size_t replayJournal(StoreData& d, const std::vector<std::string_view>& texts, const PinHasher& pins) {
    SharedTexts shared;
    const auto lists = makeDocumentLists();
    std::size_t applied = 0;
    for (std::string_view text : texts) {
        try {
            const Json entry = parseJson(text);
            if (!entry.is_object()) throw ReadError("an entry is not an object");
            // Every part is read and checked first: an entry goes in whole or not at all.
            std::vector<std::function<void(StoreData&)>> steps;
            for (const auto& [key, value] : entry.items()) {
                if (key == "settings") {
                    if (!value.is_object()) throw ReadError("\"settings\": an object was expected");
                    steps.push_back(
                        [s = AppSettings::fromJson(value)](StoreData& data) { data.settings = s; });
                    continue;
                }
                const DocumentList* list = nullptr;
                for (const auto& l : lists)
                    if (key == l->key()) list = l.get();
                if (!list) throw ReadError("an entry names a list the document does not have");
                steps.push_back(list->readSplices(d, value, pins));
            }
            for (auto& step : steps) step(d);
        } catch (const std::exception&) {
            break;
        }
        ++applied;
    }
    return applied;
}

}  // namespace zv
