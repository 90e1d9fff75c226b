#pragma once

// How a widget follows the store: after each commit it asks whether the change touches what it
// shows, and refreshes only then. A change of everything (a restore, a sign-in, a plain commit)
// always shows. Each refresh is counted on the widget, so that a check can tell a skipped change
// from a shown one.

#include <QObject>
#include <QVariant>

#include "data/app_store.h"
#include "data/store_change.h"

namespace zv {

inline constexpr char kStoreRefreshes[] = "storeRefreshes";

// How many times the store's changes refreshed the widget.
inline int storeRefreshes(const QObject* widget) {
    return widget->property(kStoreRefreshes).toInt();
}

// `shows(change)` says whether the change may alter what `owner` shows; `refresh()` then runs.
template <class Shows, class Refresh>
QMetaObject::Connection followStore(QObject* owner, const AppStore& store, Shows shows, Refresh refresh) {
    return QObject::connect(
        &store, &AppStore::changedWith, owner,
        [owner, shows = std::move(shows), refresh = std::move(refresh)](const StoreChange& change) {
            if (!change.all() && !shows(change)) return;
            owner->setProperty(kStoreRefreshes, storeRefreshes(owner) + 1);
            refresh();
        });
}

}  // namespace zv
