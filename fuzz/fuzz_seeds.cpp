// Writes the seed inputs of the fuzz targets into DIR/document and DIR/backup: the demonstration
// shop's stored document and a backup of it, and for every list of the document a small one that
// holds only that list's first records. libFuzzer mutates small inputs many times faster, and with
// them the large document is no longer the only way to each reader.
//   fuzz_seeds DIR

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <cstdio>

#include "fuzz_support.h"

using namespace zv;

namespace {
bool put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    AppStore& store = fuzz::shop().store;
    QCoro::waitFor(store.load(true));  // the demonstration shop
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const BackupFile backup = store.exportBackup();
    bool ok = put(dir + "/document/demo.json", QByteArray::fromStdString(fuzz::written(store))) &&
              put(dir + "/backup/demo.json", backup.text.toUtf8());
    Json envelope = Json::parse(backup.text.toStdString());
    const Json data = envelope["data"];
    for (const auto& [key, value] : data.items()) {
        Json part = Json::object();
        if (value.is_array()) {
            Json first = Json::array();
            for (size_t i = 0; i < value.size() && i < 2; ++i) first.push_back(value[i]);
            part[key] = first;
        } else {
            part[key] = value;
        }
        envelope["data"] = part;
        const QString name = QString::fromStdString(key) + ".json";
        ok = ok && put(dir + "/document/" + name, QByteArray::fromStdString(part.dump())) &&
             put(dir + "/backup/" + name, QByteArray::fromStdString(envelope.dump()));
    }
    if (!ok) std::fprintf(stderr, "fuzz_seeds: cannot write under %s\n", argv[1]);
    return ok ? 0 : 1;
}
