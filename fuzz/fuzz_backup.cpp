// A backup file, as the restore reads it. Besides crashes: a refused file changes nothing; an
// accepted one is stored as the store holds it, and that document, and a new backup of it, are
// accepted again with the same records.

#include <QCoroTask>
#include <cstddef>
#include <cstdint>

#include "data/store_document.h"
#include "fuzz_support.h"

using namespace zv;

namespace {
// Where every input starts: a fresh shop.
const std::string& baseline() {
    static const std::string text = [] {
        AppStore& store = fuzz::shop().store;
        QCoro::waitFor(store.load(false));
        return fuzz::written(store);
    }();
    return text;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Shop& shop = fuzz::shop();
    AppStore& store = shop.store;
    const std::string& before = baseline();
    if (!fuzz::loadInto(store, QByteArray::fromStdString(before))) fuzz::broken("the baseline is refused");
    inside(store).currentCashier = inside(store).cashiers.front();

    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<Refusal> refused = QCoro::waitFor(store.importBackup(text));
    if (refused) {
        if (fuzz::written(store) != before) fuzz::broken("a refused backup changed the store");
        if (store.currentCashier != store.cashiers.front()) fuzz::broken("a refused backup signed out");
        return 0;
    }

    const std::string restored = fuzz::written(store);
    const auto stored = shop.prefs.getString(QString::fromLatin1(AppStore::kDocumentKey));
    if (!stored || stored->toStdString() != restored) fuzz::broken("the restored data is not what is stored");
    if (!fuzz::loadInto(store, stored->toUtf8()))
        fuzz::broken("the restored document is refused at start", restored);
    if (fuzz::written(store) != restored) fuzz::broken("the restored document loads differently", restored);

    const BackupFile again = store.exportBackup();
    if (QCoro::waitFor(store.importBackup(again.text)))
        fuzz::broken("a new backup of it is refused", restored);
    Json expected = parseJson(restored);
    expected["settings"]["lastBackup"] = again.at.toStdString();
    if (inside(store)._toJson() != expected)
        fuzz::broken("a new backup of it restores differently", restored);
    return 0;
}
