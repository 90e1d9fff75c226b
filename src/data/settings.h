#pragma once

#include <QString>
#include <memory>

#include "data/json_read.h"

namespace zv {

// The shop's own settings, one object in the document under "settings".
class AppSettings {
  public:
    QString storeName = QStringLiteral("زرفيلا");
    QString lastBackup;  // ISO date-time of the last backup export, or ""
    bool setupDone = true;
    QString shopType = QStringLiteral("phones");  // "phones" or "general"
    bool modDevices = true;
    bool modRepairs = true;
    bool modInstallments = true;
    bool modWallets = true;
    QString phone;
    QString address;
    QString footer = QStringLiteral("شكراً لتعاملكم معنا");
    bool showCost = true;
    bool allowBelowCost = false;
    bool storeOpen = true;
    qint64 themeIndex = 0;  // palette index; the theme clamps it to 0..3

    // Reading gives an empty footer when the key is missing, not the text of a new shop.
    bool operator==(const AppSettings&) const = default;

    static AppSettings fromJson(JsonIn o);
    Json toJson() const;
};

}  // namespace zv
