/*
 * Plays a shop platform's HTTP interface on a local port, with products, stock levels and orders
 * kept in memory for tests to fill and inspect. Bytes from a socket are gathered until a request
 * is complete, then the request is recorded, checked against the planned faults and routed, and
 * the reply is written back. Connections stay open between requests, so several can follow on one
 * socket. Faults differ in whether the request takes effect before the answer is lost, which lets
 * a test check how a client recovers.
 */
#include "support/fake_tovrix.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QTcpSocket>
#include <QUrl>

namespace zv::test {

namespace {
// Ids may arrive as JSON strings or numbers; both become the same text, so 12 and "12" match. Null
// becomes an empty string.
QString text(const Json& v) {
    if (v.is_string()) return qs(v.get<std::string>());
    if (v.is_null()) return {};
    return qs(v.dump());
}
// Stock is kept per variant when one is given: product 7 with variant 8 is "7/8", without one just
// "7". These are separate levels.
QString invKey(const QString& p, const std::optional<QString>& v) {
    return v && !v->isEmpty() ? p + u'/' + *v : p;
}
}  // namespace

FakeTovrix::FakeTovrix() {
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so they are taken until none is
        // left.
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                buffers_.remove(s);
                s->deleteLater();
            });
        }
    });
}

FakeTovrix::~FakeTovrix() {
    for (QTcpSocket* s : server_.findChildren<QTcpSocket*>()) {
        // Deleting an open socket emits disconnected, whose handler would edit the buffers and
        // schedule a second deletion. Cutting the link first prevents that.
        s->disconnect(this);
        delete s;
    }
}

QString FakeTovrix::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

qint64 FakeTovrix::level(const QString& productId, const std::optional<QString>& variantId) const {
    auto it = inventory.find(invKey(productId, variantId));
    // A product without an entry counts as zero, and asking does not create the entry.
    return it == inventory.end() ? 0 : it->second;
}

FakeProduct* FakeTovrix::product(const QString& id) {
    for (auto& p : products)
        if (p.id == id) return &p;
    return nullptr;
}

void FakeTovrix::addOrder(Json order) {
    auto stamp = [](const Json& o) { return text(o.value("updated_at", Json(nullptr))); };
    // An order with the same id is replaced, not doubled. Taking the old one out first lets the
    // new one land where its own stamp belongs.
    for (auto it = orders.begin(); it != orders.end(); ++it)
        if (text((*it)["id"]) == text(order["id"])) {
            orders.erase(it);
            break;
        }
    // Keeps the orders sorted by update time, with equal stamps in the order they were added. The
    // stamps are compared as text, so they must share one format; an order without a stamp sorts
    // first.
    auto at = std::upper_bound(orders.begin(), orders.end(), order,
                               [&](const Json& a, const Json& b) { return stamp(a) < stamp(b); });
    orders.insert(at, std::move(order));
}

// Rules are tried in the order they were added, and a rule is dropped after it has been used the
// given number of times.
void FakeTovrix::fail(const QString& pathContains, Fault fault, int times, FakeReply reply) {
    faults.push_back({pathContains, fault, std::move(reply), times});
}

void FakeTovrix::refuse(const QString& pathContains, int status, Json body, int times,
                        QList<std::pair<QByteArray, QByteArray>> headers) {
    faults.push_back(
        {pathContains, Fault::Status, FakeReply{status, std::move(body), std::move(headers), {}}, times});
}

int FakeTovrix::count(const QString& pathContains, const QByteArray& method) const {
    return int(find(pathContains, method).size());
}

std::vector<const FakeRequest*> FakeTovrix::find(const QString& pathContains,
                                                 const QByteArray& method) const {
    std::vector<const FakeRequest*> out;
    for (const auto& r : requests)
        if (r.path.contains(pathContains) && (method.isEmpty() || r.method == method)) out.push_back(&r);
    return out;
}

