/*
 * Drives the platform client through its public calls, mostly against a fake server and, for
 * endings a socket seldom gives, against a scripted network stack. A test queues faults for a
 * path, runs the coroutine to its end, then compares the answer or exception with the requests the
 * fake recorded and the waits the client recorded. Queued faults are used up one per request, so
 * their number decides when a path works again. Reads and changes follow different retry rules,
 * and many tests count requests to tell them apart. The static helpers are tested without a
 * network.
 */
#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include "data/tovrix/tovrix_client.h"
#include "support/fake_tovrix.h"
#include "support/json_keys.h"
#include "support/refusal_text.h"
#include "support/wait.h"

using namespace zv;
using namespace zv::test;
using Millis = std::chrono::milliseconds;

namespace {

class ClientTest : public ::testing::Test {
  protected:
    FakeTovrix fake;
    // Must stay below fake: make() runs while the fixture is being built and reads the fake's
    // address and token.
    std::unique_ptr<TovrixClient> client = make();

    // Retry waits are recorded but not slept, so a test of five tries takes no time.
    std::unique_ptr<TovrixClient> make(QString base = {}) {
        // An empty base means the fake server; a test may pass a dead address instead. The spaces
        // around the token are deliberate, since the header test expects it to arrive trimmed.
        auto c =
            std::make_unique<TovrixClient>(base.isEmpty() ? fake.baseUrl() : base, "  " + fake.token + " ",
                                           [](Millis) -> QCoro::Task<void> { co_return; });
        // Short because a hanging read waits this long on every try: five tries take about 1.5
        // seconds.
        c->requestTimeout = Millis(300);
        return c;
    }
    // Runs a call that must be refused and hands the exception back by value, so the caller can
    // check its status, message and body. A TovrixFormatError is another type and passes through,
    // failing the test. If nothing is thrown, the failure is recorded and status -1 returned,
    // which lets the remaining checks run.
    template <class T>
    TovrixException refusal(QCoro::Task<T> task) {
        try {
            wait(std::move(task));
        } catch (const TovrixException& e) {
            return e;
        }
        ADD_FAILURE() << "no refusal";
        return TovrixException(-1, {});
    }
    void addProduct(const QString& id, qint64 level) {
        fake.products.push_back({id, Json{{"title", "x"}}, {}});
        fake.inventory[id] = level;
    }
};

// An HTTP stack that ends every request the way it is told, for the endings a real socket gives
// only now and then: a body cut short that is still reported as finished without an error.
struct Ending {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

// A reply whose status, headers and body are complete on construction, while its signals follow
// later from the event loop.
class ScriptedReply final : public QNetworkReply {
  public:
    ScriptedReply(const QNetworkRequest& request, const Ending& end, QObject* parent)
        : QNetworkReply(parent), body_(end.body) {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::CustomOperation);
        open(QIODevice::ReadOnly);
        // Every scripted reply claims success, so the outcome depends on the error, the headers
        // and the body alone.
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        for (const auto& [name, value] : end.headers) setRawHeader(name, value);
        // The zero timer fires once control is back in the event loop, when the caller already
        // holds the reply and has had the chance to connect to it. Signals emitted from the
        // constructor would reach nobody. They then come in the order of a real reply: headers,
        // data, a possible error, finished.
        QTimer::singleShot(0, this, [this, error = end.error] {
            emit metaDataChanged();
            emit readyRead();
            if (error != NoError) {
                setError(error, QStringLiteral("scripted"));
                emit errorOccurred(error);
            }
            // Set before the signal so that a slot asking isFinished() gets true.
            setFinished(true);
            emit finished();
        });
    }
    // The base class demands an override; there is no transfer to stop, as the timer ends the
    // reply by itself.
    void abort() override {}
    bool isSequential() const override { return true; }
    // QIODevice may already have moved bytes from readData into its own buffer. Its count is added
    // so that those bytes are still reported as readable.
    qint64 bytesAvailable() const override { return body_.size() - pos_ + QIODevice::bytesAvailable(); }

