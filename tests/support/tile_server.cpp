/*
 * Answers HTTP requests for map tiles on the local host, so that map code can be tested without a
 * network. Each connection gathers its bytes in its own buffer, and answer() takes every complete
 * request out of it, records it and replies as the mode says. Everything runs from socket signals,
 * so the event loop must turn for a reply to go out.
 */
#include "support/tile_server.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QTcpSocket>
#include <memory>

namespace zv::test {

TileServer::TileServer(quint16 port) {
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, port));
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            // Takes the socket over from server_, which would otherwise own it.
            s->setParent(this);
            // Lives as long as the connection's handler: a request split over several reads is
            // completed here.
            auto buffer = std::make_shared<QByteArray>();
            connect(s, &QTcpSocket::readyRead, this, [this, s, buffer] {
                *buffer += s->readAll();
                answer(s, *buffer);
            });
        }
    });
}

QString TileServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(port());
}

QColor TileServer::colorOf(const TileId& t) {
    // For coordinates from zero up each channel stays within 40 to 239; x 3, y 5, z 4 gives (151,
    // 105, 84).
    return QColor(40 + (t.x * 37) % 200, 40 + (t.y * 53) % 200, 40 + (t.z * 11) % 200);
}

QByteArray TileServer::png(const TileId& t) {
    QImage img(256, 256, QImage::Format_RGB32);
    img.fill(colorOf(t));
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out;
}

void TileServer::answer(QTcpSocket* s, QByteArray& buffer) {
    // Several requests may come over one kept-alive connection.
    for (qsizetype end = buffer.indexOf("\r\n\r\n"); end >= 0; end = buffer.indexOf("\r\n\r\n")) {
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        buffer.remove(0, end + 4);
        Request r;
        // value() gives an empty string where a part is missing, so a malformed first line yields
        // an empty path and a 404.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        requests.append(r);
        // The request is already recorded; the client gets no reply and its connection stays open.
        if (mode_ == Mode::Silent) continue;
        static const QRegularExpression tilePath(QStringLiteral("^/(\\d+)/(\\d+)/(\\d+)\\.png$"));
        const auto m = tilePath.match(QString::fromLatin1(r.path));
        QByteArray status = "200 OK", type = "image/png", body;
        if (mode_ == Mode::Tiles && m.hasMatch()) {
            body = paint_({m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()});
        } else {
            status = "404 Not Found";
            type = "text/html";
            body = "<html>no such tile</html>";
        }
        // The connection stays open, so the client can tell where the body ends only by
        // Content-Length.
        s->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\nConnection: keep-alive\r\n\r\n" + body);
    }
}

}  // namespace zv::test
