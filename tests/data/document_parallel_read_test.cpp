/*
 * Compares two readers of the shop's document, the streaming one and the one that shares lists of
 * records out over a thread pool, and takes the streaming reader's result as the right answer.
 * Both results are written back to JSON, or reduced to the error message, and then compared. Short
 * hand-written texts cover the odd forms; a multiplied demonstration shop covers real sharing of
 * work and faults met on the way. The sideBySide flag tells whether the result came from the
 * shared route.
 */
#include <gtest/gtest.h>

#include <QThreadPool>
#include <string>

#include "data/store_document.h"
#include "support/store_fixture.h"

using namespace zv;

namespace {

class ParallelRead : public StoreFixture {
  protected:
    // The pool belongs to the fixture and is capped at four threads, so the tests don't depend on
    // the machine's core count or on the global pool.
    ParallelRead() { pool.setMaxThreadCount(4); }

    // The demonstration shop's document with each of its records `copies` times over, each copy with
    // an id of its own: every kind of record, in lists long enough to be shared out between threads.
    std::string bigShop(int copies) {
        load(true);
        // EXPECT is used here because gtest's ASSERT macros need a function that returns void.
        EXPECT_TRUE(settle());
        Json doc = saved();
        for (auto& [key, value] : doc.items()) {
            if (!value.is_array() || key == "cashiers") continue;
            Json many = Json::array();
            for (int c = 0; c < copies; ++c)
                for (Json r : value) {
                    // With 30 copies the id "x" becomes "x-0" to "x-29". Just the record's own id
                    // changes; keys that refer to other records keep their old text.
                    if (r.contains("id")) r["id"] = r["id"].get<std::string>() + "-" + std::to_string(c);
                    many.push_back(std::move(r));
                }
            // Assigned after both loops, because the inner one walks the old list until then.
            value = std::move(many);
        }
        return doc.dump();
    }

    // The document as read, or the reader's message.
    static std::string outcome(const std::function<StoreData()>& read) {
        // Turning either ending into one string lets a single comparison cover success and
        // failure, message included. An exception other than ReadError isn't caught and fails the
        // test.
        try {
            return writeDocument(read()).dump();
        } catch (const ReadError& e) {
            return std::string("fails: ") + e.what();
        }
    }

    QThreadPool pool;
    const PinHasher pins{2};
};

}  // namespace

TEST_F(ParallelRead, ALargeShopReadsRecordByRecordAsAlone) {
    const QByteArray text = QByteArray::fromStdString(bigShop(30));
    const StoreData alone = readDocumentText(text, pins);
    // Guards the test itself: with a much smaller shop there might be too little work to split,
    // and the comparison would prove little.
    ASSERT_GT(alone.invoices.size(), 1000u);  // several shares of the work
    bool sideBySide = false;
    const StoreData shared = readDocumentParallel(text, pins, pool, &sideBySide);
    EXPECT_TRUE(sideBySide);

    const Json a = writeDocument(alone), b = writeDocument(shared);
    // Going record by record names the first difference in each list; the whole-text comparison at
    // the end would leave it to be searched for.
    for (const auto& [key, list] : a.items()) {
        SCOPED_TRACE(key);
        ASSERT_EQ(b[key].size(), list.size());
        if (!list.is_array()) {
            EXPECT_EQ(b[key], list);
            continue;
        }
        for (std::size_t i = 0; i < list.size(); ++i)
            if (b[key][i] != list[i]) {
                ADD_FAILURE() << "record " << i << ": " << b[key][i].dump() << " instead of "
                              << list[i].dump();
                break;
            }
    }
    // Catches what the walk can miss: a key found only in b, or 1 against 1.0, which are equal as
    // values but not as text.
    EXPECT_EQ(b.dump(), a.dump());
    // Read side by side: each list's records are new ones, in their places.
    EXPECT_NE(shared.invoices.front(), nullptr);
    EXPECT_NE(shared.invoices.back(), nullptr);
}

