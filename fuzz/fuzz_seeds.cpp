// Writes the seed inputs of the fuzz targets into DIR/document and DIR/backup: the demonstration
// shop's stored document and a backup of it, and for every list of the document a small one that
// holds only that list's first records. libFuzzer mutates small inputs many times faster, and with
// them the large document is no longer the only way to each reader.
// Besides, for these two and for DIR/platform, the shapes of hostile text, too large to keep in the
// sources: nesting as deep as the text is long, objects of a great many keys, huge strings, each
// somewhere a reader looks; scripts/fuzz.sh runs every input under a time limit.
//   fuzz_seeds DIR

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_support.h"

using namespace zv;

namespace {
bool put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Each below 1 MB, the longest input scripts/fuzz.sh lets libFuzzer take.
std::string deep(int levels, bool objects) {
    std::string out;
    for (int i = 0; i < levels; ++i) out += objects ? "{\"a\":" : "[";
    out += '1';
    out.append(std::size_t(levels), objects ? '}' : ']');
    return out;
}

// Members "k00000":0,... without the braces.
std::string manyKeys(int count) {
    std::string out;
    char key[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(key, sizeof key, "%s\"k%05d\":%d", i ? "," : "", i, i % 7);
        out += key;
    }
    return out;
}

// A string's text with its quotes, plain letters and escapes by turns.
std::string hugeString(std::size_t bytes) {
    std::string out = "\"";
    while (out.size() < bytes) out += "abcdefghij\\n\\u0645";
    return out + '"';
}

struct Hostile {
    const char* name;
    std::string text;
};

// One record, in its place: `x` stands for the hostile value.
std::vector<Hostile> hostileDocuments() {
    const std::string cashier = R"({"id":"c-admin","name":"المدير","pin":"1234","admin":true)";
    auto inRecord = [&](const std::string& members) {
        return R"({"cashiers":[)" + cashier + "," + members + "}]}";
    };
    const std::string many = manyKeys(75000), huge = hugeString(900000);
    return {
        {"deep-lists-in-a-record", inRecord("\"x\":" + deep(100000, false))},
        {"deep-objects-in-the-settings",
         R"({"cashiers":[)" + cashier + R"(}],"settings":)" + deep(60000, true) + "}"},
        {"deep-beside-the-lists", R"({"cashiers":[)" + cashier + R"(}],"x":)" + deep(100000, false) + "}"},
        {"many-keys-in-a-record", inRecord(many)},
        {"many-keys-in-a-record-after-a-byte-order-mark", "\xef\xbb\xbf" + inRecord(many)},
        {"many-keys-in-a-map", R"({"cashiers":[)" + cashier +
                                   R"(}],"products":[{"id":"p","name":"ق","cashierStock":{)" + many + "}}]}"},
        {"many-keys-in-the-document", R"({"cashiers":[)" + cashier + "}]," + many + "}"},
        {"huge-string", R"({"cashiers":[)" + cashier + R"(}],"products":[{"id":"p","name":)" + huge + "}]}"},
    };
}

// A document inside a backup's envelope; a byte order mark stays in front.
std::string backupOf(std::string data) {
    const std::string mark = "\xef\xbb\xbf";
    const bool marked = data.starts_with(mark);
    if (marked) data.erase(0, mark.size());
    return (marked ? mark : std::string()) +
           R"({"app":"zarvela-backup","v":1,"at":"2026-03-01T10:00:00.000","shop":"ز","data":)" + data + "}";
}

// The platform's answers (see platform_answers.h): a good connection test and then the hostile one.
std::vector<Hostile> hostileAnswers() {
    const std::string shop =
        "GET /shop.json\n200\n\n{\"shop\":{\"id\":77,\"name\":\"م\",\"currency\":\"EGP\"}}\n~~~\n";
    auto orders = [](const std::string& order) {
        return "GET /orders.json\n200\n\n{\"orders\":[{\"id\":501,\"status\":\"delivered\",\"created_at\":"
               "\"2026-03-01T09:00:00Z\",\"line_items\":[{\"product_id\":\"op-1\",\"quantity\":1,\"price\":"
               "\"10\"}]," +
               order + "}]}";
    };
    const std::string many = manyKeys(75000), huge = hugeString(900000);
    return {
        {"deep-shop", "GET /shop.json\n200\n\n{\"shop\":{\"id\":77,\"name\":" + deep(100000, false) + "}}"},
        {"deep-refusal", "GET /shop.json\n500\n\n{\"errors\":" + deep(60000, true) + "}"},
        {"deep-order", shop + orders("\"note\":" + deep(100000, false))},
        {"deep-bulk-errors", shop +
                                 "POST /products/bulk.json\n422\n\n{\"results\":[{\"index\":0,\"errors\":" +
                                 deep(100000, false) + "}]}"},
        {"many-keys-shop", "GET /shop.json\n200\n\n{\"shop\":{" + many + ",\"id\":77,\"name\":\"م\"}}"},
        {"many-keys-order", shop + orders(many)},
        {"many-keys-refusal", "GET /shop.json\n422\n\n{" + many + ",\"errors\":\"x\"}"},
        {"huge-shop-name", "GET /shop.json\n200\n\n{\"shop\":{\"id\":77,\"name\":" + huge + "}}"},
        {"huge-order-note", shop + orders("\"note\":" + huge)},
    };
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
    for (const Hostile& h : hostileDocuments()) {
        const QString name = QString::fromLatin1(h.name) + ".json";
        ok = ok && put(dir + "/document/" + name, QByteArray::fromStdString(h.text)) &&
             put(dir + "/backup/" + name, QByteArray::fromStdString(backupOf(h.text)));
    }
    for (const Hostile& h : hostileAnswers())
        ok = ok && put(dir + "/platform/" + QString::fromLatin1(h.name) + ".txt",
                       QByteArray::fromStdString(h.text));
    if (!ok) std::fprintf(stderr, "fuzz_seeds: cannot write under %s\n", argv[1]);
    return ok ? 0 : 1;
}