  protected:
    // Copies at most max bytes and moves pos_ on by the number copied, so repeated reads walk
    // through the body once. At the end it returns -1, which tells QIODevice that no more data
    // will come, where 0 would mean none for now.
    qint64 readData(char* out, qint64 max) override {
        const qint64 n = std::min<qint64>(max, body_.size() - pos_);
        if (n <= 0) return -1;
        memcpy(out, body_.constData() + pos_, size_t(n));
        pos_ += n;
        return n;
    }

  private:
    QByteArray body_;
    qint64 pos_ = 0;
};

class ScriptedNetwork final : public QNetworkAccessManager {
  public:
    // The count lives in the test, because the client receives the manager through a factory and
    // the test keeps no handle on it.
    ScriptedNetwork(Ending end, int* sent) : end_(std::move(end)), sent_(sent) {}

  protected:
    QNetworkReply* createRequest(Operation, const QNetworkRequest& request, QIODevice*) override {
        ++*sent_;
        // The manager becomes the parent, so a reply nobody deletes goes away with it.
        return new ScriptedReply(request, end_, this);
    }

  private:
    Ending end_;
    int* sent_;
};

TEST(ClientEndings, ABodyCutShortIsNoAnswerHoweverTheStackEndsIt) {
    const QByteArray whole = R"({"shop": {"name": "x"}})";
    // The first ten bytes are {"shop": { and leave two objects open, so they cannot be parsed as
    // JSON. The whole body has 23 bytes, the length announced in the cases that fall short of it.
    const QByteArray cut = whole.left(10);
    const QByteArray length = QByteArray::number(whole.size());
    enum Outcome { Retried, Format, Read };
    struct Case {
        const char* name;
        Ending end;
        Outcome outcome;
    };
    // The same ten bytes give different outcomes. With 23 announced, or with no length to check
    // against, they count as cut short and the read is tried again. With exactly 10 announced the
    // body arrived whole, so it is a format fault and asking again would not help.
    const std::vector<Case> cases = {
        {"length not met, no error", {QNetworkReply::NoError, {{"Content-Length", length}}, cut}, Retried},
        {"length not met, closed",
         {QNetworkReply::RemoteHostClosedError, {{"Content-Length", length}}, cut},
         Retried},
        {"chunked, cut", {QNetworkReply::NoError, {{"Transfer-Encoding", "chunked"}}, cut}, Retried},
        {"up to the close, cut", {QNetworkReply::NoError, {}, cut}, Retried},
        {"chunked, whole", {QNetworkReply::NoError, {{"Transfer-Encoding", "chunked"}}, whole}, Read},
        {"length met, whole", {QNetworkReply::NoError, {{"Content-Length", length}}, whole}, Read},
        // A whole body that is not JSON is the platform's fault, not the connection's.
        {"length met, not JSON",
         {QNetworkReply::NoError, {{"Content-Length", QByteArray::number(cut.size())}}, cut},
         Format},
    };
    for (const auto& c : cases) {
        int sent = 0;
        // The address is never contacted, since the factory's manager answers every request
        // itself. The factory refers to c and sent, which outlive the client because it is
        // destroyed at the end of each pass.
        TovrixClient client(
            "http://127.0.0.1:1", "tvx_scripted_token_000", [](Millis) -> QCoro::Task<void> { co_return; },
            [&] { return std::make_unique<ScriptedNetwork>(c.end, &sent); });
        try {
            const Json shop = wait(client.shop());
            EXPECT_EQ(c.outcome, Read) << c.name;
            EXPECT_EQ(shop["name"], "x") << c.name;
        } catch (const TovrixException& e) {
            EXPECT_EQ(c.outcome, Retried) << c.name;
            // The reply did carry status 200, but an answer cut short counts as a lost connection,
            // which has no status.
            EXPECT_EQ(e.status, std::nullopt) << c.name;
            EXPECT_EQ(e.message, "مفيش اتصال بـ Tovrix (الإنترنت أو السيرفر)") << c.name;
        } catch (const TovrixFormatError&) {
            EXPECT_EQ(c.outcome, Format) << c.name;
        }
        // Four retries after the first try make five requests; an answer that arrived whole,
        // readable or not, takes one.
        EXPECT_EQ(sent, c.outcome == Retried ? 5 : 1) << c.name;
    }
}

TEST(ClientStatics, BaseUrlIsNormalisedAndValidated) {
    struct Case {
        QString in, normal;
        std::optional<QString> fault;
    };
    const QString bad = "رابط الـAPI غير صحيح";
    const QString https = "لازم الرابط يبدأ بـ https:// (عشان التوكن ميتبعتش مكشوف)";
    // Surrounding spaces and trailing slashes go, and /api/v1 is appended unless the address
    // already contains it. Normalising does not judge: refused addresses have an expected normal
    // form too. An empty one stays empty and is reported as malformed rather than as lacking
    // https.
    const std::vector<Case> cases = {
        {"  https://shop.example.com/// ", "https://shop.example.com/api/v1", {}},
        {"https://shop.example.com/api/v1/", "https://shop.example.com/api/v1", {}},
        {"https://x.example.com/api/v1/extra/", "https://x.example.com/api/v1/extra", {}},
        {"", "", bad},
        {"http://192.168.1.5", "http://192.168.1.5/api/v1", https},
        {"http://localhost:8080", "http://localhost:8080/api/v1", {}},
        {"http://[::1]:9000", "http://[::1]:9000/api/v1", {}},
        {"http://shop.localhost", "http://shop.localhost/api/v1", {}},
        {"http://127.0.0.1:5000", "http://127.0.0.1:5000/api/v1", {}},
        // Only this machine may be reached in clear: an emulator's host or a test domain may not.
        {"http://10.0.2.2", "http://10.0.2.2/api/v1", https},
        {"http://shop.test", "http://shop.test/api/v1", https},
        {"ftp://shop.example.com", "ftp://shop.example.com/api/v1", https},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TovrixClient::normalizeBaseUrl(c.in), c.normal) << c.in.toStdString();
        const auto refused = TovrixClient::validateBaseUrl(c.in);
        EXPECT_EQ(test::said(refused), c.fault) << c.in.toStdString();
        if (refused) EXPECT_EQ(refused->status, 0);  // the engine's own check
    }
    // The built-in address has to pass the check that typed ones go through.
    EXPECT_EQ(TovrixClient::validateBaseUrl(TovrixPlatform::defaultBaseUrl), std::nullopt);
}

