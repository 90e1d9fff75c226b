#pragma once

// Pictures that lists draw again and again (a card's rounded frame, a product's badge) are drawn
// once and then copied: antialiased curves and gradients are the dearest part of a list's paint.

#include <QPainter>
#include <QRectF>
#include <QString>
#include <functional>

namespace zv {

// Paints what `draw` paints into `rect`, from a picture kept under `key` and made the first time.
// The key must name everything the picture depends on. On a device that is not a screen's (a
// PDF, a print, a recording of the texts) or under a scale or rotation, `draw` paints directly.
void paintCached(QPainter& p, const QRectF& rect, const QString& key,
                 const std::function<void(QPainter&, const QRectF&)>& draw);

}  // namespace zv
