/*
 * Checks the simulated walk of the sales reps: the seeded starting state, the position worked out
 * from route and progress, and the rules each tick keeps. Most tests call _tick() directly on a
 * tracker with a fake clock, so thousands of steps run without waiting. The long run compares
 * every rep with a copy taken before the tick, which is how a single step's effect is isolated.
 * Only the last test lets the real timer fire.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "data/reps/rep_tracker.h"

namespace zv {
namespace {

// Holds the figures compared between two trackers. The defaulted equality compares the doubles
// exactly, which suits a replay that must repeat the same arithmetic. The trail counts by its
// length only.
struct Snapshot {
    QString status;
    double progress, speed, sales, collected;
    int visits;
    size_t trail;
    bool operator==(const Snapshot&) const = default;
};
std::vector<Snapshot> snapshot(const RepTracker& t) {
    std::vector<Snapshot> out;
    for (const Rep& r : t.reps())
        out.push_back(
            {r.status, r.progress, r.speedKmh, r.salesToday, r.collectedToday, r.visits, r.trail.size()});
    return out;
}

class RepTrackerTest : public ::testing::Test {
  protected:
    // Stands still until a test advances it. As a fixture member it outlives the trackers built in
    // the test bodies.
    FakeClock clock;
};

TEST_F(RepTrackerTest, StartsFromTheFiveSeededReps) {
    RepTracker t(clock);
    ASSERT_EQ(t.reps().size(), 5u);
    const char* ids[] = {"r1", "r2", "r3", "r4", "r5"};
    const size_t points[] = {6, 5, 5, 4, 1};
    for (size_t i = 0; i < 5; ++i) {
        const Rep& r = t.reps()[i];
        EXPECT_EQ(r.id, QLatin1String(ids[i]));
        EXPECT_EQ(r.route.size(), points[i]);
        // Stops the test before front() is called on an empty trail.
        ASSERT_EQ(r.trail.size(), 1u) << ids[i];
        EXPECT_EQ(r.trail.front(), r.position());
        EXPECT_TRUE(r.phone.startsWith(QLatin1String("01")) && r.phone.size() == 11) << ids[i];
        for (const GeoPoint& p : r.route) {
            EXPECT_TRUE(p.lat >= 29.96 && p.lat <= 30.11) << ids[i];
            EXPECT_TRUE(p.lng >= 31.18 && p.lng <= 31.37) << ids[i];
        }
    }
    EXPECT_EQ(t.count("moving"), 3);
    EXPECT_EQ(t.count("stopped"), 1);
    EXPECT_EQ(t.count("offline"), 1);
    EXPECT_EQ(t.totalCollections(), 9200 + 6400 + 15100 + 4300 + 1200);
    EXPECT_EQ(t.reps()[3].stopName, RepTracker::stopNames()[4]);
    EXPECT_EQ(t.reps()[0].statusLabel(), QStringLiteral("في الطريق"));
    EXPECT_EQ(t.reps()[3].statusLabel(), QStringLiteral("عند عميل"));
    EXPECT_EQ(t.reps()[4].statusLabel(), QStringLiteral("غير متصل"));
}

TEST(RepPosition, InterpolatesAlongTheClosedLoop) {
    Rep r;
    r.route = {{0, 0}, {10, 20}, {20, 20}, {20, 0}};
    const struct {
        double progress;
        GeoPoint at;
    } cases[] = {
        {0, {0, 0}}, {2.25, {20, 15}}, {4.0, {0, 0}}, {3.5, {10, 0}}, {-0.5, {10, 0}}, {5.5, {15, 20}},
    };
    // The whole part of progress picks the starting point and the fraction the way to the next:
    // 2.25 is a quarter of the way from (20, 20) to (20, 0), so (20, 15). With four points the
    // value wraps by 4, so 5.5 acts as 1.5 and -0.5 as 3.5, on the leg back to point 0.
    for (const auto& c : cases) {
        r.progress = c.progress;
        EXPECT_NEAR(r.position().lat, c.at.lat, 1e-9) << c.progress;
        EXPECT_NEAR(r.position().lng, c.at.lng, 1e-9) << c.progress;
    }
    r.route = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
    r.progress = 4.96;  // almost back at point 0, between point 4 and point 0
    EXPECT_NEAR(r.position().lat, 5 - 4 * 0.96, 1e-9);
    // Progress is still 4.96 here; a route of one point gives that point whatever the progress.
    r.route = {{7, 8}};
    EXPECT_EQ(r.position(), (GeoPoint{7, 8}));
}

TEST_F(RepTrackerTest, TheSameSeedReplaysTheSameWalk) {
    RepTracker c(clock), d(clock);
    for (int i = 0; i < 300; ++i) {
        c._tick();
        d._tick();
    }
    EXPECT_EQ(snapshot(c), snapshot(d));
    // Without this, two trackers that never moved would pass the comparison above.
    EXPECT_NE(snapshot(c), snapshot(RepTracker(clock)));
}

TEST_F(RepTrackerTest, WalkRulesHoldOverALongRun) {
    RepTracker t(clock);
    // A copy, not a reference, since the tick changes the tracker's own reps.
    std::vector<Rep> before = t.reps();
    bool sawStop = false, sawLeave = false;
    for (int i = 0; i < 2000; ++i) {
        clock.advanceSecs(2);
        t._tick();
        // Reps switch between moving and stopped, but none goes offline or comes back.
        EXPECT_EQ(t.count("moving") + t.count("stopped"), 4);
        EXPECT_EQ(t.count("offline"), 1);
        double total = 0;
        for (size_t k = 0; k < 5; ++k) {
            const Rep& r = t.reps()[k];
            const Rep& was = before[k];
            total += r.collectedToday;
            EXPECT_LE(r.trail.size(), Rep::kTrailMax);
            if (k == 4) {  // offline: never handled
                EXPECT_EQ(r.trail.size(), 1u);
                EXPECT_EQ(r.lastUpdate, was.lastUpdate);
                continue;
            }
            EXPECT_EQ(r.lastUpdate, clock.now());
            if (was.status == u"moving") {
                // Progress must keep growing past the end of a lap; reducing it to the route's
                // length would make this step negative. position() does the wrapping.
                const double step = r.progress - was.progress;
                EXPECT_TRUE(step >= 0.1 && step < 0.16) << step;
                // The new point joins the trail even on the tick that ends in a stop.
                EXPECT_EQ(r.trail.back(), r.position());
                if (r.status == u"stopped") {
                    sawStop = true;
                    EXPECT_EQ(r.speedKmh, 0);
                    EXPECT_TRUE(r.stopName && RepTracker::stopNames().contains(*r.stopName));
                } else {
                    EXPECT_TRUE(r.speedKmh >= 22 && r.speedKmh <= 49 && r.speedKmh == std::floor(r.speedKmh));
                }
            } else if (r.status == u"moving") {  // left a stop: sold, collected part of it
                sawLeave = true;
                const double sale = r.salesToday - was.salesToday;
                const double got = r.collectedToday - was.collectedToday;
                EXPECT_TRUE(sale >= 300 && sale <= 1799 && sale == std::floor(sale)) << sale;
                // At least 40 percent of the sale is collected and never more than the sale: a
                // sale of 300 brings in 120 to 300, in whole amounts.
                EXPECT_TRUE(got >= std::round(sale * 0.4) && got <= sale && got == std::floor(got)) << got;
                EXPECT_EQ(r.visits, was.visits < r.plannedVisits ? was.visits + 1 : was.visits);
                EXPECT_FALSE(r.stopName);
                // The tick that leaves a stop only books the sale; walking starts with the next
                // one.
                EXPECT_EQ(r.progress, was.progress);
            } else {
                EXPECT_EQ(r.salesToday, was.salesToday);
            }
        }
        // The total includes the offline rep, whose amount was added before the continue.
        EXPECT_DOUBLE_EQ(t.totalCollections(), total);
        before = t.reps();
    }
    EXPECT_TRUE(sawStop && sawLeave);
    EXPECT_EQ(t.reps()[0].visits, t.reps()[0].plannedVisits);  // reached, then no further
    // After a long run the trail keeps the 45 newest points.
    EXPECT_EQ(t.reps()[0].trail.size(), Rep::kTrailMax);
    EXPECT_EQ(t.reps()[0].trail.back(), t.reps()[0].position());
}

TEST_F(RepTrackerTest, TicksEveryTwoSecondsUntilDisposed) {
    RepTracker t(clock);
    QSignalSpy spy(&t, &RepTracker::changed);
    EXPECT_TRUE(spy.wait(RepTracker::kTickMillis + 1000));
    EXPECT_EQ(spy.size(), 1);
    t.dispose();
    // After dispose() neither a direct tick nor the timer, given more than one full interval
    // below, may emit changed again.
    t._tick();
    QTest::qWait(RepTracker::kTickMillis + 200);
    EXPECT_EQ(spy.size(), 1);
}

}  // namespace
}  // namespace zv