// Whatever the form of the text, reading side by side ends where the streaming reader ends: the same
// records, or the same message.
TEST_F(ParallelRead, AgreesWithTheStreamingReaderOnEveryForm) {
    const std::string c = R"({"id":"c","name":"n","pinSalt":"00","pinHash":"11"})";
    const std::string ok = R"("cashiers":[)" + c + "]";
    // deep(2) gives [[]]. Below, the 253 and 254 levels sit inside a record, its list and the
    // document, while the 255 and 256 sit inside the document alone, so each pair comes to 256 and
    // 257 levels in all.
    auto deep = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    // Quotes and brackets inside texts, after runs of backslashes of either length.
    const std::string escaped =
        R"("products":[{"id":"a\"]}","name":"b\\"},{"id":"c\\\"{","name":"\\\\"},{"id":"\"","name":"}"}])";
    // The writer's plain form, and the same with spaces, is read side by side.
    for (const std::string& plain :
         {"{" + ok + "}", " \n\t{ " + ok + " , \"products\" : [ ] } ", "{" + ok + "," + escaped + "}"}) {
        // Starts as false, so the check passes only if the reader sets it.
        bool sideBySide = false;
        readDocumentParallel(QByteArray::fromStdString(plain), pins, pool, &sideBySide);
        EXPECT_TRUE(sideBySide) << plain;
    }
    // No expected result is listed, since the streaming reader supplies it: a new form can be
    // added without working out its outcome. The texts include repeated keys, numbers at the edge
    // of 64 bits, broken surrogate pairs, raw bytes, missing brackets, and quotes after one, two
    // or three backslashes.
    const std::string docs[] = {
        "{" + ok + "}",
        " \n\t{ " + ok + " , \"products\" : [ ] , \"settings\" : null }\r\n",
        "{" + ok + R"(,"settings":null,"products":null,"x":{"cashiers":[]},"y":[[{}],1],"z":"t","w":-1.5e3})",
        "{" + ok + R"(,"cashiers":[)" + c + "," + c + "]}",  // the last key wins
        "{" + ok + R"(,"cash":[{"id":"m","date":"2026-03-01T10:00:00.5","kind":"sale","kind":"expense"}]})",
        "{" + ok +
            R"(,"invoices":[{"id":"i","number":18446744073709551615,"type":"sale","date":"2026-03-01"}]})",
        "{" + ok +
            R"(,"invoices":[{"id":"i","number":9223372036854775807,"type":"sale","date":"2026-03-01"}]})",
        "{" + ok + R"(,"invoices":[{"id":"i","number":1,"type":"sale","date":"2026-03-01","paid":-0}]})",
        "{" + ok + R"(,"invoices":[{"id":"i","number":1,"type":"sale","date":"2026-03-01","paid":-0.0}]})",
        "{" + ok + R"(,"invoices":[{"id":"i","number":1,"type":"sale","date":"2026-03-01","paid":1e400}]})",
        "{" + ok + R"(,"invoices":[{"id":"i","number":1.0,"type":"sale","date":"2026-03-01"}]})",
        "{" + ok + R"(,"invoices":[{"id":"i","number":1,"type":"sale","date":"2026-02-30"}]})",
        "{" + ok + R"(,"products":[{"id":"p","name":"n","cashierStock":{"a":1,"b":2.5,"a":3}}]})",
        "{" + ok +
            R"(,"usedBuys":[{"id":"u","date":"2026-03-01","imei":"1","productId":"p",)"
            R"("checks":{"x":true,"y":1,"x":false}}]})",
        "{" + ok +
            R"(,"invoices":[{"id":"i","number":1,"type":"sale","date":"2026-03-01",)"
            R"("lines":[{"productId":"p","name":"n","serials":["a",12,1.5e20]}]}]})",
        "{" + ok + R"(,"products":[{"id":"\ud83d\ude00\u0041\n","name":"\u00e9"}]})",
        "{" + ok + R"(,"products":[{"id":"\ud800","name":"n"}]})",
        "{" + ok + R"(,"products":[{"id":"\udc00","name":"n"}]})",
        "{" + ok + ",\"products\":[{\"id\":\"\xff\",\"name\":\"n\"}]}",
        "{" + ok + ",\"products\":[{\"id\":\"a\x01\",\"name\":\"n\"}]}",
        "{" + ok + ",\"x\xc3\xa9\":1}",
        "{" + ok + R"(,"cash\u0069ers":[]})",
        "\xef\xbb\xbf{" + ok + "}",
        "{" + ok + R"(,"devices":[{"id":"d","imei":"1","productId":"p","x":)" + deep(253) + "}]}",
        "{" + ok + R"(,"devices":[{"id":"d","imei":"1","productId":"p","x":)" + deep(254) + "}]}",
        "{" + ok + R"(,"x":)" + deep(255) + "}",
        "{" + ok + R"(,"x":)" + deep(256) + "}",
        "{" + ok + R"(,"products":5,"products":[{"id":"p","name":"n"}]})",
        "{" + ok + R"(,"products":[{"id":1}],"products":null})",
        "{" + ok + R"(,"products":[[]]})",
        "{" + ok + R"(,"products":[{"id":"p","name":"n"},]})",
        "{" + ok + R"(,"products":[{"id":"p","name":"n"} {"id":"q","name":"n"}]})",
        "{" + ok + R"(,"products":[{"id":"p","name":"n"]})",
        "{" + ok + R"(,"products":[{"id":"p","name":"n}]})",
        "{" + ok + "," + escaped + "}",
        "{" + ok + R"(,"products":[{"id":"p","name":"n\"}]})",
        "{" + ok + R"(,"products":[{"id":"p","name":"n\\\"}]})",
        "{" + ok + R"(,"products":[{"id":"p","name":"n\\"}]})",
        "{" + ok + R"(,"products":[{"id":"p","name":"n\)",
        "{" + ok + R"(,"x":tru})",
        "{" + ok + R"(,"x":01})",
        "{" + ok + R"(,"settings":{"themeIndex":1.0}})",
        "{" + ok + R"(,"settings":[],"settings":{"storeName":"ب"}})",
        "{" + ok + R"(,"invoices":"none"})",
        "{" + ok + "}{}",
        "{" + ok + "} x",
        "{" + ok,
        R"({"cashiers":{}})",
        R"({"cashiers":[]})",
        "{}",
        "[]",
        "",
    };
    for (const std::string& text : docs) {
        SCOPED_TRACE(text.substr(0, 300));
        const QByteArray utf8 = QByteArray::fromStdString(text);
        EXPECT_EQ(outcome([&] { return readDocumentParallel(utf8, pins, pool); }),
                  outcome([&] { return readDocumentText(utf8, pins); }));
    }
}

