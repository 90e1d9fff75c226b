/*
 * Splits a fuzz input into scripted HTTP answers and plays them back as network replies.
 * readAnswers fills the list, createRequest picks an entry for each request and marks it used, and
 * AnswerReply copies what it needs and signals its end from the event loop. The used flag lives in
 * the caller's list, so an answer taken through one AnswerNetwork stays taken for another over the
 * same list.
 */
#include "platform_answers.h"

#include <QMetaObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <cstring>

namespace zv::fuzz {

namespace {

// The error Qt's HTTP stack reports beside a refusing status.
QNetworkReply::NetworkError errorOf(int status) {
    switch (status) {
        case 401:
            return QNetworkReply::AuthenticationRequiredError;
        case 403:
            return QNetworkReply::ContentAccessDenied;
        case 404:
            return QNetworkReply::ContentNotFoundError;
        case 405:
            return QNetworkReply::ContentOperationNotPermittedError;
        case 409:
            return QNetworkReply::ContentConflictError;
        case 500:
            return QNetworkReply::InternalServerError;
        case 503:
            return QNetworkReply::ServiceUnavailableError;
        default:
            // Codes without a case of their own fall back by range: 502 gives UnknownServerError,
            // 422 UnknownContentError and 302 no error.
            if (status >= 500) return QNetworkReply::UnknownServerError;
            if (status >= 400) return QNetworkReply::UnknownContentError;
            return QNetworkReply::NoError;
    }
}

class AnswerReply final : public QNetworkReply {
  public:
    AnswerReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request,
                const PlatformAnswer* answer, QObject* parent)
        : QNetworkReply(parent) {
        setOperation(op);
        setRequest(request);
        setUrl(request.url());
        if (answer) {
            setAttribute(QNetworkRequest::HttpStatusCodeAttribute, answer->status);
            for (const auto& [name, value] : answer->headers) setRawHeader(name, value);
            body_ = answer->body;
            if (const auto e = errorOf(answer->status); e != NoError) setError(e, QStringLiteral("refused"));
        } else {
            // No status attribute is set here, so a refused connection differs from an answer with
            // an error status.
            setError(ConnectionRefusedError, QStringLiteral("refused"));
        }
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        // As over a socket, the answer comes with a later turn of the event loop.
        QMetaObject::invokeMethod(
            this,
            [this] {
                emit metaDataChanged();
                // Set before errorOccurred and finished go out, so their slots already see
                // isFinished() as true.
                setFinished(true);
                if (error() != NoError) emit errorOccurred(error());
                emit finished();
            },
            Qt::QueuedConnection);
    }
    void abort() override {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return body_.size() - pos_ + QIODevice::bytesAvailable(); }

  protected:
    qint64 readData(char* out, qint64 max) override {
        const qint64 n = std::min<qint64>(max, body_.size() - pos_);
        // Minus one tells QIODevice that a sequential source has ended; zero would mean no data
        // for now.
        if (n <= 0) return -1;
        std::memcpy(out, body_.constData() + pos_, size_t(n));
        pos_ += n;
        return n;
    }

  private:
    QByteArray body_;
    qint64 pos_ = 0;
};

}  // namespace

std::vector<PlatformAnswer> readAnswers(const QByteArray& input) {
    std::vector<PlatformAnswer> out;
    qsizetype from = 0;
    // The <= lets an empty rest count as a part too: "A\n~~~\n" is six bytes, the first part ends
    // at 1, from becomes 6 and a second, empty answer follows.
    while (from <= input.size()) {
        qsizetype end = input.indexOf("\n~~~\n", from);
        if (end < 0) end = input.size();
        const QByteArray part = input.mid(from, end - from);
        from = end + 5;

        PlatformAnswer a;
        QList<QByteArray> lines;
        const qsizetype blank = part.indexOf("\n\n");
        const QByteArray head = blank < 0 ? part : part.left(blank);
        a.body = blank < 0 ? QByteArray() : part.mid(blank + 2);
        lines = head.split('\n');
        a.key = lines.value(0);
        bool ok = false;
        const int status = lines.value(1).trimmed().toInt(&ok);
        // Zero, 600 or text leaves the default of 200.
        if (ok && status >= 100 && status <= 599) a.status = status;
        for (qsizetype i = 2; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            // Lines without a colon, or with nothing before it, are skipped.
            if (colon > 0)
                a.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }
        out.push_back(std::move(a));
    }
    return out;
}

QNetworkReply* AnswerNetwork::createRequest(Operation op, const QNetworkRequest& request, QIODevice*) {
    QByteArray verb = request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
    if (verb.isEmpty()) verb = op == GetOperation ? "GET" : op == PostOperation ? "POST" : "PUT";
    QByteArray path = request.url().path(QUrl::FullyEncoded).toUtf8();
    // The key is matched against what follows the API prefix: /shop/api/v1/orders.json with the
    // query limit=5 becomes "GET /orders.json?limit=5". The question mark stays even when the
    // query is empty.
    path = path.mid(path.indexOf("/api/v1") < 0 ? 0 : path.indexOf("/api/v1") + 7);
    const QByteArray line = verb + ' ' + path + '?' + request.url().query(QUrl::FullyEncoded).toUtf8();
    PlatformAnswer* match = nullptr;
    // Input order decides among several matches, and an empty key matches any request.
    for (auto& a : answers_)
        if (!a.used && line.contains(a.key)) {
            match = &a;
            break;
        }
    if (match) match->used = true;
    return new AnswerReply(op, request, match, this);
}

}  // namespace zv::fuzz
