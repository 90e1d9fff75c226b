/*
 * Tests a map widget and its tile loader against a test tile server: which tiles a camera asks
 * for, what reaches the screen and the disk, and what remains when tiles fail. A camera is set,
 * the loader fetches what the view covers into a temporary folder, and the checks read the
 * server's request list and single pixels of a grabbed picture. The expected colour is worked out
 * from a tile's id, so one pixel tells which tile was drawn there. The gesture test gives the map
 * no loader.
 */
#include "ui/map_view.h"
#include "ui/theme.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "support/tile_server.h"

namespace zv {
namespace {

using test::TileServer;

// The default of 15 seconds is longer than waitUntil's 10, so a test whose requests may go
// unanswered has to pass a shorter limit, as MapFallBack does with 300 ms.
TileSourceConfig configFor(const TileServer& server, const QString& cacheDir, int timeoutMs = 15000) {
    TileSourceConfig c;
    c.baseUrl = server.baseUrl();
    c.cacheDir = cacheDir;
    c.timeoutMs = timeoutMs;
    return c;
}

// qWait keeps the event loop running, so replies and paints go on during the wait. The condition
// is called once more after the loop: it has to be repeatable, and one met during the last pause
// still counts.
bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QTest::qWait(10);
    return done();
}

// A view that reports no visible tiles counts as complete at once; otherwise a single null picture
// keeps settle waiting.
bool allTilesAtHand(MapView& map, TileLoader& loader) {
    for (const TileId& t : map.visibleTiles())
        if (loader.cached(t).isNull()) return false;
    return true;
}

// Shows the map and lets it fetch until every tile of the view is at hand.
QImage settle(MapView& map, TileLoader& loader) {
    map.show();
    map.repaint();
    // EXPECT, since a fatal assertion can't be used in a function that returns a value; after a
    // timeout the picture is still taken.
    EXPECT_TRUE(waitUntil([&] { return allTilesAtHand(map, loader); }));
    map.repaint();
    return map.grab().toImage();
}

// The set drops order and repeats, so a check for tiles asked for twice has to compare the list's
// size as well.
QSet<QByteArray> paths(const QList<TileServer::Request>& requests) {
    QSet<QByteArray> out;
    for (const auto& r : requests) out.insert(r.path);
    return out;
}

struct CameraCase {
    const char* name;
    GeoPoint center;
    double zoom;
    QSize size;
    QList<QByteArray> tiles;  // the first is the one under the centre
    bool centreFirst;         // the centre is not on a corner shared by several tiles
};

class MapTiles : public ::testing::TestWithParam<CameraCase> {};

TEST_P(MapTiles, AsksForTheCamerasTilesWithTheUserAgentAndDrawsThem) {
    const CameraCase& c = GetParam();
    TileServer server;
    // Made before the loader and the map, so it is destroyed after them and the folder outlives
    // its user.
    QTemporaryDir cache;
    TileLoader loader(configFor(server, cache.path()));
    MapView map(&loader);
    map.resize(c.size);
    map.setCamera(c.center, c.zoom);
    const QImage shot = settle(map, loader);

    ASSERT_FALSE(server.requests.isEmpty());
    if (c.centreFirst) {
        EXPECT_EQ(server.requests.first().path, c.tiles.first()) << "the centre comes first";
    }
    EXPECT_EQ(paths(server.requests), QSet<QByteArray>(c.tiles.begin(), c.tiles.end()));
    EXPECT_EQ(server.requests.size(), c.tiles.size()) << "each tile once";
    for (const auto& r : server.requests)
        EXPECT_EQ(r.headers.value("user-agent"), QByteArray(TileSourceConfig::kUserAgent))
            << r.path.constData();

    // Turns the path back into a tile id: "/11/1201/844.png" loses its first character and its
    // last four, leaving level 11, column 1201, row 844.
    const QList<QByteArray> centre = c.tiles.first().mid(1).chopped(4).split('/');
    const TileId mid{centre[0].toInt(), centre[1].toInt(), centre[2].toInt()};
    // One pixel right of and below the centre, because the centre of the world is a corner of four
    // tiles from level 1 up; the expected one is then the south-eastern, such as 2/2/2 on level 2.
    EXPECT_EQ(shot.pixelColor(c.size.width() / 2 + 1, c.size.height() / 2 + 1), TileServer::colorOf(mid));
    EXPECT_FALSE(map.noteShown());
    EXPECT_FALSE(map.findChild<QLabel*>(QStringLiteral("mapNote"))->isVisible());
}

// The lists follow from a tile being 256 * 2^(zoom - level) pixels wide. For Cairo at 11.2 that is
// about 294 pixels on level 11, which has 2048 columns. Longitude 31.28 lies at (31.28 + 180) /
// 360 * 2048 = 1201.95, and half the view, 128 pixels, is 0.44 of a tile, so the view runs from
// 1201.51 to 1202.38 and needs columns 1201 and 1202.
INSTANTIATE_TEST_SUITE_P(
    Cameras, MapTiles,
    ::testing::Values(
        CameraCase{"WholeLevel",
                   {0, 0},
                   2,
                   {512, 512},
                   {"/2/2/2.png", "/2/1/1.png", "/2/2/1.png", "/2/1/2.png"},
                   false},
        // 2.4 is nearest to level 2: its tiles, enlarged, cover less of the world.
        CameraCase{"ScaledUp",
                   {0, 0},
                   2.4,
                   {512, 512},
                   {"/2/2/2.png", "/2/1/1.png", "/2/2/1.png", "/2/1/2.png"},
                   false},
        // 2.6 is nearest to level 3: its tiles, shrunk, columns and rows 2 to 5.
        CameraCase{"ScaledDown",
                   {0, 0},
                   2.6,
                   {512, 512},
                   {"/3/4/4.png", "/3/2/2.png", "/3/3/2.png", "/3/4/2.png", "/3/5/2.png", "/3/2/3.png",
                    "/3/3/3.png", "/3/4/3.png", "/3/5/3.png", "/3/2/4.png", "/3/3/4.png", "/3/5/4.png",
                    "/3/2/5.png", "/3/3/5.png", "/3/4/5.png", "/3/5/5.png"},
                   false},
        CameraCase{"Cairo",
                   {30.035, 31.28},
                   11.2,
                   {256, 256},
                   {"/11/1201/844.png", "/11/1202/844.png", "/11/1201/845.png", "/11/1202/845.png"},
                   true},
        // The world repeats east and west: one tile, asked for once.
        CameraCase{"WorldRepeats", {0, 0}, 0, {800, 600}, {"/0/0/0.png"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MapCache, ASecondViewTakesTheTilesFromTheDisk) {
    TileServer server;
    QTemporaryDir cache;
    const GeoPoint cairo{30.035, 31.28};
    {
        TileLoader loader(configFor(server, cache.path()));
        MapView map(&loader);
        map.resize(256, 256);
        map.setCamera(cairo, 11.2);
        // Only the files matter here. The end of the block destroys this map and loader with what
        // they hold in memory.
        settle(map, loader);
    }
    ASSERT_EQ(server.requests.size(), 4);
    EXPECT_TRUE(QFileInfo::exists(cache.filePath(QStringLiteral("11/1201/844.png"))));

    // A new run: nothing in memory, only the folder.
    TileLoader loader(configFor(server, cache.path()));
    MapView map(&loader);
    map.resize(256, 256);
    map.setCamera(cairo, 11.2);
    const QImage shot = settle(map, loader);
    // Gives an unwanted request time to reach the server before the count is read.
    QTest::qWait(100);
    EXPECT_EQ(server.requests.size(), 4) << "no request on the second view";
    EXPECT_EQ(shot.pixelColor(129, 129), TileServer::colorOf({11, 1201, 844}));
    // The tile borders lie about 15 pixels right of and 80 below the centre, so this pixel is past
    // both.
    EXPECT_EQ(shot.pixelColor(245, 225), TileServer::colorOf({11, 1202, 845}));
}

TEST(MapCache, TilesOfALevelAtHandStandInForAFinerOneThatFailed) {
    TileServer server;
    QTemporaryDir cache;
    TileLoader loader(configFor(server, cache.path()));
    MapView map(&loader);
    map.resize(256, 256);
    map.setCamera({0, 0}, 1);
    // Has to come before the server starts to fail: it brings in the four level 1 tiles that stand
    // in later.
    settle(map, loader);
    server.setMode(TileServer::Mode::NotFound);
    map.setCamera({0, 0}, 2);
    map.repaint();
    ASSERT_TRUE(waitUntil([&] { return map.noteShown(); }));
    const QImage shot = map.grab().toImage();
    // The pixel right of and below the centre lies in tile 2/2/2, a quarter of 1/1/1.
    EXPECT_EQ(shot.pixelColor(140, 140), TileServer::colorOf({1, 1, 1}));
    // A coarser tile does not count as the missing one, so the note stays although the view is
    // painted.
    EXPECT_TRUE(map.noteShown());
}

enum class Down { Stopped, Silent, ErrorPage };
class MapFallBack : public ::testing::TestWithParam<Down> {};

TEST_P(MapFallBack, WithoutTilesThePlainMapStillShowsLinesMarkersAndANote) {
    TileServer server;
    QTemporaryDir cache;
    // Taken before the server may be stopped, since the address is read from it.
    TileSourceConfig config = configFor(server, cache.path(), 300);
    if (GetParam() == Down::Stopped) server.stop();
    if (GetParam() == Down::Silent) server.setMode(TileServer::Mode::Silent);
    if (GetParam() == Down::ErrorPage) server.setMode(TileServer::Mode::NotFound);
    TileLoader loader(config);
    MapView map(&loader);
    map.resize(400, 300);
    const GeoPoint here{30.035, 31.28};
    map.setCamera(here, 14);
    const QColor red(0xE5, 0x48, 0x4D);
    // At zoom 14 a hundredth of a degree of longitude is about 117 pixels, so the line's middle,
    // 0.015 degrees west of the centre at x 200, falls near x 25, inside the view and clear of the
    // marker.
    map.setLines({MapLine{{{30.035, 31.26}, {30.035, 31.27}}, red, 6}});
    auto* marker = new QWidget;
    // An odd size has a true middle pixel: from (190, 140) a 21 by 21 marker is centred on exactly
    // (200, 150).
    marker->resize(21, 21);
    map.addMarker(marker, here);

    map.show();
    map.repaint();
    // Waiting for the pending requests too keeps a late one from changing the picture or the
    // request count read below.
    ASSERT_TRUE(waitUntil([&] { return map.noteShown() && loader.pending() == 0; }));
    const QImage shot = map.grab().toImage();
    auto* note = map.findChild<QLabel*>(QStringLiteral("mapNote"));
    EXPECT_TRUE(map.noteShown());
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("تعذّر تحميل الخريطة، المواقع ظاهرة من غير خلفية"));
    EXPECT_EQ(shot.pixelColor(10, 50), colors::mapLand);
    const QPointF onLine = map.toScreen({30.035, 31.265});
    EXPECT_EQ(shot.pixelColor(onLine.toPoint()), red);
    EXPECT_TRUE(marker->isVisible());
    EXPECT_EQ(marker->geometry().center(), QPoint(200, 150));
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QDialog*>(w) && w->isVisible()) << "no error box";
    QDir dir(cache.path());
    // Holds for the error page as well: a stored failure could be taken for a tile on a later run.
    EXPECT_TRUE(dir.entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty()) << "nothing kept";

    // Repaints within the retry pause ask for nothing again.
    const auto asked = server.requests.size();
    map.repaint();
    QTest::qWait(50);
    EXPECT_EQ(server.requests.size(), asked);
}

INSTANTIATE_TEST_SUITE_P(Servers, MapFallBack,
                         ::testing::Values(Down::Stopped, Down::Silent, Down::ErrorPage),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Down::Stopped:
                                     return std::string("Stopped");
                                 case Down::Silent:
                                     return std::string("Silent");
                                 case Down::ErrorPage:
                                     return std::string("ErrorPage");
                             }
                             return std::string();
                         });

