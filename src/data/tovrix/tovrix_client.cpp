/*
 * Turns calls about products, stock, orders and the shop into HTTP requests and reads the JSON
 * answers back into values. The endpoints reach the network through send(), directly or by way of
 * list() for paged collections and single() for one object. send() adds the token, limits the
 * time, repeats what may be repeated and returns an answer only for a 2xx status. A refusal or a
 * failed connection leaves as TovrixException, and a success whose JSON has the wrong shape mostly
 * as TovrixFormatError. Calls on one client share its token, network manager, last server time and
 * record of waits. An endpoint's Resend choice must match what a second sending would do on the
 * platform.
 */
#include "data/tovrix/tovrix_client.h"

#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <coroutine>

namespace zv {

namespace {

const QString kTimeout = QStringLiteral("انتهت مهلة الاتصال بـ Tovrix");
const QString kUnreachable = QStringLiteral("مفيش اتصال بـ Tovrix (الإنترنت أو السيرفر)");
const QString kEmptyId = QStringLiteral("Tovrix رفض الطلب: رقم فاضي");

// Gives the sentence without the number, which withStatus() adds when the text is shown: a 422
// falls to the general refusal here and gets its "(422)" there.
QString statusMessage(int status) {
    switch (status) {
        case 401:
            return QStringLiteral("التوكن غلط أو اتلغى — اعمل مفتاح جديد من لوحة Tovrix");
        case 403:
            return QStringLiteral(
                "المفتاح ناقصه صلاحيات (محتاج read_products, write_products, read_orders, read_inventory, "
                "write_inventory)");
        case 404:
            return QStringLiteral("مش موجود على Tovrix");
        case 409:
            return QStringLiteral("الرصيد على Tovrix اتغير من آخر مزامنة");
        case 429:
            return QStringLiteral("Tovrix مشغول — طلبات كتير ورا بعض، هنحاول تاني");
        default:
            return status >= 500 ? QStringLiteral("سيرفر Tovrix فيه مشكلة مؤقتة")
                                 : QStringLiteral("Tovrix رفض الطلب");
    }
}

// An answer's body; one that is not JSON, or is nested deeper than any answer of the platform, reads
// as none. Bounded, since a tree of unbounded depth cannot be copied or written without running
// out of stack.
std::optional<Json> parseAnswer(const QByteArray& bytes) {
    try {
        return zv::parseJson(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    } catch (const ReadError&) {
        // Callers decide what an unreadable body means: json() throws, while the inventory calls
        // only lose the new figure.
        return std::nullopt;
    }
}

// A bulk error that is not text, written as plain text: lists and objects by their parts.
QString plainText(const Json& v) {
    if (v.is_string()) return qs(v.get<std::string>());
    if (v.is_array()) {
        QStringList parts;
        for (const auto& e : v) parts << plainText(e);
        return u'[' + parts.join(QStringLiteral(", ")) + u']';
    }
    // The object {"title": ["is empty"]} becomes {title: [is empty]}, without the quotes that
    // dump() would keep.
    if (v.is_object()) {
        QStringList parts;
        for (const auto& [k, e] : v.items()) parts << qs(k) + QStringLiteral(": ") + plainText(e);
        return u'{' + parts.join(QStringLiteral(", ")) + u'}';
    }
    return qs(v.dump());
}

// A fraction is cut toward zero, so 7.9 gives 7 and -7.9 gives -7. Text is not converted: "7" in
// quotes gives nothing.
std::optional<qint64> wholeNumber(const Json& v) {
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Infinity and NaN have no whole part, and converting them to an integer is undefined in
        // C++.
        if (!std::isfinite(d)) return std::nullopt;
        return qint64(std::trunc(d));
    }
    return std::nullopt;
}

// Reads inventory_level.available. A missing step, or a value that is not a number, gives nothing
// rather than 0, which would pass for a real stock figure.
std::optional<qint64> level(const Json& answer) {
    auto it = answer.find("inventory_level");
    if (it == answer.end() || !it->is_object()) return std::nullopt;
    auto a = it->find("available");
    if (a == it->end()) return std::nullopt;
    return wholeNumber(*a);
}

// The conversion to UTC must come first, because the Z is appended by hand: 14:00 at two hours
// east of UTC is written as 12:00:00.000Z.
QString utcIso(const QDateTime& t) {
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z';
}

// Finds the cursor of the following page in the Link header: </orders.json?page_info=abc>;
// rel="next" gives abc. Only the key is taken, not the address, so list() keeps asking its own
// base address. The header names must already be in lower case, as send() stores them.
std::optional<QString> nextPageInfo(const QHash<QByteArray, QByteArray>& headers) {
    const auto link = headers.value("link");
    if (link.isEmpty()) return std::nullopt;
    for (const QByteArray& part : link.split(',')) {
        if (!part.contains("rel=\"next\"")) continue;
        const int open = part.indexOf('<');
        const int close = open < 0 ? -1 : part.indexOf('>', open + 1);
        if (close < 0) return std::nullopt;
        const QUrl url(QString::fromUtf8(part.mid(open + 1, close - open - 1)), QUrl::TolerantMode);
        if (!url.isValid()) return std::nullopt;
        const QUrlQuery q(url);
        if (!q.hasQueryItem(QStringLiteral("page_info"))) return std::nullopt;
        const QString key = q.queryItemValue(QStringLiteral("page_info"), QUrl::FullyDecoded);
        // An empty key counts as no further page, so list() stops instead of asking with an empty
        // cursor.
        if (key.isEmpty()) return std::nullopt;
        return key;
    }
    return std::nullopt;
}

// The codes the HTTP stack gives a whole answer for its refusal status; every other code is a
// failure of the connection or of the answer's framing.
bool isStatusError(QNetworkReply::NetworkError e) {
    // These are Qt's own error codes, not HTTP statuses: a 404 is reported as 203 and a 500 as
    // 401. The two named codes stand outside the ranges and are what Qt gives for 400 and 407.
    const int code = int(e);
    return (code >= 201 && code <= 299) || (code >= 401 && code <= 499) ||
           e == QNetworkReply::ProtocolInvalidOperationError ||
           e == QNetworkReply::ProxyAuthenticationRequiredError;
}

// A body that ended before its end: shorter than the length its head declared or, for a success
// whose head declared none that can be checked (chunked, compressed, or up to the close), a JSON
// document that never closed: every success of the platform is JSON, so a whole one parses.
bool cutShort(const TovrixClient::Answer& a) {
    // Qt hands over a compressed body already unpacked, so its size can be held against the
    // declared length only when there was no encoding.
    const QByteArray encoding = a.headers.value("content-encoding").trimmed().toLower();
    const bool plain = encoding.isEmpty() || encoding == "identity";
    bool declared = false;
    const qint64 length = a.headers.value("content-length").trimmed().toLongLong(&declared);
    const bool chunked = a.headers.value("transfer-encoding").toLower().contains("chunked");
    // With 120 bytes declared and 80 received the body is cut short. A length that is missing or
    // not a number leaves `declared` false and goes on to the JSON check.
    if (plain && declared && !chunked) return a.body.size() < length;
    const bool success = a.status >= 200 && a.status <= 299;
    // An empty success body counts as whole. So does a refusal without a checkable length: its
    // status already decides, and error() copes with a body it cannot parse.
    return success && !a.body.trimmed().isEmpty() && !parseAnswer(a.body);
}

// The body of a request that changes the platform. It can be read only once, so the HTTP stack
// cannot quietly send the request a second time after a dropped connection: a change that may
// already have been made must never be made twice.
class OneShotBody final : public QIODevice {
  public:
    // The network manager needs a device that is already open for reading when the request is
    // sent.
    explicit OneShotBody(QByteArray data) : data_(std::move(data)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    // Qt rewinds an upload through reset() before sending it again, so refusing here makes such a
    // repeat fail.
    bool reset() override { return false; }
    // The base class may hold bytes it has already taken through readData(); pos_ has moved past
    // those, so they are added back.
    qint64 bytesAvailable() const override { return data_.size() - pos_ + QIODevice::bytesAvailable(); }

  protected:
    qint64 readData(char* out, qint64 max) override {
        const qint64 n = std::min<qint64>(max, data_.size() - pos_);
        // At the end -1 tells the reader that nothing more will come; 0 is left for a read of no
        // bytes while data remains.
        if (n <= 0) return pos_ >= data_.size() ? -1 : 0;
        memcpy(out, data_.constData() + pos_, size_t(n));
        pos_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    QByteArray data_;
    qint64 pos_ = 0;
};

}  // namespace

// ---- TovrixException

namespace {
QString withStatus(const QString& message, std::optional<int> status) {
    return status ? message + QStringLiteral(" (") + QString::number(*status) + u')' : message;
}
}  // namespace

// what() is the text with its status, for the log.
TovrixException::TovrixException(std::optional<int> status, QString message, std::optional<Json> body)
    : Refusal(message, withStatus(message, status).toStdString()), status(status), body(std::move(body)) {}

// Looks for the figure at the top level of a refusal's body, unlike level(), which reads it from
// inside inventory_level.
std::optional<qint64> TovrixException::available() const {
    if (!body || !body->is_object()) return std::nullopt;
    auto it = body->find("available");
    if (it == body->end()) return std::nullopt;
    return wholeNumber(*it);
}

// No status means that no whole answer came; 429 and 5xx are troubles that may pass. The address
// and id checks use status 0, which is a set value, so their refusals do not count as network
// failures.
bool TovrixException::isNetwork() const {
    return !status || *status == 429 || *status >= 500;
}

QString TovrixException::text() const {
    return withStatus(message, status);
}

// ---- Static checks

QString TovrixClient::normalizeBaseUrl(const QString& text) {
    // "host//" becomes "host/api/v1", and a text that already contains /api/v1 gets no second one.
    // The constructor and validateBaseUrl() both go through here, so the address checked is the
    // address used. An empty text stays empty and then fails validation.
    QString s = text.trimmed();
    while (s.endsWith(u'/')) s.chop(1);
    if (!s.isEmpty() && !s.contains(QLatin1String("/api/v1"))) s += QLatin1String("/api/v1");
    return s;
}

// Returns the refusal instead of throwing it; nothing returned means that the address may be used.
std::optional<TovrixException> TovrixClient::validateBaseUrl(const QString& text) {
    const QUrl url(normalizeBaseUrl(text), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return TovrixException(0, QStringLiteral("رابط الـAPI غير صحيح"));
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https") return std::nullopt;
    if (scheme == u"http") {
        // Plain http only where the token never leaves this machine.
        const QString host = url.host().toLower();
        // The leading dot keeps a name such as "mylocalhost" from passing. A host that is not a
        // numeric address makes a null QHostAddress, which is not loopback, so ordinary names fall
        // through to the refusal.
        if (host == u"localhost" || host.endsWith(QLatin1String(".localhost")) ||
            QHostAddress(host).isLoopback())
            return std::nullopt;
    }
    return TovrixException(0, QStringLiteral("لازم الرابط يبدأ بـ https:// (عشان التوكن ميتبعتش مكشوف)"));
}

QString TovrixClient::maskToken(const QString& token) {
    const QString t = token.trimmed();
    if (t.isEmpty()) return {};
    const QString prefix =
        t.startsWith(TovrixPlatform::tokenPrefix) ? TovrixPlatform::tokenPrefix : QString();
    // A token of 8 characters or fewer shows no tail, since four characters would be half of it or
    // more; one of 9 shows its last four.
    const QString tail = t.size() > 8 ? t.right(4) : QString();
    return prefix + QStringLiteral("••••••") + tail;
}

// The platform's own header is tried first; when it is missing or unreadable the standard Date
// header serves, in whole seconds. Header names are looked up in lower case.
std::optional<QDateTime> TovrixClient::parseServerTime(const QHash<QByteArray, QByteArray>& headers) {
    if (headers.contains("x-tovrix-server-time")) {
        const QString text = QString::fromUtf8(headers.value("x-tovrix-server-time")).trimmed();
        QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
        // A zone further than 14 hours from UTC is a fault, as the stored dates' reader holds.
        if (t.isValid() && std::abs(t.offsetFromUtc()) <= 14 * 3600) return t.toUTC();
    }
    if (headers.contains("date")) {
        // Picks out the day, month, year and time and passes over the weekday and zone around
        // them. HTTP dates are in GMT, so the result is taken as UTC.
        static const QRegularExpression re(
            QStringLiteral(R"((\d{1,2}) ([A-Za-z]{3}) (\d{4}) (\d{2}):(\d{2}):(\d{2}))"));
        static const QStringList months = {"jan", "feb", "mar", "apr", "may", "jun",
                                           "jul", "aug", "sep", "oct", "nov", "dec"};
        const auto m = re.match(QString::fromUtf8(headers.value("date")));
        if (m.hasMatch()) {
            // indexOf() counts from 0 and gives -1 for an unknown name, so "mar" becomes 3 and an
            // unknown month 0, which the check below refuses.
            const int month = int(months.indexOf(m.captured(2).toLower())) + 1;
            const QDate d(m.captured(3).toInt(), month, m.captured(1).toInt());
            const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
            if (month > 0 && d.isValid() && t.isValid()) return QDateTime(d, t, Qt::UTC);
        }
    }
    return std::nullopt;
}

// ---- Life

TovrixClient::TovrixClient(const QString& baseUrl, const QString& token, WaitFn wait,
                           const NetworkFn& network)
    : base_(normalizeBaseUrl(baseUrl)),
      token_(token.trimmed()),
      wait_(wait ? std::move(wait)
                 : WaitFn([](Millis ms) -> QCoro::Task<void> { co_await QCoro::sleepFor(ms); })),
      net_(network ? network() : std::make_unique<QNetworkAccessManager>()) {
    // Redirects are never followed: the token must not travel to another address.
    net_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

TovrixClient::~TovrixClient() = default;

// Drops the cached connections but leaves the client usable: a later request opens a new one.
void TovrixClient::close() {
    if (net_) net_->clearConnectionCache();
}

// For text that comes from the platform and goes on to people or the log, in case an answer
// repeats the token.
QString TovrixClient::scrub(const QString& text) const {
    if (token_.isEmpty()) return text;
    QString out = text;
    return out.replace(token_, maskToken(token_));
}

// ---- Requests

QUrl TovrixClient::uri(const QString& path, const QList<std::pair<QString, QString>>& query) const {
    // The path is joined as it is, so it must begin with a slash.
    QUrl url(base_ + path, QUrl::TolerantMode);
    if (!query.isEmpty()) {
        // Starts from any query the address already carries; a key given again replaces the old
        // one instead of standing twice.
        QUrlQuery merged(url);
        for (const auto& [key, value] : query) {
            merged.removeAllQueryItems(key);
            // QUrlQuery leaves a plus sign alone, and servers commonly read it as a space, so
            // "a+b" must go out as "a%2Bb". nextPageInfo() returns its key decoded, so a cursor is
            // encoded once.
            merged.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
        }
        url.setQuery(merged);
    }
    return url;
}

QString TovrixClient::segment(const QString& id) const {
    // Without this a blank id would ask for a path like /orders/.json, which names no order.
    if (id.trimmed().isEmpty()) throw TovrixException(0, kEmptyId);
    // A slash is encoded too: "a/b" becomes "a%2Fb" and stays one part of the path.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// Makes one attempt per turn of the loop until an answer is accepted, refused or given up. The
// arguments are taken by value because the coroutine suspends and must not lean on objects of its
// caller.
QCoro::Task<TovrixClient::Answer> TovrixClient::send(QByteArray method, QUrl url, std::optional<Json> body,
                                                     Resend resend) {
    // Written once, before the loop, so that a repeat carries the very same bytes.
    const QByteArray data = body ? QByteArray::fromStdString(body->dump()) : QByteArray();
    int retries = 0;
    for (;;) {
        QNetworkRequest request(url);
        request.setRawHeader("X-Tovrix-Access-Token", token_.toUtf8());
        request.setRawHeader("Accept", "application/json");
        if (body) request.setRawHeader("Content-Type", "application/json; charset=utf-8");
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* sent = nullptr;
        if (resend == Resend::OnlyUnsent) {
            // Without this Qt would first copy a sequential device into memory, and could send
            // that copy again in spite of OneShotBody.
            request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
            request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
            // A sequential device has no known size, so with buffering off Qt must be told the
            // length.
            request.setHeader(QNetworkRequest::ContentLengthHeader, data.size());
            auto* device = new OneShotBody(data);
            sent = net_->sendCustomRequest(request, method, device);
            // The reply owns the device from here on, which keeps the body alive as long as the
            // upload may read it.
            device->setParent(sent);
        } else {
            sent = body ? net_->sendCustomRequest(request, method, data)
                        : net_->sendCustomRequest(request, method);
        }
        // The coroutine can resume from inside a signal of the reply, so the reply is deleted
        // later by the event loop, not on the spot.
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
            sent, [](QNetworkReply* r) { r->deleteLater(); });

        // The head must come within the time limit, and then the whole body within another.
        bool timedOut = false;
        // Declared after the reply and the flag, so it is destroyed before them and cannot fire
        // into either.
        QTimer timer;
        timer.setSingleShot(true);
        // abort() makes the reply finish, which wakes the co_await below; the flag then tells this
        // ending from a lost connection.
        QObject::connect(&timer, &QTimer::timeout, reply.get(), [&timedOut, r = reply.get()] {
            timedOut = true;
            r->abort();
        });
        // Starting a running timer begins its count anew, so a head that comes just in time still
        // leaves the body a full limit, and one attempt can last nearly two.
        QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &timer, [&timer] { timer.start(); });
        timer.start(requestTimeout);
        co_await reply.get();
        timer.stop();
        // An abandoned client suspends here for good, so neither a result nor an exception reaches
        // the caller. The flag is looked at after both waits, since it can change while the
        // coroutine sleeps.
        if (abandoned_) co_await std::suspend_always{};

        const auto netError = reply->error();
        const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int status = statusAttr.isValid() ? statusAttr.toInt() : 0;
        // A refusal that came whole is decided by its status, whatever the HTTP stack calls it (it
        // reports 400, 407 and 418 with codes of its connection and protocol failures, and a 307 or
        // 308 to a body that can be sent only once as a failure to send it again). Any other
        // failure means no whole answer came, even after a head.
        const bool redirected =
            status >= 300 && status <= 399 && netError == QNetworkReply::ContentReSendError;
        // A 404 with Qt's not-found code is an answer; a 404 whose connection was closed midway is
        // a transport failure, and so is a 200 with any error.
        bool transport = timedOut || (netError != QNetworkReply::NoError && !redirected &&
                                      !(status >= 400 && isStatusError(netError)));
        std::optional<Answer> answer;
        if (!transport) {
            Answer a;
            a.status = status;
            a.body = reply->readAll();
            // HTTP header names ignore case, so they are stored in lower case for the lookups. A
            // name listed twice keeps its last value.
            for (const auto& [name, value] : reply->rawHeaderPairs()) a.headers.insert(name.toLower(), value);
            // Taken from refusals too, and before the body is checked, since the time stands in
            // the head.
            if (auto t = parseServerTime(a.headers)) serverTime = *t;
            // The stack may end a reply whose connection closed mid-body as if it were whole.
            if (cutShort(a)) {
                transport = true;
            } else {
                if (a.status >= 200 && a.status <= 299) co_return a;
                // Any other refusal would most likely be repeated word for word, so it is thrown
                // at once; 429 and 5xx go on to the retry rules.
                if (a.status != 429 && a.status < 500) throw error(a);
                answer = std::move(a);
            }
        }

        // A change of the platform is repeated only when it surely never got there: a 429 refusal,
        // or a connection that could not even be opened.
        bool mayRepeat = true;
        if (resend == Resend::OnlyUnsent) {
            // These two errors come before a byte of the request has left. A timeout proves
            // nothing of the kind: the platform may have made the change and answered too late.
            const bool unsent = !timedOut && (netError == QNetworkReply::ConnectionRefusedError ||
                                              netError == QNetworkReply::HostNotFoundError);
            // A 503 or an answer cut short leaves open whether the change was made, so a change
            // that met one is not sent again.
            mayRepeat = (answer && answer->status == 429) || (!answer && unsent);
        }
        // Counts repeats, not attempts: the first request comes on top of kMaxRetries.
        if (!mayRepeat || retries >= kMaxRetries) {
            if (answer) throw error(*answer);
            // Thrown without a status even if a head had arrived, so isNetwork() holds for it.
            throw TovrixException(std::nullopt, timedOut ? kTimeout : kUnreachable);
        }
        ++retries;
        // Waits 1 s, then 2 s, then 4 s and so on, doubling up to kLongestBackoff.
        Millis wait = std::min(Millis(1000LL << (retries - 1)), kLongestBackoff);
        if (answer && answer->status == 429 && answer->headers.contains("retry-after")) {
            bool ok = false;
            const double secs =
                QString::fromLatin1(answer->headers.value("retry-after")).trimmed().toDouble(&ok);
            // The platform's own figure replaces the backoff: "2.5" waits 2500 ms, "-3" not at all
            // and "600" only 60 s. A Retry-After given as a date is not a number and leaves the
            // backoff as it was.
            if (ok && std::isfinite(secs)) wait = Millis(std::llround(std::clamp(secs, 0.0, 60.0) * 1000));
        }
        waits.push_back(wait);
        co_await wait_(wait);
        if (abandoned_) co_await std::suspend_always{};
    }
}

TovrixException TovrixClient::error(const Answer& answer) const {
    std::optional<Json> body;
    QString details;
    if (auto j = parseAnswer(answer.body); j && j->is_object()) {
        // The parsed body travels with the exception, since callers need more than its text:
        // available() reads the stock figure from it and createProducts() the results.
        body = *j;
        auto it = j->find("errors");
        if (it != j->end() && !it->is_null())
            details = it->is_string() ? qs(it->get<std::string>()) : qs(it->dump());
    }
    QString message = statusMessage(answer.status);
    // The token is masked before the details are cut, so no piece of it survives the cut.
    details = scrub(details);
    if (!details.isEmpty()) message += QStringLiteral(": ") + details.left(200);
    return TovrixException(answer.status, scrub(message), std::move(body));
}

Json TovrixClient::json(const Answer& answer) const {
    auto j = parseAnswer(answer.body);
    if (!j) throw TovrixFormatError("the platform's answer is not JSON");
    // JSON that is not an object reads as an empty one, so callers have a single case to handle:
    // the member is missing.
    return j->is_object() ? *j : Json::object();
}

QCoro::Task<TovrixList> TovrixClient::list(QString path, QString member,
                                           QList<std::pair<QString, QString>> query) {
    TovrixList result;
    // A limit from the caller is taken out first, so the query carries one limit and the page size
    // is the same on every page.
    query.removeIf([](const auto& p) { return p.first == u"limit"; });
    query.append({QStringLiteral("limit"), QString::number(kPageSize)});
    const std::string name = member.toStdString();
    for (int page = 1;; ++page) {
        const QByteArray get("GET");
        const QUrl address = uri(path, query);
        const Answer answer = co_await send(get, address, std::nullopt, Resend::Always);
        const Json body = json(answer);
        auto it = body.find(name);
        // A missing or null member is an empty page, not the end: the Link header still decides
        // whether to go on.
        if (it != body.end() && !it->is_null()) {
            if (!it->is_array()) throw TovrixFormatError("a list member is not a list");
            for (const auto& e : *it) {
                if (!e.is_object()) throw TovrixFormatError("a list element is not an object");
                result.items.push_back(e);
            }
        }
        const auto next = nextPageInfo(answer.headers);
        if (!next) break;
        // Stops a chain of links that would not end. It is checked only once a further page is
        // known, so a list that ends exactly on the last allowed page is not marked as capped.
        if (page >= kMaxPages) {
            result.capped = true;
            break;
        }
        // Later pages are asked for by key and limit alone; filters such as status or
        // updated_at_min go with the first request.
        query = {{QStringLiteral("limit"), QString::number(kPageSize)}, {QStringLiteral("page_info"), *next}};
    }
    co_return result;
}

QCoro::Task<Json> TovrixClient::single(QByteArray method, QString path, std::optional<Json> body,
                                       QString member, Resend resend) {
    const QUrl address = uri(path);
    const Answer answer = co_await send(method, address, std::move(body), resend);
    const Json j = json(answer);
    auto it = j.find(member.toStdString());
    // The status was already a success here, so after a create or an update this exception does
    // not mean that the change failed.
    if (it == j.end() || !it->is_object())
        throw TovrixFormatError("the answer has no " + member.toStdString());
    co_return *it;
}

// ---- Endpoints

QCoro::Task<std::vector<Json>> TovrixClient::products() {
    const QString path = QStringLiteral("/products.json");
    const QString member = QStringLiteral("products");
    const QList<std::pair<QString, QString>> query;
    auto all = co_await list(path, member, query);
    // Hands on the items without the capped mark, which orders() does return.
    co_return std::move(all.items);
}

QCoro::Task<Json> TovrixClient::createProduct(const Json& payload) {
    Json body{{"product", payload}};
    const QByteArray post("POST");
    const QString path = QStringLiteral("/products.json");
    const QString member = QStringLiteral("product");
    // A second sending could create a second product, so it is repeated only when the first surely
    // did not arrive.
    co_return co_await single(post, path, std::move(body), member, Resend::OnlyUnsent);
}

// Returns one item per payload, in the same order. All begin as "no result" and are overwritten by
// what the answer reports: with three payloads and results for 0 and 2, item 1 keeps its starting
// text.
QCoro::Task<std::vector<BulkItem>> TovrixClient::createProducts(const std::vector<Json>& payloads) {
    const int n = int(payloads.size());
    std::vector<BulkItem> items;
    for (int i = 0; i < n; ++i)
        items.push_back({i, std::nullopt, QStringLiteral("السيرفر مارجّعش نتيجة للمنتج ده")});
    Json answer;
    try {
        Json body{{"products", Json(payloads)}};
        const QByteArray post("POST");
        const QUrl address = uri(QStringLiteral("/products/bulk.json"));
        const Answer a = co_await send(post, address, std::move(body), Resend::OnlyUnsent);
        answer = json(a);
    } catch (const TovrixException& e) {
        // Some created, some refused: the answer still says which.
        if (!(e.status == 422 && e.body && e.body->contains("results") && (*e.body)["results"].is_array()))
            throw;
        answer = *e.body;
    }
    auto results = answer.find("results");
    if (results == answer.end() || !results->is_array()) co_return items;
    for (const auto& r : *results) {
        if (!r.is_object()) continue;
        auto ix = r.find("index");
        if (ix == r.end() || !ix->is_number()) continue;
        const double d = ix->get<double>();
        if (!std::isfinite(d)) continue;
        const qint64 i = qint64(std::trunc(d));
        // The index comes from the answer, so it is held to the payloads' range before it is used
        // to write into the list. If an index comes twice, the later result stands.
        if (i < 0 || i >= n) continue;
        auto product = r.find("product");
        // A returned product counts as success even when errors stand beside it.
        if (product != r.end() && product->is_object()) {
            items[i] = {int(i), *product, std::nullopt};
            continue;
        }
        auto errors = r.find("errors");
        QString text = errors == r.end() || errors->is_null() ? QStringLiteral("رفض") : plainText(*errors);
        items[i] = {int(i), std::nullopt, scrub(text)};
    }
    co_return items;
}

QCoro::Task<Json> TovrixClient::updateProduct(const QString& id, const Json& fields) {
    Json body{{"product", fields}};
    const QByteArray put("PUT");
    const QString path = QStringLiteral("/products/") + segment(id) + QStringLiteral(".json");
    const QString member = QStringLiteral("product");
    // Sending the same fields twice leaves the product as one sending would, so this may be
    // repeated freely.
    co_return co_await single(put, path, std::move(body), member, Resend::Always);
}

QCoro::Task<std::optional<qint64>> TovrixClient::adjustInventory(qint64 delta, const QString& productId,
                                                                 const std::optional<QString>& variantId) {
    Json body{{"product_id", ss(productId)}};
    if (variantId) body["variant_id"] = ss(*variantId);
    // A change relative to the current stock: +5 sent twice would add 10, hence OnlyUnsent below.
    body["available_adjustment"] = delta;
    const QByteArray post("POST");
    const QUrl address = uri(QStringLiteral("/inventory_levels/adjust.json"));
    const Answer a = co_await send(post, address, body, Resend::OnlyUnsent);
    // A success status means the change was made; an unreadable body only hides the new figure.
    const auto j = parseAnswer(a.body);
    co_return j && j->is_object() ? level(*j) : std::nullopt;
}

QCoro::Task<std::optional<qint64>> TovrixClient::setInventory(qint64 available, const QString& productId,
                                                              const std::optional<QString>& variantId,
                                                              std::optional<qint64> expected) {
    Json body{{"product_id", ss(productId)}};
    if (variantId) body["variant_id"] = ss(*variantId);
    body["available"] = available;
    // Sent only when the caller knows the figure it started from; a 409 is then reported as stock
    // that has changed since the last sync.
    if (expected) body["expected_available"] = *expected;
    const QByteArray post("POST");
    const QUrl address = uri(QStringLiteral("/inventory_levels/set.json"));
    // The figure is absolute, unlike that of adjustInventory(): setting 12 twice still leaves 12,
    // so a lost answer may be followed by a repeat.
    const Answer a = co_await send(post, address, body, Resend::Always);
    const auto j = parseAnswer(a.body);
    co_return j && j->is_object() ? level(*j) : std::nullopt;
}

QCoro::Task<TovrixList> TovrixClient::orders(const std::optional<QDateTime>& since) {
    QList<std::pair<QString, QString>> query{{QStringLiteral("status"), QStringLiteral("any")}};
    // The bound is on the last update, not on creation, so an older order that changed since then
    // comes too. Without it the list is bounded only by the page cap.
    if (since) query.append({QStringLiteral("updated_at_min"), utcIso(*since)});
    const QString path = QStringLiteral("/orders.json");
    const QString member = QStringLiteral("orders");
    co_return co_await list(path, member, query);
}

QCoro::Task<Json> TovrixClient::order(const QString& id) {
    const QByteArray get("GET");
    const QString path = QStringLiteral("/orders/") + segment(id) + QStringLiteral(".json");
    const QString member = QStringLiteral("order");
    co_return co_await single(get, path, std::nullopt, member, Resend::Always);
}

QCoro::Task<Json> TovrixClient::orderAction(QString id, QString action, const std::optional<Json>& body) {
    const QString path =
        QStringLiteral("/orders/") + segment(id) + u'/' + segment(action) + QStringLiteral(".json");
    // Named, not a conditional inside the co_await: GCC 12 destroys such temporaries twice.
    const Json sent = body ? *body : Json::object();
    const QByteArray post("POST");
    const QUrl address = uri(path);
    const Answer a = co_await send(post, address, sent, Resend::OnlyUnsent);
    const Json j = json(a);
    auto it = j.find("order");
    if (it != j.end() && it->is_object()) co_return *it;
    // The action is already done, so only the order is read again. An exception from this read
    // does not mean that the action failed.
    co_return co_await order(id);
}

QCoro::Task<std::optional<QStringList>> TovrixClient::accessScopes() {
    Json j;
    try {
        const QByteArray get("GET");
        const QUrl address = uri(QStringLiteral("/access_scopes.json"));
        const Answer a = co_await send(get, address, std::nullopt, Resend::Always);
        j = json(a);
    } catch (const TovrixException& e) {
        // Nothing returned means that the scopes are unknown, which callers must tell apart from
        // an empty list.
        if (e.status == 404) co_return std::nullopt;  // the platform does not report scopes
        throw;
    }
    QStringList scopes;
    auto it = j.find("access_scopes");
    if (it != j.end() && it->is_array())
        for (const auto& e : *it) {
            // A scope may come as an object or as bare text: {"handle": "read_products"} and
            // "read_products" both give read_products.
            const Json& v = e.is_object() && e.contains("handle") ? e["handle"] : e;
            scopes << (v.is_string() ? qs(v.get<std::string>()) : qs(v.dump()));
        }
    co_return scopes;
}

QCoro::Task<Json> TovrixClient::shop() {
    const QByteArray get("GET");
    const QUrl address = uri(QStringLiteral("/shop.json"));
    const Answer a = co_await send(get, address, std::nullopt, Resend::Always);
    const Json j = json(a);
    auto it = j.find("shop");
    // A missing shop gives an empty object, where single() would throw.
    co_return it != j.end() && it->is_object() ? *it : Json::object();
}

}  // namespace zv
