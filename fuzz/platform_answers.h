#pragma once

// The online platform's answers, taken from a fuzz input and handed to the REST client through an
// HTTP stack of their own, so that the client and the engine read them exactly as they read the
// network's, without a socket.
//
// An input is a list of answers separated by a line "~~~":
//   KEY                    matched against "METHOD /path?query" of a request ("GET /orders.json")
//   STATUS                 the HTTP status (200 when it is not a number)
//   name: value            any headers, one a line, up to an empty line
//   BODY                   the rest
// A request takes the first unused answer whose key it contains; when none is left the connection
// is refused.

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <memory>
#include <utility>
#include <vector>

namespace zv::fuzz {

struct PlatformAnswer {
    QByteArray key;
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool used = false;
};

std::vector<PlatformAnswer> readAnswers(const QByteArray& input);

// Serves the answers; the list must outlive every request made through it.
class AnswerNetwork final : public QNetworkAccessManager {
  public:
    explicit AnswerNetwork(std::vector<PlatformAnswer>& answers) : answers_(answers) {}

  protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoing) override;

  private:
    std::vector<PlatformAnswer>& answers_;
};

}  // namespace zv::fuzz
