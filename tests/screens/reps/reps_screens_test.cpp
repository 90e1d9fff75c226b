/*
 * Drives the list of reps, the sheet of one rep and the live map with hand-made ticks, and
 * compares what the widgets show with the tracker's own data. The fixture holds the tracker's
 * timer from its constructor on, so a rep moves when a test calls tick or tickUntil, which advance
 * the clock before they step the tracker and let the screens settle afterwards. A test pushes a
 * screen on the fixture's navigator or opens a sheet over it, finds the parts by object name, and
 * reads them again after a tick or a click.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "data/reps/rep_tracker.h"
#include "screens/reps/rep_sheet.h"
#include "screens/reps/reps_kit.h"
#include "screens/reps/reps_map_screen.h"
#include "screens/reps/reps_screen.h"
#include "support/counter_fixture.h"
#include "support/text_probe.h"
#include "ui/bottom_sheet.h"
#include "ui/format.h"
#include "ui/live_dot.h"
#include "ui/map_view.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {
namespace {

class RepsScreens : public ::testing::Test {
  protected:
    // The tests step the walk themselves.
    RepsScreens() { tracker.holdTimer(); }
    // The reference points into what reps() returns, so a test that keeps it across ticks, as the
    // sheet test does with r1, relies on the tracker changing its reps in place.
    const Rep& rep(const char* id) const {
        for (const Rep& r : tracker.reps())
            if (r.id == QLatin1String(id)) return r;
        // An unknown id ends the test here, since there is no rep a reference could be returned
        // to.
        throw std::runtime_error("no such rep");
    }
    // T is whatever widget carries the text: a QLabel unless the caller names another type with a
    // text() method, such as QPushButton or Pill.
    template <class T = QLabel>
    static QString text(const QWidget* root, const char* name) {
        auto* w = root->findChild<T*>(QString::fromLatin1(name));
        // A missing widget is recorded as a failure and read as an empty string, so the test goes
        // on. ASSERT_TRUE does not fit here, because it returns without a value.
        EXPECT_TRUE(w) << name;
        return w ? w->text() : QString();
    }
    static QString row(const QWidget* root, const char* name) {
        auto* r = root->findChild<RowKV*>(QString::fromLatin1(name));
        EXPECT_TRUE(r) << name;
        return r ? r->value() : QString();
    }
    // The rep's sheet open now, or null.
    static QWidget* openSheet() {
        // The search covers the descendants of all top-level windows, and skips hidden sheets
        // because a closed one may still exist as an object. The first visible BottomSheet
        // decides: if it holds no "repSheet", the answer is null as well.
        for (QWidget* w : QApplication::topLevelWidgets())
            for (auto* sheet : w->findChildren<BottomSheet*>())
                if (sheet->isVisible()) return sheet->findChild<QWidget*>(QStringLiteral("repSheet"));
        return nullptr;
    }
    // Ticks until the rep's status is the given one.
    void tickUntil(const char* id, const char* status) {
        // The limit of 2000 ticks, 4000 seconds on the clock, turns a status that is not reached
        // into a failed assertion instead of an endless loop. A rep that already has the status
        // gets no tick at all.
        for (int i = 0; i < 2000 && rep(id).status != QLatin1String(status); ++i) {
            f.fx.clock.advanceSecs(2);
            tracker._tick();
        }
        // A failed ASSERT leaves only this helper; the calling test is marked as failed but
        // carries on with its next line.
        ASSERT_EQ(rep(id).status, QLatin1String(status));
        test::settle();
    }
    void tick() {
        // The clock goes first, so that the step of the tracker already sees the new time.
        f.fx.clock.advanceSecs(2);
        tracker._tick();
        test::settle();
    }
    // With an empty repId the map opens with nobody selected; otherwise it opens on that rep.
    RepsMapScreen* openMap(const QString& repId = {}) {
        auto* s = new RepsMapScreen(f.ctx, tracker, repId);
        f.nav->push(s);
        test::settle();
        return s;
    }

    test::CounterFixture f;
    // The tracker is built on the clock inside f, so f has to stay declared above it: members are
    // built in this order and destroyed in reverse.
    RepTracker tracker{f.fx.clock};
};

TEST_F(RepsScreens, TheListShowsTheLiveCountsCollectionsAndOneTilePerRep) {
    auto* s = new RepsScreen(f.ctx, tracker);
    f.nav->push(s);
    test::settle();
    EXPECT_EQ(text(s, "moving"), QStringLiteral("3"));
    EXPECT_EQ(text(s, "stopped"), QStringLiteral("1"));
    EXPECT_EQ(text(s, "offline"), QStringLiteral("1"));
    // The total covers more than the table below, whose four tiles add up to 29,800.
    EXPECT_EQ(text(s, "collections"), QStringLiteral("تحصيلات المناديب اليوم: 36,200 ج.م"));
    EXPECT_EQ(s->findChild<QToolButton*>(QStringLiteral("mapAction"))->toolTip(),
              QStringLiteral("الخريطة المباشرة"));
    EXPECT_EQ(text<QPushButton>(s, "openMap"), QStringLiteral("افتح الخريطة المباشرة"));

    // The last field tells whether the tile offers its tracking button, which only the offline r5
    // lacks in this table.
    const struct {
        const char* id;
        QString status, visits, collected;
        bool track;
    } cases[] = {
        {"r1", QStringLiteral("في الطريق"), QStringLiteral("زيارات 6/12"), QStringLiteral("تحصيل 9,200 ج.م"),
         true},
        {"r3", QStringLiteral("في الطريق"), QStringLiteral("زيارات 8/11"), QStringLiteral("تحصيل 15,100 ج.م"),
         true},
        {"r4", QStringLiteral("عند عميل"), QStringLiteral("زيارات 5/10"), QStringLiteral("تحصيل 4,300 ج.م"),
         true},
        {"r5", QStringLiteral("غير متصل"), QStringLiteral("زيارات 2/8"), QStringLiteral("تحصيل 1,200 ج.م"),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto* tile = s->findChild<RepTile*>(QStringLiteral("repTile_") + QLatin1String(c.id));
        ASSERT_TRUE(tile);
        EXPECT_EQ(text(tile, "name"), rep(c.id).name);
        EXPECT_EQ(text(tile, "line"), rep(c.id).area + QStringLiteral("  •  ") + rep(c.id).vehicle);
        EXPECT_EQ(text(tile, "status"), c.status);
        EXPECT_EQ(text(tile, "visits"), c.visits);
        EXPECT_EQ(text(tile, "collected"), c.collected);
        auto* track = tile->findChild<QPushButton*>(QStringLiteral("track"));
        // The button stays in the tile when it is hidden, so its text can be compared in the
        // offline case too.
        EXPECT_EQ(track->isVisible(), c.track);
        EXPECT_EQ(track->text(), QStringLiteral("تتبّع على الخريطة"));
    }

    // The counts follow the tracker.
    tickUntil("r4", "moving");
    // The other reps walk during these ticks as well, so how they split between moving and stopped
    // is not known here. The sum stays 4 because the offline rep takes no part.
    EXPECT_EQ(text(s, "moving").toInt() + text(s, "stopped").toInt(), 4);
    EXPECT_EQ(text(s, "moving"), QString::number(tracker.count(QStringLiteral("moving"))));
    EXPECT_EQ(text(s, "collections"),
              QStringLiteral("تحصيلات المناديب اليوم: ") + money(tracker.totalCollections()));
    // Without this a label that was not refreshed could pass the comparison above, as long as the
    // total had not changed either.
    EXPECT_NE(tracker.totalCollections(), 36200);

    // The map from the bar opens on the whole city; a tile's button opens it on its rep.
    QTest::mouseClick(s->findChild<QToolButton*>(QStringLiteral("mapAction")), Qt::LeftButton);
    // The cast gives null when another kind of screen is on top, so the assertion also checks
    // which screen the click opened.
    auto* overview = qobject_cast<RepsMapScreen*>(f.nav->top());
    ASSERT_TRUE(overview);
    EXPECT_EQ(overview->selected(), QString());
    // The map has to go first: the next click is meant for a tile of the list under it.
    f.nav->pop();
    QTest::mouseClick(s->findChild<RepTile*>(QStringLiteral("repTile_r2"))->findChild<QPushButton*>("track"),
                      Qt::LeftButton);
    auto* focused = qobject_cast<RepsMapScreen*>(f.nav->top());
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->selected(), QStringLiteral("r2"));
    EXPECT_EQ(openSheet(), nullptr) << "the button does not open the sheet";
}

TEST_F(RepsScreens, TheSheetShowsTheRepLiveAndCallsOrMessagesIt) {
    auto* s = new RepsScreen(f.ctx, tracker);
    f.nav->push(s);
    test::settle();
    // Without a position mouseClick aims at the centre of the tile; the point given here puts the
    // press near its top left corner.
    QTest::mouseClick(s->findChild<RepTile*>(QStringLiteral("repTile_r1")), Qt::LeftButton, {},
                      QPoint(30, 20));
    test::settle();
    QWidget* sheet = openSheet();
    ASSERT_TRUE(sheet);
    const Rep& r1 = rep("r1");
    EXPECT_EQ(text(sheet, "name"), r1.name);
    EXPECT_EQ(text(sheet, "vehicle"), r1.vehicle + QStringLiteral("  •  ") + r1.plate);
    EXPECT_EQ(text<Pill>(sheet, "status"), QStringLiteral("في الطريق"));
    // The row for the stop exists from the start and is merely hidden, which is why its key comes
    // first in the list checked below.
    EXPECT_FALSE(sheet->findChild<RowKV*>(QStringLiteral("stopRow"))->isVisible());
    EXPECT_EQ(row(sheet, "areaRow"), r1.area);
    EXPECT_EQ(row(sheet, "speedRow"), QStringLiteral("34 كم/س"));
    EXPECT_EQ(row(sheet, "visitsRow"), QStringLiteral("6 من 12"));
    EXPECT_EQ(row(sheet, "salesRow"), QStringLiteral("18,450 ج.م"));
    EXPECT_EQ(row(sheet, "collectedRow"), QStringLiteral("9,200 ج.م"));
    EXPECT_EQ(row(sheet, "updatedRow"), QStringLiteral("10:00 AM"));
    // Gathers the keys of all rows, hidden ones included, so that both the captions and their
    // order are compared at once.
    const QStringList keys = [&] {
        QStringList k;
        for (auto* r : sheet->findChildren<RowKV*>()) k << r->key();
        return k;
    }();
    EXPECT_EQ(keys, (QStringList{"متوقف عند", "المنطقة", "السرعة الحالية", "الزيارات", "مبيعات اليوم",
                                 "تحصيلات اليوم", "آخر تحديث"}));

    // Every tick shows up while it is open; a stop adds the shop and takes the speed away.
    QWidget* panel = sheet->parentWidget();
    // Taken while the stop row is still hidden, to be compared with the height once the row has
    // appeared.
    const int shortSheet = panel->height();
    tick();
    EXPECT_EQ(row(sheet, "updatedRow"), QStringLiteral("10:00 AM"));
    // The speed may change with a tick, so the expected text is made from the rep as it is now and
    // not from a fixed number.
    EXPECT_EQ(row(sheet, "speedRow"), reps::speedText(rep("r1")));
    // The first tick took 2 seconds; with 60 here and 2 from the next tick the clock stands 64
    // seconds after its start, so the shown minute has to turn.
    f.fx.clock.advanceSecs(60);
    tick();
    EXPECT_EQ(row(sheet, "updatedRow"), QStringLiteral("10:01 AM"));
    tickUntil("r1", "stopped");
    EXPECT_TRUE(sheet->findChild<RowKV*>(QStringLiteral("stopRow"))->isVisible());
    // stopName is dereferenced, so it has to be set; waiting for "stopped" above is what brings
    // that about.
    EXPECT_EQ(row(sheet, "stopRow"), *rep("r1").stopName);
    EXPECT_EQ(row(sheet, "speedRow"), QStringLiteral("—"));
    EXPECT_EQ(text<Pill>(sheet, "status"), QStringLiteral("عند عميل"));
    EXPECT_GT(panel->height(), shortSheet) << "the sheet grows with the added row";

    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("call")), Qt::LeftButton);
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("chat")), Qt::LeftButton);
    test::settle();
    // The count is asserted before the two entries are indexed. They stand in the order of the
    // clicks: the call first, then the chat.
    ASSERT_EQ(f.fx.urls.opened().size(), 2);
    EXPECT_EQ(f.fx.urls.opened()[0], QUrl(QStringLiteral("tel:") + r1.phone));
    EXPECT_EQ(f.fx.urls.opened()[1],
              chatUrl(r1.phone, QStringLiteral("أهلاً ") + r1.name + QStringLiteral("، ")));
}

TEST_F(RepsScreens, AStoppedRepsSheetNamesTheShopAndHasNoSpeed) {
    // Opens the sheet directly, without a list under it. r4 is stopped from the start, so no tick
    // is needed to reach this state.
    showRepSheet(f.nav.get(), f.ctx, tracker, rep("r4"));
    test::settle();
    QWidget* sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->findChild<RowKV*>(QStringLiteral("stopRow"))->isVisible());
    EXPECT_EQ(row(sheet, "stopRow"), RepTracker::stopNames()[4]);
    EXPECT_EQ(row(sheet, "speedRow"), QStringLiteral("—"));
    EXPECT_EQ(row(sheet, "visitsRow"), QStringLiteral("5 من 10"));
}

TEST_F(RepsScreens, TheMapOpensOnTheCityWithEveryTrailAlikeAndTrailsComeWithTicks) {
    RepsMapScreen* s = openMap();
    MapView* map = s->map();
    EXPECT_DOUBLE_EQ(map->center().lat, 30.035);
    EXPECT_DOUBLE_EQ(map->center().lng, 31.28);
    EXPECT_DOUBLE_EQ(map->zoom(), 11.2);
    EXPECT_EQ(s->selected(), QString());
    EXPECT_TRUE(map->lines().isEmpty()) << "one point per trail is no line yet";
    EXPECT_EQ(text(s, "count_moving"), QStringLiteral("3"));
    EXPECT_EQ(text(s, "count_stopped"), QStringLiteral("1"));
    EXPECT_EQ(text(s, "count_offline"), QStringLiteral("1"));
    ASSERT_TRUE(s->findChild<LiveDot*>());
    EXPECT_TRUE(s->findChild<LiveDot*>()->running());

    tick();
    // Every rep that was moving has walked one step, even one that stopped on it.
    EXPECT_EQ(map->lines().size(), 3);
    for (const MapLine& line : map->lines()) {
        // With nobody selected no trail is set back: all have the width and the opacity that an
        // unselected map gives them.
        EXPECT_DOUBLE_EQ(line.width, 4);
        // A colour stores its alpha in whole steps, so 0.8 does not come back exactly.
        EXPECT_NEAR(line.color.alphaF(), 0.8, 0.01);
    }
    EXPECT_EQ(map->center(), (GeoPoint{30.035, 31.28})) << "ticks do not move the camera";

    // The offline rep stays on the map in grey, with no way to track it from its card.
    auto* marker = s->findChild<RepMarker*>(QStringLiteral("marker_r5"));
    ASSERT_TRUE(marker);
    EXPECT_TRUE(marker->isVisible());
    EXPECT_EQ(reps::repColor(rep("r5")), colors::grey);
    // The card words the place by status: where an offline rep was last seen, the shop of a
    // stopped one, and area with speed for a moving one.
    EXPECT_EQ(s->findChild<RepCard*>(QStringLiteral("card_r5"))->whereText(),
              QStringLiteral("آخر ظهور: ") + rep("r5").area);
    EXPECT_EQ(s->findChild<RepCard*>(QStringLiteral("card_r4"))->whereText(),
              QStringLiteral("عند: ") + RepTracker::stopNames()[4]);
    // The speed is cut to a whole number, not rounded: 34.9 would read 34. The expected text holds
    // only while r1 is still moving after the single tick.
    EXPECT_EQ(s->findChild<RepCard*>(QStringLiteral("card_r1"))->whereText(),
              rep("r1").area + QStringLiteral("  •  ") + QString::number(int(rep("r1").speedKmh)) +
                  QStringLiteral(" كم/س"));
}

TEST_F(RepsScreens, EachFigureOfTheMapBarStandsBesideItsOwnCaption) {
    RepsMapScreen* s = openMap();
    // The check reads geometry and drawn text, so the window has to be laid out and exposed first.
    f.nav->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.nav->window()));
    auto* bar = s->findChild<QWidget*>(QStringLiteral("statBar"));
    ASSERT_TRUE(bar);
    const std::pair<const char*, QString> entries[] = {{"moving", QStringLiteral("في الطريق")},
                                                       {"stopped", QStringLiteral("عند عميل")},
                                                       {"offline", QStringLiteral("غير متصل")}};
    // Searches inside the bar only, so a widget of the same name elsewhere on the screen is not
    // picked up.
    auto inBar = [&](const char* prefix, const char* status) {
        return bar->findChild<QWidget*>(QLatin1String(prefix) + QLatin1String(status));
    };
    // How far apart two boxes lie side by side (0 when they overlap).
    auto gap = [](const QRectF& a, const QRectF& b) {
        // At most one of the two differences is positive. For a from 0 to 10 and b from 25 to 40
        // they are 15 and -40, so the gap is 15; for overlapping boxes both are negative and 0
        // wins.
        return std::max({0.0, b.left() - a.right(), a.left() - b.right()});
    };
    for (const auto& [status, caption] : entries) {
        // The caption's text where it is drawn, in the bar's coordinates (the bar's shadow turns
        // the bar itself into a picture, so its parts are read one by one).
        QWidget* label = inBar("caption_", status);
        ASSERT_TRUE(label) << status;
        // Both pos() and geometry() count from the parent widget, so the boxes are comparable only
        // while caption and figure share the same parent.
        QRectF captionBox;
        for (const test::DrawnText& t : test::drawnTexts(label))
            if (t.text == caption) captionBox = t.box.translated(label->pos());
        // The box stays null when no drawn text equals the caption exactly, for example when it
        // was shortened to fit.
        ASSERT_FALSE(captionBox.isNull()) << status;
        const double own = gap(captionBox, inBar("count_", status)->geometry());
        EXPECT_LT(own, 16) << status;
        for (const auto& [other, unused] : entries) {
            if (other != status) {
                // Being close is not enough: the caption also has to be nearer to its own figure
                // than to either of the others, or a reader could pair them wrongly.
                EXPECT_LT(own, gap(captionBox, inBar("count_", other)->geometry()))
                    << status << " / " << other;
            }
        }
    }
}

TEST_F(RepsScreens, OpenedOnARepTheMapCentresItAndSetsItApart) {
    RepsMapScreen* s = openMap(QStringLiteral("r2"));
    // A copy taken before the tick, because r2 walks on and its position afterwards is no longer
    // where the camera opened.
    const GeoPoint start = rep("r2").position();
    EXPECT_EQ(s->map()->center(), start);
    EXPECT_DOUBLE_EQ(s->map()->zoom(), 14);
    tick();
    EXPECT_EQ(s->map()->center(), start) << "the camera stays where it opened";
    // With no lines the loop below would check nothing and pass.
    ASSERT_FALSE(s->map()->lines().isEmpty());
    for (const MapLine& line : s->map()->lines()) {
        // The trail of r2 is recognised by its newest point. It is drawn 6 wide at 0.8 opacity,
        // while the others keep a width of 4 and fade to 0.25.
        const bool mine = line.points.last() == rep("r2").trail.back();
        EXPECT_DOUBLE_EQ(line.width, mine ? 6 : 4);
        EXPECT_NEAR(line.color.alphaF(), mine ? 0.8 : 0.25, 0.01);
    }
    EXPECT_TRUE(s->findChild<RepMarker*>(QStringLiteral("marker_r2"))->selected());
    EXPECT_FALSE(s->findChild<RepMarker*>(QStringLiteral("marker_r1"))->selected());
    EXPECT_TRUE(s->findChild<RepCard*>(QStringLiteral("card_r2"))->selected());
    // A marker changes size by animation, so the circle is measured only after that has run out,
    // with 100 ms to spare.
    QTest::qWait(RepMarker::kAnimationMs + 100);
    EXPECT_DOUBLE_EQ(s->findChild<RepMarker*>(QStringLiteral("marker_r2"))->circleRect().width(),
                     RepMarker::kSelectedDiameter);
    EXPECT_DOUBLE_EQ(s->findChild<RepMarker*>(QStringLiteral("marker_r1"))->circleRect().width(),
                     RepMarker::kDiameter);
}

TEST_F(RepsScreens, MarkersCardsAndTheBackgroundChangeTheSelection) {
    RepsMapScreen* s = openMap();
    MapView* map = s->map();

    // A card selects and centres its rep, without the sheet.
    QTest::mouseClick(s->findChild<RepCard*>(QStringLiteral("card_r3")), Qt::LeftButton);
    test::settle();
    EXPECT_EQ(s->selected(), QStringLiteral("r3"));
    // No tick happens in this test, so the rep still stands where it was when the card was
    // clicked.
    EXPECT_EQ(map->center(), rep("r3").position());
    EXPECT_DOUBLE_EQ(map->zoom(), 14);
    EXPECT_EQ(openSheet(), nullptr);

    // A marker does the same and opens the sheet; it sits on its rep's place.
    auto* marker = s->findChild<RepMarker*>(QStringLiteral("marker_r1"));
    // The card has left the zoom at 14; setting 12 first makes the later check for 14 prove that
    // the marker zooms by itself.
    map->setCamera(rep("r1").position(), 12);
    const QPointF at = map->toScreen(rep("r1").position());
    // Widget geometry is in whole pixels, hence the tolerance of one.
    EXPECT_NEAR(marker->geometry().center().x(), at.x(), 1);
    EXPECT_NEAR(marker->geometry().center().y(), at.y(), 1);
    QTest::mouseClick(marker, Qt::LeftButton, {}, marker->circleRect().center().toPoint());
    test::settle();
    EXPECT_EQ(s->selected(), QStringLiteral("r1"));
    EXPECT_DOUBLE_EQ(map->zoom(), 14);
    QWidget* sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(text(sheet, "name"), rep("r1").name);
    // Closes the widget two levels above the content, so that no open sheet takes the click meant
    // for the map.
    sheet->parentWidget()->parentWidget()->close();
    test::settle();

    // A tap on the empty map clears the selection and leaves the camera.
    map->setCamera({30.2, 31.6}, 13);
    // The camera was moved first, to a place and a zoom not used before in this test, so a tap
    // that recentred or zoomed the map would show in the checks below.
    QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(20, map->height() / 2));
    test::settle();
    EXPECT_EQ(s->selected(), QString());
    EXPECT_EQ(map->center(), (GeoPoint{30.2, 31.6}));
    EXPECT_DOUBLE_EQ(map->zoom(), 13);
}

}  // namespace
}  // namespace zv
