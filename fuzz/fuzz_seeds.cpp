// Writes the seed inputs of the fuzz targets into DIR/document and DIR/backup: the demonstration
// shop's stored document, and a backup of it.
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
    const bool ok = put(dir + "/document/demo.json", QByteArray::fromStdString(fuzz::written(store))) &&
                    put(dir + "/backup/demo.json", store.exportBackup().text.toUtf8());
    if (!ok) std::fprintf(stderr, "fuzz_seeds: cannot write under %s\n", argv[1]);
    return ok ? 0 : 1;
}
