/*
 * Draws a tile map that can be dragged and zoomed, and keeps child widgets pinned to places on it.
 * The shared state is a centre and a zoom: each gesture works out a new pair and hands it to
 * setCamera, which clamps it, moves the markers and asks for a repaint. Painting draws the tiles
 * in view that are cached, then passes the list to the loader, whose tileLoaded signal brings the
 * next repaint. Screen and geographic positions convert through world pixels, with the camera's
 * centre at the middle of the widget.
 */
#include "ui/map_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/theme.h"

namespace zv {

namespace {
constexpr double kTile = 256;
constexpr double kMaxLat = 85.05112878;  // where the square world ends
constexpr double kPi = 3.14159265358979323846;
constexpr int kDragSlop = 4;  // a press that moves less than this is a tap

double worldSize(double zoom) {
    return kTile * std::exp2(zoom);
}
}  // namespace

QPointF worldPixel(const GeoPoint& p, double zoom) {
    const double size = worldSize(zoom);
    // Towards the pole the tangent grows without bound, so the latitude is clamped first. The
    // longitude is not: 190 at zoom 0 gives x of about 263, past the world's 256.
    const double lat = std::clamp(p.lat, -kMaxLat, kMaxLat) * kPi / 180;
    const double x = (p.lng + 180) / 360 * size;
    const double y = (1 - std::log(std::tan(lat) + 1 / std::cos(lat)) / kPi) / 2 * size;
    return {x, y};
}

GeoPoint fromWorldPixel(const QPointF& px, double zoom) {
    const double size = worldSize(zoom);
    const double lon = px.x() / size * 360 - 180;
    // Undoes the projection: at zoom 0, y = 128 gives n = 0 and the equator, y = 0 gives n = pi
    // and about 85.05° north.
    const double n = kPi * (1 - 2 * px.y() / size);
    const double lat = std::atan(std::sinh(n)) * 180 / kPi;
    return {lat, lon};
}

MapView::MapView(TileLoader* loader, QWidget* parent) : QWidget(parent), loader_(loader) {
    // The map's geometry is the earth's, whatever the direction of the text around it.
    setLayoutDirection(Qt::LeftToRight);
    // Qt no longer clears the background, so paintEvent has to fill the whole rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    setCursor(Qt::OpenHandCursor);
    note_ = new QLabel(offlineNote(), this);
    note_->setObjectName(QStringLiteral("mapNote"));
    // Taps and drags that begin on the note reach the map beneath it.
    note_->setAttribute(Qt::WA_TransparentForMouseEvents);
    note_->setLayoutDirection(Qt::RightToLeft);
    note_->setStyleSheet(
        QStringLiteral("QLabel { background: rgba(20, 33, 61, 0.85); color: white; "
                       "border-radius: 10px; padding: 4px 12px; font-size: 12px; }"));
    note_->hide();
    if (loader_) {
        connect(loader_, &TileLoader::tileLoaded, this, [this] { update(); });
        connect(loader_, &TileLoader::availabilityChanged, this, [this] {
            placeNote();
            update();
        });
    }
}

void MapView::setCamera(const GeoPoint& center, double zoom) {
    const double z = std::clamp(zoom, kMinZoom, kMaxZoom);
    // The longitude may run past 180, so a drag across that meridian goes on without a jump;
    // visibleTiles wraps the columns.
    center_ = {std::clamp(center.lat, -kMaxLat, kMaxLat), center.lng};
    zoom_ = z;
    placeMarkers();
    update();
}

void MapView::setLines(QVector<MapLine> lines) {
    lines_ = std::move(lines);
    update();
}

void MapView::addMarker(QWidget* marker, const GeoPoint& at) {
    // Changing the parent hides a widget, hence the show() at the end.
    marker->setParent(this);
    markers_.append({marker, at});
    placeNote();  // the note stays over the markers
    placeMarkers();
    marker->show();
}

void MapView::moveMarker(QWidget* marker, const GeoPoint& at) {
    for (Marker& m : markers_)
        if (m.widget == marker) m.at = at;
    placeMarkers();
}

QPointF MapView::toScreen(const GeoPoint& p) const {
    // At zoom 2 the world is 1024 pixels wide, so a point 45° east of the centre lies 128 pixels
    // right of the middle.
    return worldPixel(p, zoom_) - worldPixel(center_, zoom_) + QPointF(width() / 2.0, height() / 2.0);
}

GeoPoint MapView::toGeo(const QPointF& screen) const {
    return fromWorldPixel(worldPixel(center_, zoom_) + screen - QPointF(width() / 2.0, height() / 2.0),
                          zoom_);
}

int MapView::tileLevel() const {
    // Zoom 12.4 uses level 12 enlarged about 1.32 times, 12.5 uses level 13 reduced to about 0.71.
    return std::clamp(int(std::lround(zoom_)), int(kMinZoom), int(kMaxZoom));
}

QList<TileId> MapView::visibleTiles() const {
    const int level = tileLevel();
    const double scale = std::exp2(zoom_ - level);
    const QPointF c = worldPixel(center_, level);
    // Half the view in pixels of the tile level, not of the screen: 800 pixels at zoom 12.5 cover
    // about 1131 of level 13.
    const double halfW = width() / 2.0 / scale, halfH = height() / 2.0 / scale;
    const int n = 1 << level;
    // A tile that only touches the right edge is left out: centre 512 and half width 256 give
    // columns 1 and 2. Columns may fall outside 0 to n - 1 and are wrapped below; rows are cut
    // off, as nothing repeats north or south.
    const int x0 = int(std::floor((c.x() - halfW) / kTile)), x1 = int(std::ceil((c.x() + halfW) / kTile)) - 1;
    const int y0 = std::max(0, int(std::floor((c.y() - halfH) / kTile)));
    const int y1 = std::min(n - 1, int(std::ceil((c.y() + halfH) / kTile)) - 1);
    struct Cand {
        TileId id;
        double dist;
    };
    QList<Cand> cands;
    for (int ty = y0; ty <= y1; ++ty)
        for (int tx = x0; tx <= x1; ++tx) {
            // The remainder keeps its sign in C++: with n = 4, column -1 gives -1, then 3 after
            // adding n.
            const TileId id{level, ((tx % n) + n) % n, ty};
            const double dx = (tx + 0.5) * kTile - c.x(), dy = (ty + 0.5) * kTile - c.y();
            const double d = dx * dx + dy * dy;
            // A view wider than the world meets the same tile in several columns; it is listed
            // once, with the distance of its nearest copy.
            auto same = std::find_if(cands.begin(), cands.end(), [&](const Cand& k) { return k.id == id; });
            if (same == cands.end())
                cands.append({id, d});
            else
                same->dist = std::min(same->dist, d);  // the world repeats east and west
        }
    // Squared distances are enough for ordering, and equal ones keep their row by row order.
    std::stable_sort(cands.begin(), cands.end(),
                     [](const Cand& a, const Cand& b) { return a.dist < b.dist; });
    QList<TileId> out;
    for (const Cand& k : cands) out.append(k.id);
    return out;
}

// Gives the image to draw for a tile and, in source, the part of it to use; a null image means
// nothing is at hand and the background stays visible.
QImage MapView::tileImage(const TileId& tile, QRectF* source) const {
    *source = QRectF(0, 0, kTile, kTile);
    if (!loader_) return {};
    QImage img = loader_->cached(tile);
    if (!img.isNull()) return img;
    // Until the tile comes, a coarser level already at hand stands in for it, enlarged.
    for (int up = 1; up <= 3 && tile.z - up >= 0; ++up) {
        // Each level up halves both indices, so a shift finds the ancestor that covers this tile.
        const TileId parent{tile.z - up, tile.x >> up, tile.y >> up};
        img = loader_->cached(parent);
        if (img.isNull()) continue;
        // For tile 5, 6 at level 4 and up = 2, the parent is 1, 1 and the part is 64 pixels, taken
        // from 64, 128 of the parent's image.
        const double part = kTile / (1 << up);
        *source = QRectF((tile.x - (parent.x << up)) * part, (tile.y - (parent.y << up)) * part, part, part);
        return img;
    }
    return {};
}

void MapView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), colors::mapLand);

    const int level = tileLevel();
    const double scale = std::exp2(zoom_ - level);
    const QPointF c = worldPixel(center_, level);
    const int n = 1 << level;
    const QList<TileId> tiles = visibleTiles();
    if (loader_) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, scale != 1.0);
        const double halfW = width() / 2.0 / scale;
        // visibleTiles names each tile once, so the columns are walked again here to draw every
        // copy of a tile that the view shows.
        const int x0 = int(std::floor((c.x() - halfW) / kTile)),
                  x1 = int(std::ceil((c.x() + halfW) / kTile)) - 1;
        auto edge = [&](double world, double mid) { return std::round((world - mid) * scale); };
        for (const TileId& t : tiles)
            for (int tx = x0; tx <= x1; ++tx) {
                if (((tx % n) + n) % n != t.x) continue;
                QRectF src;
                const QImage img = tileImage(t, &src);
                if (img.isNull()) continue;
                // Whole-pixel edges shared by neighbours, so no seams open between tiles.
                const double l = edge(tx * kTile, c.x()) + width() / 2.0;
                const double r = edge((tx + 1) * kTile, c.x()) + width() / 2.0;
                const double top = edge(t.y * kTile, c.y()) + height() / 2.0;
                const double bottom = edge((t.y + 1) * kTile, c.y()) + height() / 2.0;
                p.drawImage(QRectF(l, top, r - l, bottom - top), img, src);
            }
        // The whole list goes out at each paint, nearest the centre first and cached tiles
        // included.
        loader_->want(tiles);
    }

    p.setRenderHint(QPainter::Antialiasing);
    for (const MapLine& line : lines_) {
        if (line.points.size() < 2) continue;
        QPainterPath path;
        path.moveTo(toScreen(line.points.first()));
        for (qsizetype i = 1; i < line.points.size(); ++i) path.lineTo(toScreen(line.points[i]));
        p.setPen(QPen(line.color, line.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }

    // The tile service's terms ask for its name on the map.
    QFont f = appFont(11);
    p.setFont(f);
    const QString text = attribution();
    const QFontMetrics fm(f);
    const QRect box(width() - fm.horizontalAdvance(text) - 12, height() - fm.height() - 4,
                    fm.horizontalAdvance(text) + 12, fm.height() + 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 190));
    p.drawRect(box);
    p.setPen(colors::grey);
    p.drawText(box, Qt::AlignCenter, text);
}

