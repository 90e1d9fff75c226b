/*
 * Serves map tiles from memory, then disk, then the network. cached() gives what is held, and
 * want() queues what should be fetched; pump() starts fetches up to the limit, and each finished
 * reply records its result and calls pump() again. An old tile is still given out, while its mark
 * in stale_ lets want() fetch it anew.
 */
#include "platform/map_tiles.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

#include "platform/preferences.h"

namespace zv {

QString TileId::path() const {
    return QStringLiteral("%1/%2/%3.png").arg(z).arg(x).arg(y);
}

TileSourceConfig TileSourceConfig::fromPreferences(Preferences& prefs, QString cacheDir) {
    TileSourceConfig c;
    c.cacheDir = std::move(cacheDir);
    if (const auto stored = prefs.getString(QString::fromLatin1(kBaseUrlKey))) {
        const QUrl url(stored->trimmed(), QUrl::StrictMode);
        const QString scheme = url.scheme();
        // A query or fragment is refused because the tile path is appended to the end of this text
        // and would land inside it.
        if (url.isValid() && !url.host().isEmpty() && url.query().isEmpty() && url.fragment().isEmpty() &&
            (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
            c.baseUrl = url.toString();
    }
    return c;
}

QUrl TileSourceConfig::urlOf(const TileId& tile) const {
    QString base = baseUrl;
    // With a base ending in "/tiles", tile 5, 16, 10 becomes "/tiles/5/16/10.png".
    if (!base.endsWith(u'/')) base += u'/';
    return QUrl(base + tile.path());
}

TileLoader::TileLoader(TileSourceConfig config, QObject* parent)
    : QObject(parent), config_(std::move(config)), net_(this) {
    // The inserts below count each image as cost 1, so this is 256 tiles; the least recently used
    // go first.
    memory_.setMaxCost(256);
}

QString TileLoader::diskPath(const TileId& tile) const {
    // Built from three integers only, so no address part can reach outside the folder.
    return config_.cacheDir.isEmpty() ? QString() : QDir(config_.cacheDir).filePath(tile.path());
}

QImage TileLoader::cached(const TileId& tile) {
    if (const QImage* img = memory_.object(tile)) return *img;
    const QString path = diskPath(tile);
    if (path.isEmpty()) return {};
    const QFileInfo info(path);
    if (!info.exists()) return {};
    QImage img(path, "PNG");
    if (img.isNull()) return {};
    // Judged by the file's time: a tile written 8 days ago is returned and marked, one of 3 days
    // is only returned.
    if (info.lastModified().secsTo(QDateTime::currentDateTime()) > kFreshSecs) stale_.insert(tile);
    memory_.insert(tile, new QImage(img));
    return img;
}

void TileLoader::want(const QList<TileId>& tiles) {
    queue_.clear();
    const QDateTime now = QDateTime::currentDateTime();
    for (const TileId& t : tiles) {
        if (inFlight_.contains(t)) continue;
        // Only memory is looked at: a tile that is on disk alone is fetched, unless cached() has
        // loaded it first.
        if (memory_.contains(t) && !stale_.contains(t)) continue;
        const auto failed = failedAt_.constFind(t);
        if (failed != failedAt_.cend() && failed->msecsTo(now) < kRetryAfterMs) continue;
        queue_.push_back(t);
    }
    pump();
}

void TileLoader::pump() {
    while (!queue_.empty() && inFlight_.size() < kMaxInFlight) {
        const TileId t = queue_.front();
        queue_.pop_front();
        fetch(t);
    }
}

void TileLoader::fetch(const TileId& tile) {
    QNetworkRequest req(config_.urlOf(tile));
    req.setHeader(QNetworkRequest::UserAgentHeader, config_.userAgent);
    req.setTransferTimeout(config_.timeoutMs);
    // A redirect is not followed: it arrives with a status other than 200 and counts as a failure.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Marked before pump() tests its limit again; without this its loop would start the whole
    // queue at once.
    inFlight_.insert(tile);
    QNetworkReply* reply = net_.get(req);
    connect(reply, &QNetworkReply::finished, this, [this, reply, tile] {
        reply->deleteLater();
        inFlight_.remove(tile);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        QImage img;
        if (status == 200) img.loadFromData(body, "PNG");
        // On failure an older image in memory and its stale mark stay, so want() can queue the
        // tile again once 30 seconds have passed.
        if (img.isNull()) {
            // An error page or a broken image is neither shown nor kept.
            failedAt_.insert(tile, QDateTime::currentDateTime());
            setAvailable(false);
        } else {
            failedAt_.remove(tile);
            stale_.remove(tile);
            memory_.insert(tile, new QImage(img));
            const QString path = diskPath(tile);
            if (!path.isEmpty() && QDir().mkpath(QFileInfo(path).path())) {
                // Keeps the server's own bytes. A failed write costs only the disk copy, as the
                // image is already in memory.
                QSaveFile f(path);
                if (f.open(QIODevice::WriteOnly) && f.write(body) == body.size()) f.commit();
            }
            setAvailable(true);
            emit tileLoaded(tile);
        }
        pump();
    });
}

void TileLoader::setAvailable(bool ok) {
    if (ok == available_) return;
    available_ = ok;
    emit availabilityChanged(ok);
}

}  // namespace zv
