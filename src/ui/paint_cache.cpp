#include "ui/paint_cache.h"

#include <QHash>
#include <QPaintEngine>
#include <QPixmap>
#include <QPixmapCache>
#include <cmath>

namespace zv {

namespace {

// Room around the rectangle for strokes and antialiasing that reach past it.
constexpr int kMargin = 3;

// A painter on a picture starts with the state of the painter it stands in for.
void drawLike(QPainter& picture, const QPainter& p) {
    picture.setRenderHints(p.renderHints());
    picture.setLayoutDirection(p.layoutDirection());
    picture.setFont(p.font());
    picture.setPen(p.pen());
    picture.setBrush(p.brush());
}

}  // namespace

void paintCached(QPainter& p, const QRectF& rect, const QString& key,
                 const std::function<void(QPainter&, const QRectF&)>& draw) {
    QPaintEngine* engine = p.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || p.transform().type() > QTransform::TxTranslate ||
        rect.isEmpty()) {
        draw(p, rect);
        return;
    }
    // Drawn at the same fraction of a pixel as it would be in place, so that the copy is the same.
    const QPointF at = p.transform().map(rect.topLeft());
    const QPointF fraction(at.x() - std::floor(at.x()), at.y() - std::floor(at.y()));
    const qreal dpr = p.device()->devicePixelRatioF();
    const QString full = key + QStringLiteral("|%1x%2+%3+%4@%5")
                                   .arg(rect.width())
                                   .arg(rect.height())
                                   .arg(fraction.x())
                                   .arg(fraction.y())
                                   .arg(dpr);
    QPixmap picture;
    if (!QPixmapCache::find(full, &picture)) {
        const QSizeF logical(std::ceil(fraction.x() + rect.width()) + 2 * kMargin,
                             std::ceil(fraction.y() + rect.height()) + 2 * kMargin);
        picture = QPixmap((logical * dpr).toSize());
        picture.setDevicePixelRatio(dpr);
        picture.fill(Qt::transparent);
        QPainter q(&picture);
        drawLike(q, p);
        draw(q, QRectF(QPointF(kMargin, kMargin) + fraction, rect.size()));
        q.end();
        QPixmapCache::insert(full, picture);
    }
    p.drawPixmap(rect.topLeft() - fraction - QPointF(kMargin, kMargin), picture);
}

void paintCachedOver(QPainter& p, const QString& key, const QPointF& anchor, const QColor& under,
                     const std::function<QRectF()>& area, const std::function<void(QPainter&)>& draw) {
    QPaintEngine* engine = p.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || p.transform().type() > QTransform::TxTranslate) {
        draw(p);
        return;
    }
    // Drawn at the same fraction of a pixel as it would be in place, so that the copy is the same.
    const QPointF at = p.transform().map(anchor);
    const QPoint whole(int(std::floor(at.x())), int(std::floor(at.y())));
    const QPointF fraction = at - QPointF(whole);
    const qreal dpr = p.device()->devicePixelRatioF();
    const QString full = key + QStringLiteral("|over+%1+%2@%3|%4")
                                   .arg(fraction.x())
                                   .arg(fraction.y())
                                   .arg(dpr)
                                   .arg(under.rgba(), 0, 16);
    // Where each picture lies from the anchor's pixel: known before the picture is looked up, and
    // kept when the picture itself has been dropped from the cache.
    static QHash<QString, QRect> places;
    QRect place;
    if (const auto it = places.constFind(full); it != places.cend()) {
        place = *it;
    } else {
        const QRectF a = p.transform().mapRect(area());
        place = QRect(QPoint(int(std::floor(a.left())), int(std::floor(a.top()))),
                      QPoint(int(std::ceil(a.right())) - 1, int(std::ceil(a.bottom())) - 1))
                    .translated(-whole);
        if (places.size() >= 8192) places.clear();
        places.insert(full, place);
    }
    if (place.isEmpty()) return;
    QPixmap picture;
    if (!QPixmapCache::find(full, &picture)) {
        picture = QPixmap((QSizeF(place.size()) * dpr).toSize());
        picture.setDevicePixelRatio(dpr);
        picture.fill(under);
        QPainter q(&picture);
        drawLike(q, p);
        q.setTransform(p.transform() *
                       QTransform::fromTranslate(-(whole.x() + place.x()), -(whole.y() + place.y())));
        draw(q);
        q.end();
        QPixmapCache::insert(full, picture);
    }
    const QPointF shift(p.transform().dx(), p.transform().dy());
    p.drawPixmap(QPointF(whole + place.topLeft()) - shift, picture);
}

}  // namespace zv
