#pragma once

// Pictures that lists draw again and again (a card's rounded frame, a product's badge) are drawn
// once and then copied: antialiased curves and gradients are the dearest part of a list's paint.

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>

namespace zv {

// Paints what `draw` paints into `rect`, from a picture kept under `key` and made the first time.
// The key must name everything the picture depends on. On a device that is not a screen's (a
// PDF, a print, a recording of the texts) or under a scale or rotation, `draw` paints directly.
void paintCached(QPainter& p, const QRectF& rect, const QString& key,
                 const std::function<void(QPainter&, const QRectF&)>& draw);

// The same for texts, which a picture on a see-through ground would antialias otherwise than the
// screen does: what `draw` paints (in the painter's own coordinates) is kept as a picture made
// over `under`, the solid colour beneath the whole of `area()`, and copied in place of painting
// again. The picture is placed by `anchor`; the key must name everything the drawing depends on
// but where the anchor lies. `area` is asked the first time only, and nothing painted outside it
// is kept. On a device that is not a screen's or under a scale, `draw` paints directly.
void paintCachedOver(QPainter& p, const QString& key, const QPointF& anchor, const QColor& under,
                     const std::function<QRectF()>& area, const std::function<void(QPainter&)>& draw);

}  // namespace zv
