// Shop settings: the switches and the shop's details, each change one commit.

#include <stdexcept>

#include "data/store_engine.h"

namespace zv {

void StoreEngine::setSwitch(bool AppSettings::*field, bool on) {
    static constexpr bool AppSettings::*kSwitches[] = {
        &AppSettings::modDevices, &AppSettings::modRepairs, &AppSettings::modInstallments,
        &AppSettings::modWallets, &AppSettings::showCost,   &AppSettings::allowBelowCost,
        &AppSettings::storeOpen,
    };
    if (std::ranges::find(kSwitches, field) == std::end(kSwitches))
        throw std::invalid_argument("not a switch of the settings");
    if (settings.*field == on) return;
    settings.*field = on;
    _commit(Changes{});  // the settings are looked at on every save
}

void StoreEngine::saveShopDetails(const QString& name, const QString& phone, const QString& address,
                                  const QString& footer) {
    const QString shop = name.trimmed();
    settings.storeName = shop.isEmpty() ? QStringLiteral("زرفيلا") : shop;
    settings.phone = phone.trimmed();
    settings.address = address.trimmed();
    settings.footer = footer.trimmed();
    _commit(Changes{});
}

}  // namespace zv
