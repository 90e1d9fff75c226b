#include "ui/paint_cache.h"

#include <QPaintEngine>
#include <QPixmap>
#include <QPixmapCache>
#include <cmath>

namespace zv {

namespace {

// Room around the rectangle for strokes and antialiasing that reach past it.
constexpr int kMargin = 3;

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
        q.setRenderHints(p.renderHints());
        q.setLayoutDirection(p.layoutDirection());
        q.setFont(p.font());
        q.setPen(p.pen());
        q.setBrush(p.brush());
        draw(q, QRectF(QPointF(kMargin, kMargin) + fraction, rect.size()));
        q.end();
        QPixmapCache::insert(full, picture);
    }
    p.drawPixmap(rect.topLeft() - fraction - QPointF(kMargin, kMargin), picture);
}

}  // namespace zv
