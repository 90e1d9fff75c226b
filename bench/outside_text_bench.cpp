// Hostile outside text beside ordinary text of the same size, through each reader: one object of
// 200,000 keys (2.4 MB), nesting 100,000 levels deep (200 KB) and one huge string, against records
// of a few keys each. A reader stays near linear when the hostile text costs at most a few times
// the ordinary one.
//
//   outside_text_bench

#include <QByteArray>
#include <QElapsedTimer>
#include <QThreadPool>
#include <cstdio>
#include <functional>
#include <string>

#include "bench_util.h"
#include "data/json_read.h"
#include "data/pin_hash.h"
#include "data/store_document.h"

using namespace zv;
using bench::ms;

namespace {

// Gives the members without their braces, so that callers can splice them into an object at
// whatever level they test. Each takes 12 bytes with its comma, which makes 2.4 MB of 200,000
// distinct keys.
std::string manyKeys(int count) {
    std::string out;
    char key[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(key, sizeof key, "%s\"k%06d\":0", i ? "," : "", i);
        out += key;
    }
    return out;
}

// Records of four short members, about `bytes` long in all.
std::string ordinary(std::size_t bytes) {
    std::string out;
    char record[96];
    // Stops at the first record that reaches `bytes`, so the text runs over by less than one
    // record of about 49 bytes.
    for (int i = 0; out.size() < bytes; ++i) {
        std::snprintf(record, sizeof record, "%s{\"id\":\"p%06d\",\"name\":\"n\",\"price\":%d,\"stock\":1}",
                      i ? "," : "", i, i % 90);
        out += record;
    }
    return out;
}

// Every bracket is closed, deep(2) being "[[]]", so the depth is the one thing a reader can object
// to.
std::string deep(int levels) {
    return std::string(std::size_t(levels), '[') + std::string(std::size_t(levels), ']');
}

// The fastest of three runs, in ms.
double fastest(const std::function<void()>& run) {
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        // The callers' lambdas drop their result, so the time to free it is included.
        run();
        best = std::min(best, ms(t));
    }
    return best;
}

// `bytes` is the size of the hostile text. 30 ms against an ordinary 20 ms prints x1.5.
void row(const char* what, std::size_t bytes, double hostile, double normal) {
    std::printf("%-52s %8.2f MB %10.1f ms  ordinary %8.1f ms  x%.1f\n", what, double(bytes) / 1e6, hostile,
                normal, hostile / normal);
}

// Swallows a reader's refusal so that the time up to it can be measured; an exception of another
// type still passes through.
template <class F>
void quietly(F&& f) {
    try {
        f();
    } catch (const ReadError&) {
    }
}

}  // namespace

int main() {
    // Line buffering shows each row as soon as it is done, even through a pipe. It has to be set
    // before the first output.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const PinHasher pins{2};
    QThreadPool pool;
    // Left without its closing brace: inRecord goes on adding keys to this same cashier, while the
    // other documents close it first.
    const std::string cashier = R"({"id":"c","name":"n","pinSalt":"00","pinHash":"11")";
    const std::string bom = "\xef\xbb\xbf";

    const std::string many = "{" + manyKeys(200000) + "}";
    const std::string list = "[" + ordinary(many.size()) + "]";
    row("one object of 200,000 keys: parseJson", many.size(), fastest([&] { parseJson(many); }),
        fastest([&] { parseJson(list); }));

    const std::string inRecord = R"({"cashiers":[)" + cashier + "," + manyKeys(200000) + "}]}";
    const std::string records =
        R"({"cashiers":[)" + cashier + R"(}],"products":[)" + ordinary(inRecord.size()) + "]}";
    // Both texts carry the mark, so the ratio reflects the keys and not the mark.
    const QByteArray a = QByteArray::fromStdString(bom + inRecord),
                     b = QByteArray::fromStdString(bom + records);
    row("a record of 200,000 keys after a byte order mark", a.size(),
        fastest([&] { readDocumentText(a, pins); }), fastest([&] { readDocumentText(b, pins); }));
    const QByteArray c = QByteArray::fromStdString(inRecord), d = QByteArray::fromStdString(records);
    row("a record of 200,000 keys, read side by side", c.size(),
        fastest([&] { readDocumentParallel(c, pins, pool); }),
        fastest([&] { readDocumentParallel(d, pins, pool); }));
    // The same keys, now beside "cashiers" instead of inside the cashier. The text is exactly as
    // long as inRecord, so `d` serves again as its ordinary counterpart.
    const std::string atTop = R"({"cashiers":[)" + cashier + "}]," + manyKeys(200000) + "}";
    const QByteArray e = QByteArray::fromStdString(atTop);
    row("a document of 200,000 keys, read side by side", e.size(),
        fastest([&] { readDocumentParallel(e, pins, pool); }),
        fastest([&] { readDocumentParallel(d, pins, pool); }));
    // Parsed once, outside the timing, so the row measures readDocument alone.
    const Json tree = parseJson(inRecord), treeRecords = parseJson(records);
    row("a record of 200,000 keys, read from its tree (restore)", inRecord.size(),
        fastest([&] { readDocument(tree, pins); }), fastest([&] { readDocument(treeRecords, pins); }));
    // Here the keys sit in a product's cashierStock, to be carried into the data and written out
    // again. That map's text is as long as `many`, hence the size in the row.
    StoreData wide = readDocument(
        parseJson(R"({"cashiers":[)" + cashier + R"(}],"products":[{"id":"p","name":"n","cashierStock":{)" +
                  manyKeys(200000) + "}}]}"),
        pins);
    StoreData narrow = readDocument(treeRecords, pins);
    row("a record's map of 200,000 keys, written", many.size(), fastest([&] { writeDocument(wide).dump(); }),
        fastest([&] { writeDocument(narrow).dump(); }));

    const std::string nested = deep(100000);
    const std::string flat = "[" + ordinary(nested.size()) + "]";
    // Only the nested text needs quietly(): its ReadError would otherwise leave fastest() and end
    // the program before the last row.
    row("nesting 100,000 levels deep: parseJson (refused)", nested.size(),
        fastest([&] { quietly([&] { parseJson(nested); }); }), fastest([&] { parseJson(flat); }));

    // As many x's as `many` has bytes, plus four for brackets and quotes, so `list` is again a
    // fair match in size.
    const std::string huge = "[\"" + std::string(many.size(), 'x') + "\"]";
    row("one string of 2.4 MB: parseJson", huge.size(), fastest([&] { parseJson(huge); }),
        fastest([&] { parseJson(list); }));
    return 0;
}