// The records are read while the rest of the document is still being walked: a fault anywhere in a
// large document, in a record or in the text after the lists, still ends where the streaming reader
// ends, with nothing of what was read before it.
TEST_F(ParallelRead, AFaultFarIntoALargeShopEndsAsTheStreamingReaderEnds) {
    const std::string shop = bigShop(30);
    const std::size_t firstInvoice = shop.find("{\"id\":\"", shop.find("\"invoices\":["));
    // Searches backwards from the cash key, which relies on the writer putting the cash list right
    // after the invoices; a list of records written between them would be hit instead.
    const std::size_t lastInvoice = shop.rfind("{\"id\":\"", shop.find("\"cash\":["));
    ASSERT_NE(firstInvoice, std::string::npos);
    ASSERT_NE(lastInvoice, std::string::npos);
    ASSERT_LT(firstInvoice, lastInvoice);
    const auto broken = [&](std::size_t at) {
        std::string text = shop;
        // In a record with "number":12, the part before the comma is replaced, which leaves
        // "number":1.5, in its place. This needs another key after the number, since the comma
        // marks where the value ends.
        const std::size_t number = text.find("\"number\":", at);
        text.replace(number, text.find(',', number) - number, "\"number\":1.5");  // not whole
        return text;
    };
    // The first two faults lie inside a record and the next two in the text around the lists. The
    // last document is well formed but names the invoices twice, the second time as an empty list.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"the first invoice", broken(firstInvoice)},
        {"the last invoice", broken(lastInvoice)},
        {"text after the document", shop + " x"},
        {"the document cut short", shop.substr(0, shop.size() - 1)},
        {"a list repeated at the end", shop.substr(0, shop.size() - 1) + ",\"invoices\":[]}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray utf8 = QByteArray::fromStdString(c.text);
        // Starts as true, so the reader has to clear it: ending up with the streaming reader's
        // outcome is reported as false.
        bool sideBySide = true;
        const std::string parallel =
            outcome([&] { return readDocumentParallel(utf8, pins, pool, &sideBySide); });
        EXPECT_FALSE(sideBySide);
        EXPECT_EQ(parallel, outcome([&] { return readDocumentText(utf8, pins); }));
    }
}