void FakeTovrix::onData(QTcpSocket* socket) {
    // A request may arrive in pieces or together with the next one, so what is not yet used stays
    // here between calls.
    QByteArray& buf = buffers_[socket];
    buf += socket->readAll();
    for (;;) {
        const int headEnd = buf.indexOf("\r\n\r\n");
        if (headEnd < 0) return;
        // Splitting at the line feed leaves a carriage return on the lines, which the trimming
        // below removes.
        const QList<QByteArray> lines = buf.left(headEnd).split('\n');
        FakeRequest r;
        const QList<QByteArray> first = lines[0].trimmed().split(' ');
        r.method = first.value(0);
        const QUrl url(QString::fromLatin1(first.value(1)));
        r.path = url.path(QUrl::FullyEncoded);
        // Drops the 7 characters of the prefix, so "/api/v1/shop.json" is recorded and matched as
        // "/shop.json".
        if (r.path.startsWith(QLatin1String("/api/v1"))) r.path = r.path.mid(7);
        r.query = QUrlQuery(url);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            // Header names are stored in lower case, so lookups must use lower case too. A line
            // without a name before the colon is skipped.
            if (colon > 0)
                r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const int length = r.headers.value("content-length", "0").toInt();
        // The body is not all here yet. Nothing has been removed from the buffer, so the next call
        // parses the same head again with more data behind it.
        if (buf.size() < headEnd + 4 + length) return;
        r.rawBody = buf.mid(headEnd + 4, length);
        buf.remove(0, headEnd + 4 + length);
        if (!r.rawBody.isEmpty()) {
            // Parses without exceptions; a body that is not JSON becomes null, while rawBody still
            // holds what was sent.
            r.body = Json::parse(r.rawBody.begin(), r.rawBody.end(), nullptr, false);
            if (r.body.is_discarded()) r.body = nullptr;
        }
        // Recorded before any fault is applied, so requests that were refused or never answered
        // are counted too.
        requests.push_back(r);
        handle(socket, requests.back());
        // Aborting runs the disconnected handler at once, which removes this socket's buffer and
        // leaves buf pointing at nothing. The loop must not touch it again.
        if (socket->state() != QAbstractSocket::ConnectedState) return;
    }
}

void FakeTovrix::handle(QTcpSocket* socket, const FakeRequest& request) {
    // The decoded query is part of the text, so a fault can be aimed at one page or filter and not
    // just at a path.
    const QString target = request.path + u'?' + request.query.toString(QUrl::FullyDecoded);
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        if (!target.contains(it->pathContains)) continue;
        // A copy, because the next line may erase the rule while its reply is still needed.
        const FaultRule rule = *it;
        // With times at 2 the first match leaves 1 and the second erases the rule. Zero or less
        // still fires once.
        if (--it->times <= 0) faults.erase(it);
        switch (rule.fault) {
            case Fault::Status:
                write(socket, rule.reply);
                return;
            case Fault::Close:
                socket->abort();
                return;
            case Fault::Hang:
                // The request is dropped with the connection left open, so the client has to run
                // into its own timeout and nothing has changed here.
                return;
            case Fault::HangAfter:
                // The change is made but never reported. To the client this looks the same as a
                // plain hang, so a blind retry would apply an adjustment twice.
                route(request);
                return;
            case Fault::CloseAfter:
                route(request);
                socket->abort();
                return;
            case Fault::Truncate:
                write(socket, route(request), true);
                return;
            case Fault::Garbage: {
                // The request takes effect, and the reply is complete HTTP with a matching length,
                // but its body breaks off inside the JSON. This tests the parser rather than the
                // connection.
                route(request);
                FakeReply g;
                g.raw = QByteArray("{\"inventory_level\": {\"avail");
                write(socket, g);
                return;
            }
        }
    }
    write(socket, route(request));
}

void FakeTovrix::write(QTcpSocket* socket, const FakeReply& reply, bool truncate) {
    const QByteArray body = reply.raw ? *reply.raw : QByteArray::fromStdString(reply.body.dump());
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n";
    // The length is that of the full body even when only half is sent: 100 is announced, 50 follow
    // and the connection closes. That is how the client can tell the reply was cut short.
    out += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (serverTime) out += "X-Tovrix-Server-Time: " + serverTime->toUtf8() + "\r\n";
    for (const auto& [k, v] : reply.headers) out += k + ": " + v + "\r\n";
    out += "Connection: keep-alive\r\n\r\n";
    out += truncate ? body.left(body.size() / 2) : body;
    socket->write(out);
    socket->flush();
    // Closes only after pending data is written, unlike the abort used for the closing faults.
    if (truncate) socket->disconnectFromHost();
}

// The page key carries the listing's filter, as a cursor-paged platform does.
QByteArray FakeTovrix::linkTo(const QString& path, int offset, const QString& since) const {
    // A cursor looks like "o250." followed by the encoded filter. The encoding has no dots in its
    // alphabet, so the first dot safely parts the two.
    return "<" + baseUrl().toUtf8() + "/api/v1" + path.toUtf8() + "?limit=250&page_info=o" +
           QByteArray::number(offset) + "." +
           since.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) +
           ">; rel=\"next\"";
}

