#pragma once

// Whether the store told its listeners of a change since the last look. A reading of the store's
// lists kept from one keystroke to the next (prepared search texts) is taken again only then: every
// change a screen can see is told, so a reading that saw no change since is the lists' own.

#include <QObject>
#include <QPointer>

#include "data/app_store.h"

namespace zv {

class StoreTold {
  public:
    StoreTold() = default;
    StoreTold(const StoreTold&) = delete;
    StoreTold& operator=(const StoreTold&) = delete;
    ~StoreTold() { QObject::disconnect(connection_); }

    // True on the first look at a store and after each change it told since the last look.
    bool since(const AppStore& store) {
        if (store_ != &store) {
            QObject::disconnect(connection_);
            store_ = &store;
            connection_ = QObject::connect(&store, &AppStore::changed, [this] { told_ = true; });
            told_ = true;
        }
        const bool told = told_;
        told_ = false;
        return told;
    }

  private:
    QPointer<const AppStore> store_;
    QMetaObject::Connection connection_;
    bool told_ = true;
};

}  // namespace zv
