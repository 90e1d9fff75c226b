/*
 * Checks how the tile server's base address is chosen from the preferences and how a tile's
 * address is built from it. Each row stores one value, or none, and compares the resulting base
 * with the address itself or the built-in default.
 */
#include "platform/map_tiles.h"

#include <gtest/gtest.h>

#include "platform/preferences.h"

namespace zv {
namespace {

TEST(TileSource, TheStoredServerAddressIsUsedOnlyWhenItIsAnHttpAddress) {
    const QString fallback = QString::fromLatin1(TileSourceConfig::kDefaultBaseUrl);
    const struct {
        std::optional<QString> stored;
        QString base;
    } cases[] = {
        {std::nullopt, fallback},
        {QStringLiteral("http://127.0.0.1:8080/"), QStringLiteral("http://127.0.0.1:8080/")},
        {QStringLiteral(" https://tiles.example.net/osm/ "),
         QStringLiteral("https://tiles.example.net/osm/")},
        {QStringLiteral(""), fallback},
        {QStringLiteral("file:///etc/"), fallback},
        {QStringLiteral("ftp://tiles.example.net/"), fallback},
        {QStringLiteral("tiles.example.net"), fallback},
        {QStringLiteral("https://tiles.example.net/?key=1"), fallback},
    };
    for (const auto& c : cases) {
        // A fresh store for each row keeps an earlier address from leaking into the row where
        // nothing is stored.
        MemoryPreferences prefs;
        if (c.stored) prefs.setString(QString::fromLatin1(TileSourceConfig::kBaseUrlKey), *c.stored);
        const TileSourceConfig config = TileSourceConfig::fromPreferences(prefs, QStringLiteral("/tmp/t"));
        EXPECT_EQ(config.baseUrl, c.base) << c.stored.value_or(QStringLiteral("(none)")).toStdString();
        EXPECT_EQ(config.cacheDir, QStringLiteral("/tmp/t"));
    }
    TileSourceConfig c;
    c.baseUrl = QStringLiteral("http://127.0.0.1:9/tiles");  // a missing slash is added
    // The three numbers become path parts in the order given, so {14, 9718, 6872} ends in
    // 14/9718/6872.png.
    EXPECT_EQ(c.urlOf({14, 9718, 6872}).toString(),
              QStringLiteral("http://127.0.0.1:9/tiles/14/9718/6872.png"));
}

}  // namespace
}  // namespace zv
