/*
 * Builds the reps, then advances them tick by tick and notifies listeners once per tick. The
 * constructor gives each rep a first trail point and starts the timer; from then on _tick changes
 * positions, statuses and money in place, and the query methods read that same list. All chance
 * comes from one shared generator, so the number and order of draws in _tick decide everything
 * that follows.
 */
#include "data/reps/rep_tracker.h"

#include <QStringList>
#include <cmath>

namespace zv {

GeoPoint Rep::position() const {
    const auto n = qint64(route.size());
    if (n == 0) return {};
    if (n == 1) return route.front();
    const double whole = std::floor(progress);
    // The second modulo keeps the index in range for a negative progress: -1 with 5 points gives
    // 4.
    const qint64 i = ((qint64(whole) % n) + n) % n;
    const qint64 j = (i + 1) % n;
    const double f = progress - whole;
    const GeoPoint& a = route[size_t(i)];
    const GeoPoint& b = route[size_t(j)];
    return {a.lat + (b.lat - a.lat) * f, a.lng + (b.lng - a.lng) * f};
}

QString Rep::statusLabel() const {
    if (status == u"moving") return QStringLiteral("في الطريق");
    if (status == u"stopped") return QStringLiteral("عند عميل");
    if (status == u"offline") return QStringLiteral("غير متصل");
    return status;
}

// Scaled by hand because the standard fixes the sequence of mt19937_64 but not the algorithms of
// its distributions, which may differ between libraries.
double SeededRandom::nextDouble() {
    // The top 53 bits: every value a double holds evenly in [0, 1).
    return double(engine_() >> 11) * (1.0 / 9007199254740992.0);
}

// A bound of 0 or less takes no draw, so it does not shift the sequence.
int SeededRandom::nextInt(int bound) {
    return bound <= 0 ? 0 : std::min(bound - 1, int(nextDouble() * bound));
}

// Order and length matter: _seed picks index 4 and _tick draws an index below 6, so a shorter list
// would be read past its end.
const QStringList& RepTracker::stopNames() {
    static const QStringList names{
        QStringLiteral("سوبر ماركت الأمانة"), QStringLiteral("بقالة الحاج سيد"),
        QStringLiteral("ماركت الرحمة"),       QStringLiteral("كافتيريا النجمة"),
        QStringLiteral("محل أبو يوسف"),       QStringLiteral("سوبر ماركت البركة"),
    };
    return names;
}

std::vector<Rep> RepTracker::_seed() {
    auto rep = [](const char* id, const char* name, const char* phone, const char* vehicle, const char* plate,
                  const char* area, std::vector<GeoPoint> route, int visits, int planned, double sales,
                  double collected) {
        Rep r;
        r.id = QString::fromUtf8(id);
        r.name = QString::fromUtf8(name);
        r.phone = QString::fromUtf8(phone);
        r.vehicle = QString::fromUtf8(vehicle);
        r.plate = QString::fromUtf8(plate);
        r.area = QString::fromUtf8(area);
        r.route = std::move(route);
        r.visits = visits;
        r.plannedVisits = planned;
        r.salesToday = sales;
        r.collectedToday = collected;
        return r;
    };
    std::vector<Rep> reps;
    reps.push_back(rep("r1", "محمود عبد العزيز", "01012345671", "سوزوكي كاري", "ن ص ر 4821", "مدينة نصر",
                       {{30.0561, 31.3301},
                        {30.0626, 31.3405},
                        {30.0702, 31.3452},
                        {30.0745, 31.3368},
                        {30.0688, 31.3262},
                        {30.0603, 31.3231}},
                       6, 12, 18450, 9200));
    reps.back().speedKmh = 34;
    reps.push_back(rep(
        "r2", "أحمد السيد", "01123456782", "شيفروليه N300", "م ع د 7314", "المعادي",
        {{29.9602, 31.2569}, {29.9665, 31.2641}, {29.9731, 31.2598}, {29.9706, 31.2490}, {29.9631, 31.2478}},
        4, 9, 11200, 6400));
    reps.back().progress = 1.3;
    reps.back().speedKmh = 28;
    reps.push_back(rep(
        "r3", "كريم فتحي", "01234567893", "تويوتا هايس", "ج ز ه 5902", "الدقي",
        {{30.0384, 31.2066}, {30.0437, 31.2110}, {30.0489, 31.2047}, {30.0452, 31.1968}, {30.0397, 31.1985}},
        8, 11, 23800, 15100));
    reps.back().progress = 2.6;
    reps.back().speedKmh = 41;
    reps.push_back(rep("r4", "مصطفى رجب", "01098765434", "سوزوكي كاري", "ش ب ر 3167", "شبرا",
                       {{30.0968, 31.2452}, {30.1031, 31.2499}, {30.1074, 31.2421}, {30.1012, 31.2375}}, 5,
                       10, 9800, 4300));
    reps.back().status = QStringLiteral("stopped");
    reps.back().stopName = stopNames()[4];
    reps.push_back(rep("r5", "إسلام حمدي", "01587654325", "شيفروليه N300", "ه ل و 6248", "مصر الجديدة",
                       {{30.0913, 31.3225}}, 2, 8, 3100, 1200));
    reps.back().status = QStringLiteral("offline");
    return reps;
}

RepTracker::RepTracker(const Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock), random_(kSeed), reps_(_seed()) {
    const DateTime now = clock_.now();
    for (Rep& r : reps_) {
        r.trail.push_back(r.position());
        r.lastUpdate = now;
    }
    timer_.setInterval(kTickMillis);
    connect(&timer_, &QTimer::timeout, this, &RepTracker::_tick);
    timer_.start();
}

RepTracker::~RepTracker() = default;

int RepTracker::count(const QString& status) const {
    int n = 0;
    for (const Rep& r : reps_)
        if (r.status == status) ++n;
    return n;
}

double RepTracker::totalCollections() const {
    double sum = 0;
    for (const Rep& r : reps_) sum += r.collectedToday;
    return sum;
}

// The flag is needed besides the stopped timer because _tick is public and can still be called
// directly.
void RepTracker::dispose() {
    timer_.stop();
    disposed_ = true;
}

void RepTracker::_tick() {
    if (disposed_) return;
    const DateTime now = clock_.now();
    // The draws come in a fixed order, so one seed replays the same run.
    for (Rep& r : reps_) {
        // Skipped reps take no draws and keep their old lastUpdate.
        if (r.status == u"offline" || r.route.size() < 2) continue;
        if (r.status == u"moving") {
            // A tick covers 0.10 to 0.16 of a leg, so a leg takes about 7 to 10 ticks whatever its
            // length on the map.
            r.progress += 0.1 + 0.06 * random_.nextDouble();
            r.speedKmh = 22 + random_.nextInt(28);
            r.trail.push_back(r.position());
            if (r.trail.size() > Rep::kTrailMax) r.trail.erase(r.trail.begin());
            // A 4% chance per tick means about 25 ticks, or 50 seconds, of driving between stops.
            if (random_.nextDouble() < 0.04) {
                r.status = QStringLiteral("stopped");
                r.stopName = stopNames()[random_.nextInt(6)];
                r.speedKmh = 0;
            }
        } else if (random_.nextDouble() < 0.18) {
            r.status = QStringLiteral("moving");
            // The visit is counted on leaving the shop and stops at the plan; the sale below is
            // booked either way.
            if (r.visits < r.plannedVisits) ++r.visits;
            const double sale = 300 + random_.nextInt(1500);
            r.salesToday += sale;
            // Between 40% and 100% of the sale is collected: a sale of 1000 with a draw of 0.5
            // adds 700.
            r.collectedToday += std::round(sale * (0.4 + 0.6 * random_.nextDouble()));
            r.stopName.reset();
        }
        r.lastUpdate = now;
    }
    emit changed();
}

}  // namespace zv
