#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <functional>

#include "platform/map_tiles.h"

namespace zv::test {

// A tile server on 127.0.0.1: answers "GET /{z}/{x}/{y}.png" with a tile it paints on the spot,
// one plain colour per tile, and keeps every request it was sent.
class TileServer : public QObject {
  public:
    enum class Mode { Tiles, NotFound, Silent };
    struct Request {
        QByteArray path;
        QHash<QByteArray, QByteArray> headers;  // names in lower case
    };

    explicit TileServer(quint16 port = 0);
    quint16 port() const { return server_.serverPort(); }
    QString baseUrl() const;
    void setMode(Mode m) { mode_ = m; }
    void stop() { server_.close(); }
    // Another look for the tiles (the plain colours are for pictures a test reads back).
    void setPainter(std::function<QByteArray(const TileId&)> paint) { paint_ = std::move(paint); }

    // The colour of the tile's pixels: the tile is recognisable in a picture of the map.
    static QColor colorOf(const TileId& t);
    static QByteArray png(const TileId& t);

    QList<Request> requests;

  private:
    void answer(class QTcpSocket* s, QByteArray& buffer);
    QTcpServer server_;
    Mode mode_ = Mode::Tiles;
    std::function<QByteArray(const TileId&)> paint_ = &TileServer::png;
};

}  // namespace zv::test
