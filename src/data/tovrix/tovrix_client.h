#pragma once

// The REST client of the online-store platform: JSON over HTTPS under a base URL holding
// "/api/v1", the access token in a header, lists paged by the Link header. Every refusal and
// every unreachable platform becomes a TovrixException with a ready Arabic message.

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "data/json_read.h"

class QNetworkAccessManager;

namespace zv {

// Settings of the system for the platform.
struct TovrixPlatform {
    static inline const QString defaultBaseUrl = QStringLiteral("https://api.tovrix.com/api/v1");
    static inline const QString tokenPrefix = QStringLiteral("tvx_");
    static inline const QString adminSite = QStringLiteral("https://admin.tovrix.com/");
    static inline const QString homeSite = QStringLiteral("https://tovrix.com/");
    static inline const QString siteName = QStringLiteral("tovrix.com");
};

// The one refusal of the online platform, by the platform or by the engine's own checks; its message
// (with the token masked) is shown as it stands, and the engine decides by the status.
class TovrixException : public Refusal {
  public:
    // status: the HTTP status; none when no answer came; 0 for the engine's own checks.
    TovrixException(std::optional<int> status, QString message, std::optional<Json> body = std::nullopt);

    std::optional<int> status;
    std::optional<Json> body;  // the refusal's JSON object, when it had one

    std::optional<qint64> available() const;  // the body's "available" figure, cut toward zero
    bool isNetwork() const;                   // no answer, 429 or 5xx
    QString text() const;                     // message, and " (status)" when there is one
};

// An answer that came with a success status but not in the form the client reads.
class TovrixFormatError : public ReadError {
  public:
    using ReadError::ReadError;
};

struct BulkItem {
    int index = 0;
    std::optional<Json> product;
    std::optional<QString> errors;
};

// One page list: every object read, and whether the page cap cut it short.
struct TovrixList {
    std::vector<Json> items;
    bool capped = false;
};

class TovrixClient {
  public:
    using Millis = std::chrono::milliseconds;
    using WaitFn = std::function<QCoro::Task<void>(Millis)>;
    // Makes the connection pool; the platform's own HTTP stack unless another is given.
    using NetworkFn = std::function<std::unique_ptr<QNetworkAccessManager>()>;

    static constexpr int kMaxRetries = 4;
    static constexpr Millis kLongestBackoff{30000};
    static constexpr int kMaxPages = 200;
    static constexpr int kPageSize = 250;

    TovrixClient(const QString& baseUrl, const QString& token, WaitFn wait = {},
                 const NetworkFn& network = {});
    ~TovrixClient();
    TovrixClient(const TovrixClient&) = delete;
    TovrixClient& operator=(const TovrixClient&) = delete;

    static QString normalizeBaseUrl(const QString& text);
    // None: usable; else the engine's own refusal (status 0).
    static std::optional<TovrixException> validateBaseUrl(const QString& text);
    static QString maskToken(const QString& token);
    // The platform's clock from an answer's headers (names in lower case).
    static std::optional<QDateTime> parseServerTime(const QHash<QByteArray, QByteArray>& headers);

    void close();
    // The engine that made the client is going away: a request still in flight never reports back,
    // so nothing resumes into an object that no longer exists.
    void abandon() { abandoned_ = true; }
    QString scrub(const QString& text) const;

    QString baseUrl() const { return base_; }
    std::optional<QDateTime> serverTime;  // UTC
    std::vector<Millis> waits;            // every retry wait, in order
    // How long the head, and then the body, of an answer may take.
    Millis requestTimeout{20000};

    QCoro::Task<std::vector<Json>> products();
    QCoro::Task<Json> createProduct(const Json& payload);
    QCoro::Task<std::vector<BulkItem>> createProducts(const std::vector<Json>& payloads);
    QCoro::Task<Json> updateProduct(const QString& id, const Json& fields);
    QCoro::Task<std::optional<qint64>> adjustInventory(qint64 delta, const QString& productId,
                                                       const std::optional<QString>& variantId);
    QCoro::Task<std::optional<qint64>> setInventory(qint64 available, const QString& productId,
                                                    const std::optional<QString>& variantId,
                                                    std::optional<qint64> expected = std::nullopt);
    QCoro::Task<TovrixList> orders(const std::optional<QDateTime>& since);
    QCoro::Task<Json> order(const QString& id);
    QCoro::Task<Json> orderAction(QString id, QString action, const std::optional<Json>& body = std::nullopt);
    QCoro::Task<std::optional<QStringList>> accessScopes();
    QCoro::Task<Json> shop();

    struct Answer {
        int status = 0;
        QByteArray body;
        QHash<QByteArray, QByteArray> headers;  // names in lower case
    };

  private:
    // A request that changes the platform is re-sent only when it surely never reached it.
    enum class Resend { Always, OnlyUnsent };
    QCoro::Task<Answer> send(QByteArray method, QUrl url, std::optional<Json> body, Resend resend);
    QUrl uri(const QString& path, const QList<std::pair<QString, QString>>& query = {}) const;
    QString segment(const QString& id) const;  // one path segment; an empty id is refused
    TovrixException error(const Answer& answer) const;
    Json json(const Answer& answer) const;
    QCoro::Task<TovrixList> list(QString path, QString member, QList<std::pair<QString, QString>> query);
    QCoro::Task<Json> single(QByteArray method, QString path, std::optional<Json> body, QString member,
                             Resend resend);

    QString base_;
    QString token_;
    WaitFn wait_;
    bool abandoned_ = false;
    std::unique_ptr<QNetworkAccessManager> net_;
};

}  // namespace zv