void MapView::resizeEvent(QResizeEvent*) {
    placeMarkers();
    placeNote();
}

void MapView::placeMarkers() {
    // A marker deleted elsewhere leaves a null pointer here; it must go before the loop below uses
    // it.
    markers_.removeIf([](const Marker& m) { return m.widget.isNull(); });
    for (const Marker& m : markers_) {
        const QPointF at = toScreen(m.at);
        const QSize s = m.widget->size();
        // move() takes the top left corner: a marker 30 wide at x = 100 goes to 85.
        m.widget->move(int(std::lround(at.x() - s.width() / 2.0)),
                       int(std::lround(at.y() - s.height() / 2.0)));
    }
}

void MapView::setNoteTop(int y) {
    noteTop_ = y;
    placeNote();
}

bool MapView::noteShown() const {
    return loader_ && !loader_->available();
}

void MapView::placeNote() {
    note_->setVisible(noteShown());
    // The size has to fit the text before the width is used for centring.
    note_->adjustSize();
    note_->move((width() - note_->width()) / 2, noteTop_);
    note_->raise();
}

void MapView::zoomAround(const QPointF& screen, double zoom) {
    // The place under the pointer stays under it.
    const GeoPoint under = toGeo(screen);
    // Clamped before the centre is worked out, so that at a zoom limit the map does not slide
    // sideways.
    const double z = std::clamp(zoom, kMinZoom, kMaxZoom);
    const QPointF offset = screen - QPointF(width() / 2.0, height() / 2.0);
    // With the pointer 100 pixels right of the middle over world x 300, one level in puts that
    // place at 600, so the new centre is 500.
    setCamera(fromWorldPixel(worldPixel(under, z) - offset, z), z);
}

