#pragma once

// The shop's document: one JSON object with the lists in the order of their table (store_lists.h),
// each under its key, and "settings" last.
//
// Reading is strict: a list that is not a list of objects, or a record of the wrong form, fails the
// whole document with ReadError; missing or null lists are empty; keys it does not know are ignored.
// A document without cashiers fails with "old or empty data".

#include <QByteArray>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/changes.h"
#include "data/json_read.h"
#include "data/pin_hash.h"
#include "data/save_cache.h"
#include "data/store_data.h"
#include "platform/atomic_file.h"

namespace zv {

inline constexpr char kOldOrEmptyData[] = "old or empty data";

// One part of a document being written, `"key":[...]` of one list or the settings: its text is put
// together on the writer thread (`format`, which gives its length), then handed out in pieces
// (`write`, once formatted, as often as asked and from any thread), as UTF-8.
struct PartWriter {
    std::function<qsizetype()> format;
    Utf8Pieces write;
    // Before `format`, on the writer thread: appends to `out` the journal's `"key":...` of what
    // changed since `base`, the same part of an earlier document; false when nothing did.
    std::function<bool(const PartWriter& base, std::string& out)> changes;
    std::shared_ptr<const void> state;  // what `changes` compares with (the blocks, the settings' text)
};

// Replaying a journal (change_journal.h): one list as the entries change it, from the first entry
// to the last, so that records are put in and taken out without moving the rest of the list each time.
class ListReplay {
  public:
    virtual ~ListReplay() = default;
    virtual std::size_t size() const = 0;
    // Hands the list back to the data it was taken from; once, after the last entry.
    virtual void finish() = 0;
};

// One entry's steps for one list, read with their records (on any thread); then, on the replaying
// thread, checked against the list and put in.
class JournalSteps {
  public:
    virtual ~JournalSteps() = default;
    virtual bool fits(const ListReplay& list) const = 0;
    // Only after fits(), on the replay of the same list.
    virtual void apply(ListReplay& list) = 0;
};

// Records of one list read on their own, before they are put into it.
class RecordBatch {
  public:
    virtual ~RecordBatch() = default;
};

// One list of the document: how it is read, written, and cached between saves.
class DocumentList {
  public:
    virtual ~DocumentList() = default;
    virtual const char* key() const = 0;
    virtual void clear(StoreData& d) const = 0;
    virtual void read(StoreData& d, JsonIn element, const PinHasher& pins) const = 0;
    // For reading records side by side: batches of `count` empty places, each record read into its own
    // place on any thread, then the batches put at the end of the list in their order.
    virtual std::unique_ptr<RecordBatch> makeBatch(std::size_t count) const = 0;
    virtual void readInto(RecordBatch& batch, std::size_t place, JsonIn element,
                          const PinHasher& pins) const = 0;
    virtual void append(StoreData& d, std::vector<std::unique_ptr<RecordBatch>>& batches) const = 0;
    virtual Json write(const StoreData& d) const = 0;
    // A journal entry's steps for this list (see change_journal.h), their records read. Throws
    // ReadError when they are not steps.
    virtual std::unique_ptr<JournalSteps> readSteps(JsonIn steps, const PinHasher& pins) const = 0;
    // This list of `d`, taken over by a replay until its finish().
    virtual std::unique_ptr<ListReplay> replay(StoreData& d) const = 0;
    // UI thread: brings this list's save cache in line with the data and returns the writer of its
    // part, which works only on copies. `helpers` may share the work while the UI thread waits.
    virtual PartWriter snapshot(const StoreData& d, bool verify, QThreadPool* helpers) = 0;
    // The same for a commit that named its changes (see ListSaveCache::refreshNamed).
    virtual PartWriter snapshotNamed(const StoreData& d, const Changes& changes, bool verify,
                                     QThreadPool* helpers) = 0;
    // UI thread: compares the save cache with the data from the cursor on until `timeUp()`.
    virtual Sweep sweep(const StoreData& d, SweepCursor& cursor,
                        const std::function<bool()>& timeUp) const = 0;
};

// The lists of the table in document order, each with an empty save cache.
std::vector<std::unique_ptr<DocumentList>> makeDocumentLists();

StoreData readDocument(const Json& doc, const PinHasher& pins);
// The same from the document's text, without building the whole tree first: a large shop loads
// several times faster this way.
StoreData readDocumentText(const QByteArray& utf8, const PinHasher& pins);
// The same result, or the same error, several times faster again: the records are parsed on their
// own and read side by side on `pool` and the calling thread. A document that is not in the writer's
// plain form (a repeated list, a byte order mark, a number or nesting at the edge of the rules, any
// fault) is left to readDocumentText, so that whatever it decides stands; `sideBySide` tells which.
StoreData readDocumentParallel(const QByteArray& utf8, const PinHasher& pins, QThreadPool& pool,
                               bool* sideBySide = nullptr);
Json writeDocument(const StoreData& d);

}  // namespace zv
