#pragma once

// A small online-store platform on 127.0.0.1 for the tests: a real HTTP/1.1 server over a TCP
// socket that answers the REST endpoints from an in-memory shop, records every request, and can
// be told to misbehave (refuse, stall, cut the connection before or after making a change, send
// a broken body, redirect).

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "data/json_read.h"

namespace zv::test {

struct FakeRequest {
    QByteArray method;
    QString path;  // without "/api/v1" and without the query
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray rawBody;
    Json body;  // null when none or not JSON
    QString query1(const char* key) const {
        return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    }
};

struct FakeReply {
    int status = 200;
    Json body = Json::object();
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> raw;  // sent instead of the JSON body
};

enum class Fault {
    Status,      // answer `reply` without touching the shop
    Close,       // cut the connection without doing anything
    CloseAfter,  // do the request, then cut the connection without answering
    Hang,        // never answer
    HangAfter,   // do the request, then never answer
    Truncate,    // do the request, then send the head and half the body and cut
    Garbage,     // do the request, answer 200 with a body that is not JSON
};

struct FaultRule {
    QString pathContains;  // matched against the path and the query; empty: every request
    Fault fault = Fault::Status;
    FakeReply reply;
    int times = 1;
};

struct FakeVariant {
    QString id;
    QString sku;
    QString barcode;
};

struct FakeProduct {
    QString id;
    Json fields = Json::object();  // title, price, sku, status ...
    std::vector<FakeVariant> variants;
};

class FakeTovrix : public QObject {
  public:
    FakeTovrix();
    ~FakeTovrix() override;

    QString baseUrl() const;  // "http://127.0.0.1:<port>"
    quint16 port() const { return server_.serverPort(); }

    // ---- the shop
    Json shop = Json{{"id", 77}, {"name", "متجر التجربة"}, {"currency", "EGP"}};
    std::optional<QStringList> scopes = QStringList{"read_products", "write_products", "read_orders",
                                                    "write_orders",  "read_inventory", "write_inventory"};
    std::vector<FakeProduct> products;
    std::map<QString, qint64> inventory;  // "product" or "product/variant" -> available
    std::vector<Json> orders;             // kept in order of "updated_at"
    bool supportsAdjust = true;
    bool supportsBulk = true;
    int pageSize = 250;                 // the largest page the shop gives
    std::optional<QString> serverTime;  // "x-tovrix-server-time" on every answer
    QString token = QStringLiteral("tvx_test_token_0123456789abcdef");
    int nextId = 5000;

    qint64 level(const QString& productId, const std::optional<QString>& variantId = std::nullopt) const;
    FakeProduct* product(const QString& id);
    void addOrder(Json order);  // keeps the list in update order

    // ---- misbehaviour and records
    std::deque<FaultRule> faults;
    void fail(const QString& pathContains, Fault fault, int times = 1, FakeReply reply = {});
    void refuse(const QString& pathContains, int status, Json body = Json::object(), int times = 1,
                QList<std::pair<QByteArray, QByteArray>> headers = {});
    std::vector<FakeRequest> requests;
    static QString since(const FakeRequest& r);  // the orders' filter, also from a page key
    int count(const QString& pathContains, const QByteArray& method = {}) const;
    std::vector<const FakeRequest*> find(const QString& pathContains, const QByteArray& method = {}) const;

  private:
    void onData(class QTcpSocket* socket);
    void handle(QTcpSocket* socket, const FakeRequest& request);
    FakeReply route(const FakeRequest& request);
    void write(QTcpSocket* socket, const FakeReply& reply, bool truncate = false);
    QByteArray linkTo(const QString& path, int offset, const QString& since) const;
    FakeReply page(const QString& path, const char* member, const std::vector<Json>& all,
                   const FakeRequest& r);
    Json productJson(const FakeProduct& p) const;
    FakeProduct& create(const Json& payload);

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

}  // namespace zv::test
