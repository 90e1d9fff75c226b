#pragma once

// The field reps' demonstration: five built-in reps who drive their routes, stop at shops, sell and
// collect, moved every 2 seconds by a seeded random walk. Nothing of it is stored: every start
// replays the same run from the same five reps.

#include <QObject>
#include <QPointF>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "data/geo_point.h"
#include "platform/clock.h"

namespace zv {

class Rep {
  public:
    QString id;  // "r1" .. "r5"
    QString name;
    QString phone;
    QString vehicle;
    QString plate;
    QString area;
    std::vector<GeoPoint> route;                // walked as a closed loop; at least one point
    QString status = QStringLiteral("moving");  // "moving", "stopped" or "offline"
    std::optional<QString> stopName;            // the shop the rep stands at while stopped
    double progress = 0;                        // along the route, in route-point units
    double speedKmh = 0;
    int visits = 0;
    int plannedVisits = 0;
    double salesToday = 0;
    double collectedToday = 0;
    std::vector<GeoPoint> trail;  // recent positions, oldest first, at most kTrailMax
    DateTime lastUpdate;

    static constexpr size_t kTrailMax = 45;

    GeoPoint position() const;
    QString statusLabel() const;
};

// Uniform draws from a generator seeded once; the same seed gives the same sequence everywhere.
class SeededRandom {
  public:
    explicit SeededRandom(uint64_t seed) : engine_(seed) {}
    double nextDouble();     // in [0, 1)
    int nextInt(int bound);  // in [0, bound)

  private:
    std::mt19937_64 engine_;
};

class RepTracker : public QObject {
    Q_OBJECT
  public:
    static constexpr int kTickMillis = 2000;
    static constexpr uint64_t kSeed = 11;

    explicit RepTracker(const Clock& clock, QObject* parent = nullptr);
    ~RepTracker() override;

    const std::vector<Rep>& reps() const { return reps_; }
    int count(const QString& status) const;
    double totalCollections() const;
    // Stops the timer; no notification comes after it.
    void dispose();

    // One step of the walk (the timer's), then one notification.
    void _tick();
    // The walk moves only on _tick() from here on: for whoever steps it (the screens' tests, which
    // a 2-second timer would otherwise move at any moment of a slow run).
    void holdTimer() { timer_.stop(); }

    // The six shops a rep may stop at.
    static const QStringList& stopNames();

  signals:
    void changed();

  private:
    static std::vector<Rep> _seed();

    const Clock& clock_;
    SeededRandom random_;
    std::vector<Rep> reps_;
    QTimer timer_;
    bool disposed_ = false;
};

}  // namespace zv
