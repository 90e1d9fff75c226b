/*
 * Rebuilds the table from digest numbers to catalogue positions when its inputs changed; sync has
 * to run before firsts or hasProduct are read, and again after either input changes.
 */
#include "data/digest_products.h"

#include "data/product.h"

namespace zv {

void DigestProducts::sync(const RecordList<Product>& products, const SalesDigest& digest) {
    bool same = restarts_ == digest.restarts() && numbers_ == digest.productIds().size() &&
                ids_.size() == products.size();
    for (std::size_t i = 0; same && i < products.size(); ++i) same = products[i]->id == ids_[i];
    if (same) return;
    restarts_ = digest.restarts();
    numbers_ = digest.productIds().size();
    ids_.clear();
    ids_.reserve(products.size());
    firsts_.clear();
    hasProduct_.assign(numbers_, 0);
    for (std::size_t i = 0; i < products.size(); ++i) {
        ids_.push_back(products[i]->id);
        const int n = digest.productNumber(products[i]->id);
        // Skips negative numbers and repeated ids: with numbered ids A, B, A, only positions 0 and
        // 1 are kept.
        if (n < 0 || hasProduct_[std::size_t(n)]) continue;
        hasProduct_[std::size_t(n)] = 1;
        firsts_.push_back({i, n});
    }
}

}  // namespace zv