TEST(ClientStatics, TokensAreMasked) {
    const QString p = TovrixPlatform::tokenPrefix;
    const QString long40 = p + QString(32, u'a') + "WXYZ";
    // A long token keeps its known prefix and its last four characters, enough to tell two tokens
    // apart.
    EXPECT_EQ(TovrixClient::maskToken(long40), p + "••••••WXYZ");
    // Just four characters follow the prefix here, so showing the last four would show the whole
    // secret part; it is hidden entirely.
    EXPECT_EQ(TovrixClient::maskToken(" " + p + "abcd "), p + "••••••");
    EXPECT_EQ(TovrixClient::maskToken("secret-token-1234"), "••••••1234");
    EXPECT_EQ(TovrixClient::maskToken("   "), "");
}

TEST(ClientStatics, ServerTimeFromEitherHeader) {
    QHash<QByteArray, QByteArray> h{{"x-tovrix-server-time", " 2026-03-01T12:00:00+02:00 "}};
    // Noon at +02:00 is 10:00 UTC; the spaces around the header value are ignored.
    EXPECT_EQ(TovrixClient::parseServerTime(h), QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
    h = {{"date", "Sun, 01 Mar 2026 09:30:05 GMT"}};
    EXPECT_EQ(TovrixClient::parseServerTime(h), QDateTime(QDate(2026, 3, 1), QTime(9, 30, 5), Qt::UTC));
    h = {{"date", "Sun, 01 Foo 2026 09:30:05 GMT"}};
    EXPECT_EQ(TovrixClient::parseServerTime(h), std::nullopt);
    // A zone no place has is no time; the date header stands in.
    for (const char* zone : {"+14:01", "-20:00", "+23:59"}) {
        SCOPED_TRACE(zone);
        h = {{"x-tovrix-server-time", QByteArray("2026-03-01T12:00:00") + zone},
             {"date", "Sun, 01 Mar 2026 09:30:05 GMT"}};
        EXPECT_EQ(TovrixClient::parseServerTime(h), QDateTime(QDate(2026, 3, 1), QTime(9, 30, 5), Qt::UTC));
    }
    // The widest offset is still accepted, and its sign matters: noon at -14:00 is 02:00 UTC on
    // the following day.
    h = {{"x-tovrix-server-time", "2026-03-01T12:00:00-14:00"}};
    EXPECT_EQ(TovrixClient::parseServerTime(h), QDateTime(QDate(2026, 3, 2), QTime(2, 0), Qt::UTC));
}

TEST_F(ClientTest, SendsTheTokenAndJsonHeaders) {
    addProduct("p1", 3);
    // The result is the new stock level: 3 - 2 = 1.
    EXPECT_EQ(wait(client->adjustInventory(-2, "p1", std::nullopt)), 1);
    wait(client->shop());
    const auto& post = fake.requests[0];
    EXPECT_EQ(post.headers.value("x-tovrix-access-token"), fake.token.toUtf8());  // trimmed
    EXPECT_EQ(post.headers.value("accept"), "application/json");
    EXPECT_EQ(post.headers.value("content-type"), "application/json; charset=utf-8");
    // Compared as raw text, so the order of the keys counts as well as their values.
    EXPECT_EQ(post.rawBody, R"({"product_id":"p1","available_adjustment":-2})");
    // A read has no body and therefore announces no content type.
    EXPECT_FALSE(fake.requests[1].headers.contains("content-type"));
    EXPECT_TRUE(fake.requests[1].rawBody.isEmpty());
}

TEST_F(ClientTest, ServerErrorsAreTriedFiveTimesWithBackoff) {
    fake.refuse("/shop.json", 500, Json::object(), 5);
    const auto e = refusal(client->shop());
    EXPECT_EQ(e.status, 500);
    EXPECT_EQ(e.message, "سيرفر Tovrix فيه مشكلة مؤقتة");
    EXPECT_EQ(fake.count("/shop.json"), 5);
    // Five tries have four gaps, doubling from one second; there is no wait after the last try.
    EXPECT_EQ(client->waits, (std::vector<Millis>{Millis(1000), Millis(2000), Millis(4000), Millis(8000)}));
    // A failed call leaves the client usable.
    EXPECT_EQ(wait(client->shop())["name"], "متجر التجربة");
}

TEST_F(ClientTest, RetryAfterOnlyFromNumbersOn429) {
    struct Case {
        int status;
        QByteArray header;
        Millis wait;
    };
    // 120 seconds is capped at 60, and 0.5 becomes 500 ms. A date is not interpreted, and the
    // header is ignored on a 503; both fall back to the first backoff step of one second.
    for (const Case& c :
         {Case{429, "120", Millis(60000)}, Case{429, " 0.5 ", Millis(500)},
          Case{429, "Wed, 21 Oct 2026 07:28:00 GMT", Millis(1000)}, Case{503, "5", Millis(1000)}}) {
        // A client collects its waits over all its calls, so each case needs its own to compare
        // one entry.
        auto cl = make();
        fake.refuse("/shop.json", c.status, Json::object(), 1, {{"Retry-After", c.header}});
        wait(cl->shop());
        EXPECT_EQ(cl->waits, std::vector<Millis>{c.wait}) << c.header.toStdString();
    }
}

TEST_F(ClientTest, RefusalsAreNotRetriedAndCarryTheirMessage) {
    fake.refuse("/shop.json", 404, Json{{"errors", "Not Found"}});
    const auto e = refusal(client->shop());
    EXPECT_EQ(e.status, 404);
    EXPECT_EQ(e.message, "مش موجود على Tovrix: Not Found");
    // text() adds the status in brackets to the message, which does not contain it.
    EXPECT_EQ(e.text(), "مش موجود على Tovrix: Not Found (404)");
    EXPECT_EQ(fake.count("/shop.json"), 1);
    EXPECT_FALSE(e.isNetwork());
    // Busy, unavailable and no answer at all count as network trouble; a refusal such as 404 does
    // not.
    EXPECT_TRUE(TovrixException(429, "").isNetwork());
    EXPECT_TRUE(TovrixException(503, "").isNetwork());
    EXPECT_TRUE(TovrixException(std::nullopt, "").isNetwork());

    // Errors that are not plain text are shown as compact JSON, quotes included, unlike the looser
    // form used for bulk results.
    fake.refuse("/shop.json", 422, Json{{"errors", Json{{"price", "bad"}}}});
    EXPECT_EQ(refusal(client->shop()).message, R"(Tovrix رفض الطلب: {"price":"bad"})");
}

TEST_F(ClientTest, RefusalsTheStackReportsAsFailuresKeepTheirStatus) {
    // The HTTP stack gives these statuses codes of its connection and protocol failures.
    addProduct("p1", 10);
    for (int status : {400, 407, 418}) {
        auto cl = make();
        // Cleared for each status so that the count below covers one read and one change, each
        // sent once.
        fake.requests.clear();
        fake.refuse("/shop.json", status, Json{{"errors", "لا"}});
        const auto e = refusal(cl->shop());
        EXPECT_EQ(e.status, status);
        EXPECT_EQ(e.message, "Tovrix رفض الطلب: لا") << status;
        EXPECT_EQ(e.body.value()["errors"], "لا");
        EXPECT_FALSE(e.isNetwork());
        // A change refused the same way is thrown at once as well.
        fake.refuse("/adjust.json", status);
        EXPECT_EQ(refusal(cl->adjustInventory(-1, "p1", std::nullopt)).status, status);
        EXPECT_EQ(fake.requests.size(), 2u) << status;
        EXPECT_TRUE(cl->waits.empty()) << status;
        EXPECT_EQ(fake.level("p1"), 10);
    }
}

TEST_F(ClientTest, LongDetailsAreCutAfterTheTokenIsMasked) {
    // The token straddles the 200-character cut: masking first leaves no piece of it.
    const QString details = QString(190, u'x') + fake.token + QString(100, u'y');
    fake.refuse("/shop.json", 422, Json{{"errors", ss(details)}});
    const auto e = refusal(client->shop());
    // Built in the order the client must follow, masking and then cutting. The 190 letters leave
    // room for ten characters of the masked token; cutting first would leave ten characters of the
    // real one, too few to be recognised and masked.
    const QString masked = QString(190, u'x') + TovrixClient::maskToken(fake.token) + QString(100, u'y');
    EXPECT_EQ(e.message, "Tovrix رفض الطلب: " + masked.left(200));
    EXPECT_FALSE(e.message.contains(fake.token.left(12)));
    // The parsed body keeps the details as received; masking and cutting apply to the message.
    EXPECT_EQ(e.body.value()["errors"], ss(details));
}

TEST_F(ClientTest, TimeoutsAndCutConnections) {
    // Five hangs cover all the tries of one read; with fewer, the last try would succeed.
    fake.fail("/shop.json", Fault::Hang, 5);
    auto e = refusal(client->shop());
    EXPECT_EQ(e.status, std::nullopt);
    EXPECT_EQ(e.message, "انتهت مهلة الاتصال بـ Tovrix");
    EXPECT_EQ(fake.count("/shop.json"), 5);

    // Far more faults than one call can use, so every try meets one; the rest are cleared below.
    fake.fail("/shop.json", Fault::Close, 100);
    e = refusal(client->shop());
    EXPECT_EQ(e.message, "مفيش اتصال بـ Tovrix (الإنترنت أو السيرفر)");
    fake.faults.clear();

    // A body cut short is no answer: the read is tried again.
    fake.fail("/products.json", Fault::Truncate, 1);
    addProduct("p1", 1);
    EXPECT_EQ(wait(client->products()).size(), 1u);
    // One truncated answer and one complete answer.
    EXPECT_EQ(fake.count("/products.json"), 2);
}

TEST_F(ClientTest, ChangesAreNeverSentTwice) {
    addProduct("p1", 10);
    // The platform made the change but the answer was lost: the change is not sent again.
    fake.fail("/adjust.json", Fault::CloseAfter);
    // 10 - 3 = 7 with a single request. A missing status tells the caller that the outcome is
    // unknown, not that nothing happened.
    EXPECT_EQ(refusal(client->adjustInventory(-3, "p1", std::nullopt)).status, std::nullopt);
    EXPECT_EQ(fake.level("p1"), 7);
    EXPECT_EQ(fake.count("/adjust.json"), 1);

    // A read would be tried again after a server error, but a change might already have been made
    // behind this answer, so it is reported at once.
    fake.refuse("/adjust.json", 502);
    EXPECT_EQ(refusal(client->adjustInventory(-1, "p1", std::nullopt)).status, 502);
    EXPECT_EQ(fake.count("/adjust.json"), 2);

    // A timeout is just as uncertain: the request may have been carried out, so it is not repeated
    // either.
    fake.fail("/adjust.json", Fault::Hang);
    EXPECT_EQ(refusal(client->adjustInventory(-1, "p1", std::nullopt)).message,
              "انتهت مهلة الاتصال بـ Tovrix");
    EXPECT_EQ(fake.count("/adjust.json"), 3);

    // A 429 was refused before anything happened: tried again.
    fake.refuse("/adjust.json", 429);
    // Neither the 502 nor the hang touched the stock, so 7 - 1 = 6. The three earlier requests,
    // the 429 and this success make five.
    EXPECT_EQ(wait(client->adjustInventory(-1, "p1", std::nullopt)), 6);
    EXPECT_EQ(fake.count("/adjust.json"), 5);

    // A success whose body is broken still made its change once, and says so.
    fake.fail("/adjust.json", Fault::Garbage);
    // An empty result means that the change was made but the new level could not be read. Throwing
    // here might lead a caller to repeat it.
    EXPECT_EQ(wait(client->adjustInventory(-1, "p1", std::nullopt)), std::nullopt);
    EXPECT_EQ(fake.level("p1"), 5);

    // A connection that cannot be opened never reached anybody: tried again, then given up.
    auto dead = make("http://127.0.0.1:1");
    EXPECT_EQ(refusal(dead->createProduct(Json{{"title", "x"}})).status, std::nullopt);
    // Four waits mean five tries, the same as for a read.
    EXPECT_EQ(dead->waits.size(), 4u);
}

TEST_F(ClientTest, RedirectsAreNotFollowed) {
    fake.refuse("/shop.json", 302, Json::object(), 1, {{"Location", "http://203.0.113.9/steal"}});
    const auto e = refusal(client->shop());
    // The redirect itself is the answer: its status reaches the caller, and no further request for
    // the path is made.
    EXPECT_EQ(e.status, 302);
    EXPECT_EQ(e.message, "Tovrix رفض الطلب");
    EXPECT_EQ(fake.count("/shop.json"), 1);
}

TEST_F(ClientTest, ARedirectToAChangeIsARefusal) {
    // The body of a change goes out once, so the stack also reports that it could not send it again.
    addProduct("p1", 10);
    // These two statuses ask for the same method and body to be sent again, which is exactly what
    // a change must not do.
    for (int status : {307, 308}) {
        auto cl = make();
        fake.requests.clear();
        // Nothing is expected to listen there, so a followed redirect would end as a connection
        // failure instead of with the status checked below.
        const QList<std::pair<QByteArray, QByteArray>> elsewhere{{"Location", "http://127.0.0.1:1/x"}};
        fake.refuse("/adjust.json", status, Json::object(), 1, elsewhere);
        auto e = refusal(cl->adjustInventory(-1, "p1", std::nullopt));
        EXPECT_EQ(e.status, status);
        EXPECT_EQ(e.message, "Tovrix رفض الطلب") << status;
        EXPECT_FALSE(e.isNetwork());
        fake.refuse("/set.json", status, Json{{"errors", "لا"}}, 1, elsewhere);
        e = refusal(cl->setInventory(4, "p1", std::nullopt));
        EXPECT_EQ(e.status, status);
        EXPECT_EQ(e.message, "Tovrix رفض الطلب: لا") << status;
        // One request for the adjustment and one for the set; neither was repeated.
        EXPECT_EQ(fake.requests.size(), 2u) << status;
        EXPECT_TRUE(cl->waits.empty()) << status;
        EXPECT_EQ(fake.level("p1"), 10);
    }
}

TEST_F(ClientTest, ListsFollowTheLinkHeader) {
    for (int i = 0; i < 7; ++i) addProduct(QString::number(i), i);
    // Seven products at three a page take three requests, the last bringing one item.
    fake.pageSize = 3;
    const auto all = wait(client->products());
    ASSERT_EQ(all.size(), 7u);
    EXPECT_EQ(all[6]["id"], "6");
    const auto pages = fake.find("/products.json");
    ASSERT_EQ(pages.size(), 3u);
    // The first page asks for a size only; the following ones add the key taken from the Link
    // header.
    EXPECT_EQ(pages[0]->query.toString(), "limit=250");
    EXPECT_TRUE(pages[1]->query.toString().startsWith("limit=250&page_info=o3."));

    wait(client->orders(QDateTime(QDate(2026, 3, 1), QTime(8, 0, 0, 5), Qt::UTC)));
    // The start time keeps its milliseconds, so the 5 ms appear as .005.
    EXPECT_EQ(fake.requests.back().query.toString(QUrl::FullyDecoded),
              "status=any&updated_at_min=2026-03-01T08:00:00.005Z&limit=250");

    // A next link without a page key ends the list.
    fake.pageSize = 250;
    // refuse() also serves to script a success. The link repeats the first page's address, so
    // following it would fetch that page again and again.
    fake.refuse("/products.json", 200, Json{{"products", Json::array({Json{{"id", 1}}})}}, 1,
                {{"Link", "<http://127.0.0.1/api/v1/products.json?limit=250>; rel=\"next\""}});
    EXPECT_EQ(wait(client->products()).size(), 1u);

    // A page that is not JSON, or a list of something else, is a format fault, not a refusal.
    fake.fail("/products.json", Fault::Garbage);
    EXPECT_THROW(wait(client->products()), TovrixFormatError);
    fake.refuse("/products.json", 200, Json{{"products", Json::array({1, 2})}});
    EXPECT_THROW(wait(client->products()), TovrixFormatError);
}

// The platform's answers are outside text. Nesting as deep as the answer is long is no JSON to read,
// whatever the endpoint or the status, and an object of a great many keys is read in one pass.
TEST_F(ClientTest, AnswersNestedVeryDeepOrOfVeryManyKeysAreRefusedOrRead) {
    client->requestTimeout = std::chrono::seconds(20);  // a body of megabytes, under the sanitizers
    // Queues raw bytes rather than a Json value, so the text meets the client's own parser exactly
    // as written here.
    auto answer = [this](const char* path, int status, const QByteArray& body) {
        FakeReply r;
        r.status = status;
        r.raw = body;
        fake.fail(path, Fault::Status, 1, r);
    };
    const QByteArray deep = QByteArray::fromStdString(test::nested(100000, false));  // 200 KB
    answer("/shop.json", 200, "{\"shop\":{\"id\":" + deep + "}}");
    EXPECT_THROW(wait(client->shop()), TovrixFormatError);
    answer("/orders.json", 200, "{\"orders\":[{\"id\":1,\"note\":" + deep + "}]}");
    EXPECT_THROW(wait(client->orders(std::nullopt)), TovrixFormatError);
    answer("/adjust.json", 200, "{\"inventory_level\":{\"available\":" + deep + "}}");
    // The change had already been accepted, so an unreadable level gives an empty result instead
    // of the exception a read would throw.
    EXPECT_EQ(wait(client->adjustInventory(-1, "p1", std::nullopt)), std::nullopt);
    answer("/shop.json", 422, "{\"errors\":" + deep + "}");
    TovrixException e = refusal(client->shop());
    // An unreadable body must not hide the refusal: the status stays, while the details and the
    // parsed body are left out.
    EXPECT_EQ(e.status, 422);
    EXPECT_EQ(e.message, "Tovrix رفض الطلب");
    EXPECT_FALSE(e.body);

    const QByteArray many = QByteArray::fromStdString(test::manyKeys(200000));  // 2.4 MB
    answer("/shop.json", 200, "{\"shop\":{" + many + ",\"name\":\"س\"}}");
    const Json shop = wait(client->shop());
    // The 200000 generated keys plus name.
    EXPECT_EQ(shop.size(), 200001u);
    EXPECT_EQ(shop["name"], "س");
    answer("/shop.json", 422, "{" + many + ",\"errors\":\"no\"}");
    e = refusal(client->shop());
    EXPECT_EQ(e.message, "Tovrix رفض الطلب: no");
    ASSERT_TRUE(e.body);
    EXPECT_EQ(e.body->size(), 200001u);
}

TEST_F(ClientTest, ListsStopAtTheirPageCap) {
    for (int i = 0; i < 205; ++i)
        fake.orders.push_back(Json{{"id", i}, {"updated_at", "2026-03-01T08:00:00Z"}});
    fake.pageSize = 1;
    const auto list = wait(client->orders(std::nullopt));
    // 205 orders at one a page would need 205 requests. The list ends after 200, and capped lets
    // the caller tell a partial list from a full one.
    EXPECT_EQ(list.items.size(), 200u);
    EXPECT_TRUE(list.capped);
}

TEST_F(ClientTest, BulkResultsFillEveryPayload) {
    // Results are matched to payloads by index. Index 7 belongs to none of the three and is
    // dropped, while payload 0 got no result and receives an error text of its own. The 422 does
    // not throw, because the answer still says what became of the products.
    fake.refuse(
        "/bulk.json", 422,
        Json{{"results",
              Json::array(
                  {Json{{"index", 1}, {"product", Json{{"id", 9}}}},
                   Json{{"index", 7}, {"product", Json{{"id", 8}}}},
                   Json{{"index", 2}, {"errors", Json{{"sku", Json::array({"taken", ss(fake.token)})}}}}})}});
    const auto items = wait(client->createProducts({Json::object(), Json::object(), Json::object()}));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].errors, "السيرفر مارجّعش نتيجة للمنتج ده");
    EXPECT_EQ(items[1].product.value()["id"], 9);
    // Nested errors are flattened into readable text without quotes, and the token is masked
    // inside them too.
    EXPECT_EQ(items[2].errors, "{sku: [taken, " + TovrixClient::maskToken(fake.token) + "]}");
}

TEST_F(ClientTest, ScopesAndIds) {
    EXPECT_EQ(wait(client->accessScopes()).value().size(), 6);
    fake.scopes.reset();
    // No scopes to report gives an empty result, not an exception.
    EXPECT_EQ(wait(client->accessScopes()), std::nullopt);

    // A blank id is refused by the client itself, hence status 0 and still just the two scope
    // requests below.
    EXPECT_EQ(refusal(client->order(" ")).status, 0);
    EXPECT_TRUE(fake.requests.size() == 2);
    // An id is one path segment whatever it holds.
    EXPECT_EQ(refusal(client->order("../shop")).status, 404);
    // The slash is escaped as %2F, so the id cannot climb out of /orders and reach /shop.json.
    EXPECT_EQ(fake.requests.back().path, "/orders/..%2Fshop.json");
}

}  // namespace
