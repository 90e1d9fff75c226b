#pragma once

#include <gtest/gtest.h>
#include <QTcpServer>
#include <QTcpSocket>

namespace zv::test {

// A printer on 127.0.0.1 that keeps everything sent to it over any connection.
class TcpListener : public QObject {
  public:
    TcpListener() {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                ++connections;
                connect(s, &QTcpSocket::readyRead, this, [this, s] { received += s->readAll(); });
            }
        });
    }
    quint16 port() const { return server.serverPort(); }
    QTcpServer server;
    QByteArray received;
    int connections = 0;
};

}  // namespace zv::test
