/*
 * Carries the settings to and from one JSON object, field by field, under the same key in both
 * directions. Each key is read on its own with its own fallback, so an object lacking some keys
 * still gives usable settings. A new field needs a line in both functions, or its value is lost on
 * saving and reading back.
 */
#include "data/settings.h"

namespace zv {

AppSettings AppSettings::fromJson(JsonIn o) {
    // Supplies the fallbacks for storeName and shopType from the class initialisers; the flags and
    // themeIndex repeat theirs as literals, to be changed in both places.
    const AppSettings d;
    AppSettings s;
    s.storeName = textOr(o, "storeName", d.storeName);
    s.lastBackup = textOr(o, "lastBackup");
    s.setupDone = flagOr(o, "setupDone", true);
    s.shopType = textOr(o, "shopType", d.shopType);
    s.modDevices = flagOr(o, "modDevices", true);
    s.modRepairs = flagOr(o, "modRepairs", true);
    s.modInstallments = flagOr(o, "modInstallments", true);
    s.modWallets = flagOr(o, "modWallets", true);
    s.phone = textOr(o, "phone");
    s.address = textOr(o, "address");
    s.footer = textOr(o, "footer");
    s.showCost = flagOr(o, "showCost", true);
    s.allowBelowCost = flagOr(o, "allowBelowCost", false);
    s.storeOpen = flagOr(o, "storeOpen", true);
    s.themeIndex = intOr(o, "themeIndex", 0);
    return s;
}

Json AppSettings::toJson() const {
    Json o = Json::object();
    o["storeName"] = jtext(storeName);
    o["lastBackup"] = jtext(lastBackup);
    o["setupDone"] = setupDone;
    o["shopType"] = jtext(shopType);
    o["modDevices"] = modDevices;
    o["modRepairs"] = modRepairs;
    o["modInstallments"] = modInstallments;
    o["modWallets"] = modWallets;
    o["phone"] = jtext(phone);
    o["address"] = jtext(address);
    o["footer"] = jtext(footer);
    o["showCost"] = showCost;
    o["allowBelowCost"] = allowBelowCost;
    o["storeOpen"] = storeOpen;
    o["themeIndex"] = themeIndex;
    return o;
}

}  // namespace zv