TEST(MapGestures, DragPansWheelZoomsAroundThePointerAndATapReportsTheBackground) {
    MapView map(nullptr);
    map.resize(400, 300);
    map.setCamera({30.035, 31.28}, 12);
    map.show();
    int taps = 0;
    QObject::connect(&map, &MapView::backgroundTapped, [&] { ++taps; });

    // Dragging by (50, 30) brings what was at the centre under the pointer's new place.
    const GeoPoint wasCentre = map.center();
    QTest::mousePress(&map, Qt::LeftButton, {}, QPoint(200, 150));
    // Two moves, so the pan has to add up: (20, 10) and then (30, 20) make (50, 30).
    QTest::mouseMove(&map, QPoint(220, 160));
    QTest::mouseMove(&map, QPoint(250, 180));
    QTest::mouseRelease(&map, Qt::LeftButton, {}, QPoint(250, 180));
    const QPointF now = map.toScreen(wasCentre);
    EXPECT_NEAR(now.x(), 250, 0.01);
    EXPECT_NEAR(now.y(), 180, 0.01);
    EXPECT_EQ(taps, 0);

    // Read before the wheel event, as the same screen point must still show this place after the
    // zoom.
    const GeoPoint under = map.toGeo({100, 80});
    QWheelEvent wheel(QPointF(100, 80), map.mapToGlobal(QPointF(100, 80)), {}, QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&map, &wheel);
    // An angle delta of 120 is one notch of a common wheel, and here adds half a level.
    EXPECT_DOUBLE_EQ(map.zoom(), 12.5);
    EXPECT_NEAR(map.toScreen(under).x(), 100, 0.01);
    EXPECT_NEAR(map.toScreen(under).y(), 80, 0.01);

    const GeoPoint before = map.center();
    QTest::mouseClick(&map, Qt::LeftButton, {}, QPoint(300, 100));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(map.center(), before) << "a tap does not move the camera";
}

}  // namespace
}  // namespace zv
