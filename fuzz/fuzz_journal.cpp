// The journal beside the document, as loading reads it. The first byte of an input says what the
// rest is: raw journal bytes (mostly refused by their checks), or entry texts separated by NUL bytes,
// which the target frames as the saver does and then tears, reorders or ties to another document as
// the first byte's bits say. Besides crashes: an entry goes in whole or not at all, the entries read
// are applied in order and stop at the first that does not fit, and only a journal tied to the
// document is read at all.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/change_journal.h"
#include "data/store_document.h"
#include "fuzz_support.h"

using namespace zv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    AppStore& store = fuzz::shop().store;
    const StoreData base = inside(store);
    const JournalTie tie{4242, 0x1234567890abcdefull};
    const std::uint8_t mode = data[0];
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    QByteArray journal;
    std::size_t framed = 0;
    if (!(mode & 1)) {
        journal = rest;
    } else {
        const QList<QByteArray> parts = rest.split('\0');
        std::vector<QByteArray> texts(parts.begin(), parts.end());
        framed = texts.size();
        if ((mode & 2) && texts.size() > 1) std::swap(texts[0], texts[1]);
        const JournalTie other{tie.bytes + 1, tie.digest};
        journal = journalHeader((mode & 4) ? other : tie);
        for (std::size_t i = 0; i < texts.size(); ++i)
            journal += journalEntry(tie, i + 1,
                                    std::string_view(texts[i].constData(), std::size_t(texts[i].size())));
        if (mode & 8) journal.chop(qsizetype(mode >> 4) + 1);
    }

    const JournalContents read = readJournal(journal, tie);
    if ((mode & 1) && (mode & 4) && (read.belongs || !read.texts.empty()))
        fuzz::broken("a journal tied to another document was read");
    if (qsizetype(read.texts.size()) > journal.size() / 12)
        fuzz::broken("more entries than the journal can hold");
    if ((mode & 1) && !(mode & 4) && !(mode & 8) && !(mode & 2) && read.texts.size() != framed)
        fuzz::broken("a whole journal was not read in full");

    // All at once, and one at a time: the same, and an entry refused leaves the data as it was.
    StoreData all = base;
    const std::size_t applied = replayJournal(all, read.texts, inside(store).pins());
    StoreData one = base;
    std::size_t oneByOne = 0;
    for (std::string_view text : read.texts) {
        const Json before = writeDocument(one);
        if (replayJournal(one, {text}, inside(store).pins()) == 0) {
            if (writeDocument(one) != before) fuzz::broken("a refused entry changed the data");
            break;
        }
        ++oneByOne;
    }
    if (oneByOne != applied) fuzz::broken("entries applied together and one by one differ in number");
    if (writeDocument(all) != writeDocument(one))
        fuzz::broken("entries applied together and one by one differ");
    return 0;
}
