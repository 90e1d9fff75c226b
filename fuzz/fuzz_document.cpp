// The stored document, as loading reads it. Besides crashes: the readers (loading's, side by side,
// the streaming text reader and the restore's tree) agree on every input, the first two to the
// message, and every accepted document, written back, is accepted again and written the same, so
// that no save can lose the shop at the next start.

#include <QThreadPool>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "data/store_document.h"
#include "fuzz_support.h"

using namespace zv;

namespace {
// The document as read, or the reader's message.
struct Outcome {
    Json doc;
    std::string message;
};

Outcome outcome(const std::function<StoreData()>& read) {
    try {
        return {writeDocument(read()), {}};
    } catch (const ReadError& e) {
        return {{}, e.what()};
    }
}

// A PIN stored in the clear is hashed anew with a random salt at every reading: such a cashier's salt
// and hash differ between two readings and are left out of the comparison; a salt that was read is
// the same in both, and so must its hash be.
void setAsideNewSalts(Json& a, Json& b) {
    if (!a.contains("cashiers") || !b.contains("cashiers") || a["cashiers"].size() != b["cashiers"].size())
        return;
    for (std::size_t i = 0; i < a["cashiers"].size(); ++i) {
        Json &x = a["cashiers"][i], &y = b["cashiers"][i];
        if (x.value("pinSalt", Json()) == y.value("pinSalt", Json())) continue;
        for (Json* c : {&x, &y}) {
            c->erase("pinSalt");
            c->erase("pinHash");
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    AppStore& store = fuzz::shop().store;
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));

    bool byTree = false;
    try {
        StoreData d = readDocument(parseJson(std::string_view(text.constData(), size)), inside(store).pins());
        inside(store)._prepareData(d);
        byTree = true;
    } catch (const ReadError&) {
    }
    static QThreadPool pool;
    Outcome alone = outcome([&] { return readDocumentText(text, inside(store).pins()); });
    Outcome shared = outcome([&] { return readDocumentParallel(text, inside(store).pins(), pool); });
    setAsideNewSalts(alone.doc, shared.doc);
    if (shared.doc != alone.doc || shared.message != alone.message)
        fuzz::broken("the readers side by side and alone differ",
                     shared.message + shared.doc.dump() + "\n" + alone.message + alone.doc.dump());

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