void MapView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    pressed_ = true;
    dragging_ = false;
    pressAt_ = lastDrag_ = e->position();
}

void MapView::mouseMoveEvent(QMouseEvent* e) {
    if (!pressed_) return;
    // The slop counts only until the drag starts. lastDrag_ still holds the press position then,
    // so the first step includes the slop and the map does not lag behind the pointer.
    if (!dragging_ && (e->position() - pressAt_).manhattanLength() < kDragSlop) return;
    if (!dragging_) setCursor(Qt::ClosedHandCursor);
    dragging_ = true;
    const QPointF delta = e->position() - lastDrag_;
    lastDrag_ = e->position();
    // The centre moves against the pointer: dragging right brings the west into view.
    setCamera(fromWorldPixel(worldPixel(center_, zoom_) - delta, zoom_), zoom_);
}

void MapView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(e);
    pressed_ = false;
    setCursor(Qt::OpenHandCursor);
    // In a double click the first release counts as a tap; the second press arrives as a double
    // click event and leaves pressed_ false, so its release emits nothing.
    if (!dragging_) emit backgroundTapped();
    dragging_ = false;
}

void MapView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) zoomAround(e->position(), zoom_ + 1);
}

void MapView::wheelEvent(QWheelEvent* e) {
    // One notch of a common wheel is 120 units and half a zoom level, so two notches double the
    // scale; finer devices give fractions.
    const double steps = e->angleDelta().y() / 120.0;
    if (steps != 0) zoomAround(e->position(), zoom_ + steps * 0.5);
    // Keeps the event from also scrolling a parent.
    e->accept();
}

}  // namespace zv
