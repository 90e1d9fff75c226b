#pragma once

// Products by id: the first product of the list with the id, as a scan of the list would find it,
// without the scan. It checks the list's length and ends at every look, so a list changed behind
// its back is indexed again; the store tells it of everything else (a load, a restore, a rollback,
// an id changed in place).

#include <QHash>
#include <QString>
#include <memory>

#include "data/id_key.h"
#include "data/store_data.h"

namespace zv {

class ProductIdIndex {
  public:
    std::shared_ptr<Product> find(const RecordList<Product>& list, const QString& id) const {
        if (!built_ || !(shapeOf(list) == shape_)) build(list);
        auto it = byId_.constFind(IdKey::lookingAt(id));
        if (it == byId_.cend()) return nullptr;
        if ((*it)->id == id) return *it;
        build(list);  // an id changed in place
        it = byId_.constFind(IdKey::lookingAt(id));
        return it == byId_.cend() ? nullptr : *it;
    }
    // Built again at the next look; the products it held are let go of now, with the list's.
    void forget() {
        built_ = false;
        byId_.clear();
    }
    // The product was put first in the list.
    void putFirst(const RecordList<Product>& list, const std::shared_ptr<Product>& product) {
        if (!built_) return;
        byId_.insert(product->id, product);
        shape_ = shapeOf(list);
    }
    // The product was taken out of the list.
    void removed(const RecordList<Product>& list, const Product& product) {
        if (!built_) return;
        auto it = byId_.find(IdKey::lookingAt(product.id));
        // Another product of the same id may stand behind it: only a new build finds which.
        if (it == byId_.end() || it->get() != &product || sharedIds_) return forget();
        byId_.erase(it);
        shape_ = shapeOf(list);
    }
    // Products named by a commit: one whose id no longer leads to it is indexed again.
    void follow(const std::vector<const Product*>& named) {
        if (!built_) return;
        for (const Product* p : named) {
            auto it = byId_.constFind(IdKey::lookingAt(p->id));
            if (it == byId_.cend() || it->get() != p) return forget();
        }
    }
    bool built() const { return built_; }

  private:
    struct Shape {
        std::size_t size = 0;
        const Product* front = nullptr;
        const Product* back = nullptr;
        bool operator==(const Shape&) const = default;
    };
    static Shape shapeOf(const RecordList<Product>& list) {
        if (list.empty()) return {};
        return {list.size(), list.front().get(), list.back().get()};
    }
    void build(const RecordList<Product>& list) const {
        byId_.clear();
        byId_.reserve(qsizetype(list.size()));
        sharedIds_ = false;
        for (const auto& p : list) {
            // The earlier one in the list wins; one look a product.
            std::shared_ptr<Product>& slot = byId_[p->id];
            if (slot)
                sharedIds_ = true;
            else
                slot = p;
        }
        shape_ = shapeOf(list);
        built_ = true;
    }

    mutable QHash<IdKey, std::shared_ptr<Product>> byId_;
    mutable Shape shape_;
    mutable bool built_ = false;
    mutable bool sharedIds_ = false;  // two products of the list share an id
};

}  // namespace zv
