#pragma once

// The journal beside the shop's document: what each commit changed, appended and synced, so that a
// commit is on the disk long before the whole document is written again.
//
// A journal begins with a header that ties it to one document (its length and digest), followed by
// entries: each a length, a check and a text. The check covers the text, the entry's place in the
// journal and the document's digest, so that an entry cut short, out of its place or from another
// journal stops the reading there. An entry's text is a JSON object: per list that changed, its key
// and a list of steps over the records in order (a count kept, a negative count dropped, a list of
// records put there; the rest is kept), and "settings" when they changed.

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/pin_hash.h"
#include "data/store_data.h"

namespace zv {

// A 64-bit digest of bytes given in pieces of any size (XXH64): fast enough to go over a large
// document as it is written and when it is read.
class StreamDigest {
  public:
    StreamDigest() : StreamDigest(0) {}
    explicit StreamDigest(std::uint64_t seed);
    void add(QByteArrayView bytes);
    std::uint64_t value() const;
    static std::uint64_t of(QByteArrayView bytes, std::uint64_t seed = 0);

  private:
    void stripe(const unsigned char* p);
    std::uint64_t seed_;
    std::uint64_t v_[4];
    unsigned char held_[32];
    std::size_t heldBytes_ = 0;
    std::uint64_t total_ = 0;
};

// Which document a journal follows.
struct JournalTie {
    std::uint64_t bytes = 0;
    std::uint64_t digest = 0;
    bool operator==(const JournalTie&) const = default;
    static JournalTie of(QByteArrayView document);
};

inline constexpr qsizetype kJournalHeaderBytes = 32;

QByteArray journalHeader(const JournalTie& tie);
// Entry number `seq` (the first is 1) of the journal tied to `tie`.
QByteArray journalEntry(const JournalTie& tie, std::uint64_t seq, std::string_view text);

struct JournalContents {
    bool belongs = false;                 // the header is whole and names this document
    std::vector<std::string_view> texts;  // the texts of the whole entries in order, into the journal
    qsizetype wholeBytes = 0;             // the header and those entries
    bool torn = false;                    // bytes after them: an entry cut short or not of this journal
};

// The entries of `journal` that follow `document`; nothing when the journal belongs to another.
JournalContents readJournal(QByteArrayView journal, const JournalTie& document);

// ---- The next journal
//
// While the document is written whole again, commits go on into a second journal, the next one. Its
// header names where the current journal ended when the write began (its whole length and their
// digest, journalEnd()); its entries are sealed as the current journal's are, with that end in place
// of a document. Once the new document is written, and before it takes the old one's place, a record
// naming it is appended among the entries, so that a start finds which journals follow whichever
// document it reads. The entries of the next journal then follow the new document, and the next
// journal is merged into the current one's place (mergeJournals()).

// The tie a next journal names: the current journal's first `wholeBytes` and their digest.
JournalTie journalEnd(QByteArrayView current, qsizetype wholeBytes);
QByteArray nextJournalHeader(const JournalTie& follows);
// The record, numbered `seq` among the next journal's entries, that names the document written.
QByteArray journalDocumentRecord(const JournalTie& follows, std::uint64_t seq, const JournalTie& document);

struct NextJournalContents {
    bool whole = false;  // the header is whole
    JournalTie follows;
    std::vector<std::string_view> texts;  // the entries' texts in order, without the records
    std::vector<JournalTie> documents;    // the documents its records name
    std::uint64_t sealed = 0;             // entries and records: the next one's number less one
    qsizetype wholeBytes = 0;
    bool torn = false;
};
NextJournalContents readNextJournal(QByteArrayView next);

// The one journal that says what the current and the next journal beside `document` say: the current
// journal's whole entries then the next one's, when the document is the one the current journal
// follows and the next journal follows its end; the next journal's entries alone when one of its
// records names the document (the new document is in its place); the current journal as it is when
// it belongs to the document and the next one follows neither (a merge done before). None when
// neither journal follows the document. `entries`: how many whole entries it holds.
struct MergedJournal {
    QByteArray bytes;
    std::uint64_t entries = 0;
};
std::optional<MergedJournal> mergeJournals(const JournalTie& document,
                                           const std::optional<QByteArray>& current, QByteArrayView next);

// The entries' texts read into what they change, side by side on threads of their own: on any
// thread, and before the data they go into is there (a start reads the journal beside the document).
class ReadEntries {
  public:
    ReadEntries(const std::vector<std::string_view>& texts, const PinHasher& pins);
    ~ReadEntries();
    ReadEntries(ReadEntries&&) noexcept;
    ReadEntries& operator=(ReadEntries&&) noexcept;
    // Applies them to `d` in order, each whole or not at all, and stops at the first that does not
    // fit the data; how many were applied. Once.
    std::size_t applyTo(StoreData& d);

  private:
    struct Data;
    std::unique_ptr<Data> data_;
};

// The same in one call.
std::size_t replayJournal(StoreData& d, const std::vector<std::string_view>& texts, const PinHasher& pins);

}  // namespace zv
