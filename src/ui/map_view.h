#pragma once

#include <QColor>
#include <QLabel>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QVector>
#include <QWidget>

#include "data/geo_point.h"
#include "platform/map_tiles.h"

namespace zv {

// Web Mercator (EPSG:3857) in the pixels of the tile pyramid: the world is 256 × 2^zoom pixels
// wide and high, x growing east from 180° west, y growing south from the top edge (about 85° north).
QPointF worldPixel(const GeoPoint& p, double zoom);
GeoPoint fromWorldPixel(const QPointF& px, double zoom);

// A line over the map through its points in order, round at its ends and bends.
struct MapLine {
    QVector<GeoPoint> points;
    QColor color;
    double width = 4;
};

// A slippy map: raster tiles under lines, under marker widgets, with the tile service's
// attribution at the bottom right. Fractional zooms scale the tiles of the nearest level. When
// tiles cannot be had the plain background shows, with a one-line note, and everything drawn
// over it stays.
class MapView final : public QWidget {
    Q_OBJECT
  public:
    // Without a loader only the background, lines and markers are drawn.
    explicit MapView(TileLoader* loader, QWidget* parent = nullptr);

    void setCamera(const GeoPoint& center, double zoom);
    GeoPoint center() const { return center_; }
    double zoom() const { return zoom_; }

    void setLines(QVector<MapLine> lines);
    const QVector<MapLine>& lines() const { return lines_; }
    // The widget's centre sits on the point and follows the camera; the map does not own it
    // beyond parenting it.
    void addMarker(QWidget* marker, const GeoPoint& at);
    void moveMarker(QWidget* marker, const GeoPoint& at);

    QPointF toScreen(const GeoPoint& p) const;
    GeoPoint toGeo(const QPointF& screen) const;
    // The tiles the current view shows, nearest the centre first.
    QList<TileId> visibleTiles() const;
    int tileLevel() const;

    // Where the note about missing tiles sits (its top edge); a screen with bars over the map
    // moves it below them.
    void setNoteTop(int y);
    bool noteShown() const;

    static constexpr double kMinZoom = 0, kMaxZoom = 19;
    static QString attribution() { return QStringLiteral("OpenStreetMap contributors"); }
    static QString offlineNote() { return QStringLiteral("تعذّر تحميل الخريطة، المواقع ظاهرة من غير خلفية"); }

  signals:
    void backgroundTapped();

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

  private:
    struct Marker {
        QPointer<QWidget> widget;
        GeoPoint at;
    };
    void placeMarkers();
    void placeNote();
    void zoomAround(const QPointF& screen, double zoom);
    QImage tileImage(const TileId& tile, QRectF* source) const;

    TileLoader* loader_;
    GeoPoint center_{0, 0};
    double zoom_ = 2;
    QVector<MapLine> lines_;
    QList<Marker> markers_;
    QLabel* note_;
    int noteTop_ = 12;
    QPointF pressAt_;
    QPointF lastDrag_;
    bool pressed_ = false;
    bool dragging_ = false;
};

}  // namespace zv