QString FakeTovrix::since(const FakeRequest& r) {
    const QString info = r.query1("page_info");
    // Only the first request carries the filter as a parameter; later pages get it back out of the
    // cursor. Without this, page two would list orders the filter had left out.
    if (info.isEmpty()) return r.query1("updated_at_min");
    return QString::fromUtf8(
        QByteArray::fromBase64(info.section(u'.', 1).toLatin1(), QByteArray::Base64UrlEncoding));
}

FakeReply FakeTovrix::page(const QString& path, const char* member, const std::vector<Json>& all,
                           const FakeRequest& r) {
    int offset = 0;
    const QString info = r.query1("page_info");
    // Takes the part before the dot and drops its leading letter, so "o250" gives an offset of
    // 250.
    if (!info.isEmpty()) offset = info.section(u'.', 0, 0).mid(1).toInt();
    // The page is capped by both the server's size and the request's limit. A missing limit reads
    // as 0 and is raised to 1, so such a request gets one entry per page.
    const int size = std::min(pageSize, std::max(1, r.query1("limit").toInt()));
    FakeReply reply;
    Json list = Json::array();
    for (int i = offset; i < int(all.size()) && i < offset + size; ++i) list.push_back(all[i]);
    reply.body = Json{{member, list}};
    // With 250 entries and pages of 100, offsets 0 and 100 get a link and 200 does not, since 300
    // is past the end. The "previous" link comes first in the header, so a client has to choose by
    // rel instead of taking the first address.
    if (offset + size < int(all.size()))
        reply.headers.append({"Link", "<" + baseUrl().toUtf8() + "/api/v1" + path.toUtf8() +
                                          ">; rel=\"previous\", " + linkTo(path, offset + size, since(r))});
    return reply;
}

Json FakeTovrix::productJson(const FakeProduct& p) const {
    Json j = p.fields;
    // Set after the stored fields are copied, so an id or a variants list sent by the client
    // cannot replace the server's own.
    j["id"] = ss(p.id);
    Json vs = Json::array();
    for (const auto& v : p.variants) {
        Json vj{{"id", ss(v.id)}};
        // Empty codes are left out entirely, so the client meets a missing member rather than an
        // empty string.
        if (!v.sku.isEmpty()) vj["sku"] = ss(v.sku);
        if (!v.barcode.isEmpty()) vj["barcode"] = ss(v.barcode);
        vs.push_back(vj);
    }
    j["variants"] = vs;
    return j;
}

FakeProduct& FakeTovrix::create(const Json& payload) {
    FakeProduct p;
    p.id = QString::number(nextId++);
    p.fields = payload;
    // The quantity moves out of the product and into the inventory, under the key of the one
    // variant made below. Left in the fields, it would go stale with the first stock change.
    p.fields.erase("inventory_quantity");
    p.variants.push_back({QString::number(nextId++), {}, {}});
    inventory[invKey(p.id, p.variants[0].id)] = payload.value("inventory_quantity", 0);
    products.push_back(p);
    return products.back();
}

