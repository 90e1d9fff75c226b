// Backup and restore: the backup file is the store's document inside a small envelope.
//
// The "last backup" stamp only ever names a file that was written: exporting builds the envelope
// with its stamp and changes nothing, and the caller hands the stamp back once the file is on disk.
// A restore reads the backup into data of its own and takes it over only when all of it could be
// read, the data it replaces has been kept aside and the restored data is stored, so a refused
// restore leaves the program on the data it had.

#include <QCoroFuture>

#include "data/store_document.h"
#include "data/store_engine.h"

namespace zv {

namespace {
const std::string kBackupApp = "zarvela-backup";
constexpr int kBackupVersion = 1;

const QString kNotOurs = QStringLiteral("هذا الملف ليس نسخة من زرفيلا");
const QString kTooNew = QStringLiteral("هذه النسخة من إصدار أحدث. حدّث زرفيلا أولًا");
const QString kNotKeptAside = QStringLiteral("تعذّر حفظ نسخة من بياناتك الحالية، فمحصلش استرجاع");
const QString kNotStored = QStringLiteral("تعذّر حفظ البيانات المسترجعة على الجهاز، فرجعت بياناتك زي ما كانت");
}  // namespace

BackupFile StoreEngine::exportBackup() const {
    const QString at = clock_.now().toIso();
    Json data = _toJson();
    data["settings"]["lastBackup"] = jtext(at);  // the document as it will stand once the file is written

    Json envelope = Json::object();
    envelope["app"] = kBackupApp;
    envelope["v"] = kBackupVersion;
    envelope["at"] = jtext(at);
    envelope["shop"] = jtext(settings.storeName);
    envelope["data"] = std::move(data);
    return BackupFile{qs(envelope.dump()), at};
}

void StoreEngine::backupWritten(const QString& at) {
    settings.lastBackup = at;
    _commit(Changes{});  // the settings are looked at on every save
}

QCoro::Task<std::optional<Refusal>> StoreEngine::importBackup(QString text) {
    Json envelope;
    try {
        const QByteArray utf8 = text.toUtf8();
        envelope = parseJson(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    } catch (const ReadError& e) {
        co_return e;
    }
    if (!envelope.is_object()) co_return ReadError("the backup is not an object");

    const auto app = envelope.find("app");
    const auto data = envelope.find("data");
    if (app == envelope.end() || *app != kBackupApp || data == envelope.end() || !data->is_object())
        co_return Refusal(kNotOurs);

    const auto v = envelope.find("v");
    if (v != envelope.end() && !v->is_null()) {
        if (!v->is_number()) co_return ReadError("the backup's version is not a number");
        if (v->get<double>() > kBackupVersion) co_return Refusal(kTooNew);
    }

    StoreData restored;
    try {
        restored = readDocument(*data, pins_);
        _prepareData(restored);
    } catch (const std::exception& e) {
        co_return ReadError(e.what());
    }

    // The restored data is the store's from here on: work that commits while the replaced data is
    // being kept aside (the online link's timer) acts on it. No save may store it before that copy
    // is stored; without the copy the replaced data would be lost for good.
    const QByteArray previous = QByteArray::fromStdString(_toJson().dump());
    StoreData replaced = std::move(static_cast<StoreData&>(*this));
    _adoptData(std::move(restored));
    saver_->keepFirst(QString::fromLatin1(kBeforeRestoreKey), previous);
    const quint64 commits = commits_;
    const bool saved = co_await _save();
    const bool keptAside = !saver_->keepingFirst();
    if (!keptAside || !saved) {
        // Without the copy the replaced data would be lost for good; without the restored data on
        // disk the next start would find the replaced data anyway. Either way the program goes on
        // with the data it had, which is the data on disk.
        saver_->dropKeepFirst();
        _adoptData(std::move(replaced));
        saver_->prime(*this);                // its copies are of the restored records
        if (commits_ != commits) _commit();  // listeners saw the restored data meanwhile
        co_return Refusal(keptAside ? kNotStored : kNotKeptAside);
    }

    currentCashier.reset();
    _tell(StoreChange::everything());
    co_return std::nullopt;
}

}  // namespace zv
