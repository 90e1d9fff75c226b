#pragma once

#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <deque>

namespace zv {

class Preferences;

// One raster tile of the Web Mercator pyramid: level z, column x, row y.
struct TileId {
    int z = 0, x = 0, y = 0;
    bool operator==(const TileId&) const = default;
    QString path() const;  // "{z}/{x}/{y}.png"
};
inline size_t qHash(const TileId& t, size_t seed = 0) {
    return ::qHash(quint64(t.z) << 48 ^ quint64(t.x) << 24 ^ quint64(t.y), seed);
}

struct TileSourceConfig {
    // The server's base address; every tile is its path appended to it.
    QString baseUrl = QString::fromLatin1(kDefaultBaseUrl);
    // The tile service asks every client to name itself.
    QByteArray userAgent = kUserAgent;
    QString cacheDir;  // where fetched tiles are kept between runs; empty: memory only
    int timeoutMs = 15000;

    static constexpr const char* kDefaultBaseUrl = "https://tile.openstreetmap.org/";
    static constexpr const char* kUserAgent = "Zarvela/0.1 (shop point of sale; field reps map)";
    // The preferences key of the base address, for pointing the map at another tile server.
    static constexpr const char* kBaseUrlKey = "zarvela_map_tile_server";

    // The stored base address when it is a usable http(s) address, otherwise the default.
    static TileSourceConfig fromPreferences(Preferences& prefs, QString cacheDir);
    QUrl urlOf(const TileId& tile) const;
};

// Fetches tiles from the tile server and keeps them in memory and on disk. Everything runs on
// the UI thread's event loop: nothing here ever waits for the network.
class TileLoader final : public QObject {
    Q_OBJECT
  public:
    explicit TileLoader(TileSourceConfig config, QObject* parent = nullptr);

    const TileSourceConfig& config() const { return config_; }

    // The tile when it is in memory or in the disk cache; a null image otherwise.
    QImage cached(const TileId& tile);
    // The tiles a view needs, most wanted first; replaces what an earlier view still wanted.
    // Tiles already held, on their way, or failed a moment ago are skipped.
    void want(const QList<TileId>& tiles);

    // Tiles asked for and not yet answered.
    int pending() const { return int(inFlight_.size() + queue_.size()); }
    // False after a fetch failed, until one succeeds again.
    bool available() const { return available_; }

    static constexpr int kMaxInFlight = 4;
    static constexpr int kRetryAfterMs = 30000;
    static constexpr qint64 kFreshSecs = 7 * 24 * 3600;  // a kept tile is fetched again after a week

  signals:
    void tileLoaded(const zv::TileId& tile);
    void availabilityChanged(bool available);

  private:
    QString diskPath(const TileId& tile) const;
    void pump();
    void fetch(const TileId& tile);
    void setAvailable(bool ok);

    TileSourceConfig config_;
    QNetworkAccessManager net_;
    QCache<TileId, QImage> memory_;
    std::deque<TileId> queue_;
    QSet<TileId> inFlight_;
    QHash<TileId, QDateTime> failedAt_;
    QSet<TileId> stale_;  // shown from the disk cache, but old enough to fetch again
    bool available_ = true;
};

}  // namespace zv