// Answers a request and applies its change to the shop in memory. Paths are tested from specific
// to general where they overlap, and whatever matches nothing ends as a 404.
FakeReply FakeTovrix::route(const FakeRequest& r) {
    // Checked before the path, so a wrong token gets 401 even for an address that does not exist.
    if (r.headers.value("x-tovrix-access-token") != token.toUtf8())
        return {401, Json{{"errors", "[API] Invalid API key or access token"}}, {}, {}};
    const QString& path = r.path;
    if (path == u"/shop.json") return {200, Json{{"shop", shop}}, {}, {}};
    if (path == u"/access_scopes.json") {
        // Without a scope list the endpoint acts as if it did not exist, which differs from an
        // empty list of granted scopes.
        if (!scopes) return {404, Json{{"errors", "Not Found"}}, {}, {}};
        Json list = Json::array();
        for (const auto& s : *scopes) list.push_back(Json{{"handle", ss(s)}});
        return {200, Json{{"access_scopes", list}}, {}, {}};
    }
    if (path == u"/products.json" && r.method == "GET") {
        std::vector<Json> all;
        for (const auto& p : products) all.push_back(productJson(p));
        return page(path, "products", all, r);
    }
    if (path == u"/products.json" && r.method == "POST")
        return {201, Json{{"product", productJson(create(r.body["product"]))}}, {}, {}};
    if (path == u"/products/bulk.json") {
        if (!supportsBulk) return {404, Json{{"errors", "Not Found"}}, {}, {}};
        Json results = Json::array();
        int i = 0;
        for (const auto& payload : r.body["products"]) {
            // A blank title fails that entry alone: the others are still created and the whole
            // reply is 200. The index ties a result to its place in the request, so the client
            // must look inside for errors.
            if (text(payload.value("title", Json(""))).isEmpty())
                results.push_back(
                    Json{{"index", i}, {"errors", Json{{"title", Json::array({"can't be blank"})}}}});
            else
                results.push_back(Json{{"index", i}, {"product", productJson(create(payload))}});
            ++i;
        }
        return {200, Json{{"results", results}}, {}, {}};
    }
    if (path.startsWith(QLatin1String("/products/")) && r.method == "PUT") {
        // "/products/7.json" loses its first 10 characters and the last 5, leaving "7".
        const QString id = QUrl::fromPercentEncoding(path.mid(10).chopped(5).toUtf8());
        FakeProduct* p = product(id);
        if (!p) return {404, Json{{"errors", "Not Found"}}, {}, {}};
        // Only the members sent are overwritten; the others keep their values.
        for (const auto& [k, v] : r.body["product"].items()) p->fields[k] = v;
        return {200, Json{{"product", productJson(*p)}}, {}, {}};
    }
    if (path.startsWith(QLatin1String("/inventory_levels/"))) {
        const QString pid = text(r.body.value("product_id", Json(nullptr)));
        std::optional<QString> vid;
        if (r.body.contains("variant_id")) vid = text(r.body["variant_id"]);
        if (!product(pid)) return {404, Json{{"errors", "Not Found"}}, {}, {}};
        // A reference to the stored level, created as 0 when missing, so the assignments below
        // change the inventory itself.
        qint64& level = inventory[invKey(pid, vid)];
        if (path == u"/inventory_levels/adjust.json") {
            if (!supportsAdjust) return {404, Json{{"errors", "Not Found"}}, {}, {}};
            // Adds to the level, so a repeated request counts twice; the branch below sets it and
            // can be repeated without harm.
            level += r.body["available_adjustment"].get<qint64>();
        } else {
            // The guard is optional. With a level of 5 and an expected 4 nothing is written, and
            // the 409 reports 5 so the client can work out its change anew.
            if (r.body.contains("expected_available") && r.body["expected_available"].get<qint64>() != level)
                return {409, Json{{"errors", "stale"}, {"available", level}}, {}, {}};
            level = r.body["available"].get<qint64>();
        }
        return {200, Json{{"inventory_level", Json{{"available", level}}}}, {}, {}};
    }
    if (path == u"/orders.json") {
        std::vector<Json> all;
        const QString from = since(r);
        const QDateTime min = QDateTime::fromString(from, Qt::ISODateWithMs);
        for (const auto& o : orders) {
            const QDateTime at =
                QDateTime::fromString(text(o.value("updated_at", Json(""))), Qt::ISODateWithMs);
            // The bound is inclusive, so an order stamped exactly at the minimum is listed again
            // on the next poll. Orders without a readable stamp are listed too, whatever the
            // filter.
            if (from.isEmpty() || !at.isValid() || at >= min) all.push_back(o);
        }
        return page(path, "orders", all, r);
    }
    if (path.startsWith(QLatin1String("/orders/"))) {
        // "/orders/12/cancel.json" gives "12" and "cancel.json", while "/orders/12.json" gives a
        // single part and only reads the order.
        const QStringList parts = path.mid(8).split(u'/');
        const QString id = QUrl::fromPercentEncoding(parts[0].section(u'.', 0, 0).toUtf8());
        for (auto& o : orders)
            if (text(o["id"]) == id) {
                if (parts.size() == 1) return {200, Json{{"order", o}}, {}, {}};
                const QString action = parts[1].section(u'.', 0, 0);
                // A copy, because addOrder erases the stored order that o refers to. For the same
                // reason the loop returns right after it instead of going on.
                Json changed = o;
                if (action == u"confirm")
                    changed["status"] = "confirmed";
                else if (action == u"cancel")
                    changed["status"] = "cancelled";
                else if (action == u"fulfillments")
                    changed["status"] = r.body.value("status", Json("shipped"));
                // The fresh stamp moves the order to its new place in the sorted list and lets a
                // poll by update time pick the change up. An unknown action changes nothing else.
                changed["updated_at"] = ss(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
                addOrder(changed);
                return {200, Json{{"order", changed}}, {}, {}};
            }
        return {404, Json{{"errors", "Not Found"}}, {}, {}};
    }
    return {404, Json{{"errors", "Not Found"}}, {}, {}};
}

}  // namespace zv::test
