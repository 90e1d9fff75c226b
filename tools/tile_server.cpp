// A map tile server on 127.0.0.1 for looking at the map screens without the internet: it paints
// every tile it is asked for (streets, a river, the tile's address) and prints its base address.
//
//   tile_server [PORT]
//
// Point the application at it by writing the address into the profile's preference
// "zarvela_map_tile_server" (the file zarvela_map_tile_server.pref of a --profile folder).
#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>

#include "support/tile_server.h"

namespace {

QByteArray paintTile(const zv::TileId& t) {
    QImage img(256, 256, QImage::Format_RGB32);
    img.fill(QColor(0xF2, 0xEF, 0xE9));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double world = 256.0 * std::exp2(t.z);
    const double ox = t.x * 256.0, oy = t.y * 256.0;
    // Blocks of about 300 m where the level is fine enough to show them.
    const double block = std::max(24.0, world / 360 * 0.003);
    p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), t.z >= 13 ? 5 : 2));
    for (double gx = std::floor(ox / block) * block; gx < ox + 256; gx += block)
        p.drawLine(QPointF(gx - ox, 0), QPointF(gx - ox, 256));
    for (double gy = std::floor(oy / block) * block; gy < oy + 256; gy += block)
        p.drawLine(QPointF(0, gy - oy), QPointF(256, gy - oy));
    // A river running north through longitude 31.23.
    const double riverX = (31.23 + 180) / 360 * world - ox;
    p.setPen(QPen(QColor(0xAA, 0xD3, 0xDF), std::max(4.0, world / 360 * 0.006)));
    p.drawLine(QPointF(riverX, 0), QPointF(riverX + 12, 256));
    p.setPen(QColor(0xB8, 0xC1, 0xCF));
    p.drawText(QRect(4, 4, 248, 20), Qt::AlignLeft, t.path());
    p.end();
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    zv::test::TileServer server(args.isEmpty() ? 0 : quint16(args.first().toUInt()));
    server.setPainter(paintTile);
    std::printf("%s\n", qPrintable(server.baseUrl()));
    std::fflush(stdout);
    return app.exec();
}
