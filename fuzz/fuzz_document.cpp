// The stored document, as loading reads it. Besides crashes: the two readers (loading's text reader
// and the restore's tree) agree on every input, and every accepted document, written back, is
// accepted again and written the same, so that no save can lose the shop at the next start.

#include <cstddef>
#include <cstdint>

#include "data/store_document.h"
#include "fuzz_support.h"

using namespace zv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    AppStore& store = fuzz::shop().store;
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));

    bool byTree = false;
    try {
        StoreData d = readDocument(parseJson(std::string_view(text.constData(), size)), store.pins());
        store._prepareData(d);
        byTree = true;
    } catch (const ReadError&) {
    }
    const bool byText = fuzz::loadInto(store, text);
    if (byText != byTree) fuzz::broken(byText ? "only the text reader accepts" : "only the tree accepts");
    if (!byText) return 0;

    const std::string once = fuzz::written(store);
    if (!fuzz::loadInto(store, QByteArray::fromStdString(once)))
        fuzz::broken("a written document is refused", once);
    const std::string twice = fuzz::written(store);
    if (twice != once) fuzz::broken("a written document reads back differently", once + "\n" + twice);
    return 0;
}
