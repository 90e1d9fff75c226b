#pragma once

// For each product number of the sales digest, the catalogue's first product of that id, as a
// lookup by id finds it. The split by category asks for it on every refresh of the reports, and a
// big catalogue makes the lookups cost more than the sums; so it is kept between calls and made
// again only when the catalogue's ids, their order or the digest's numbers changed, which one pass
// of comparisons finds. What a product's category is, is read from the product when asked.

#include <QString>
#include <cstddef>
#include <vector>

#include "data/sales_digest.h"
#include "data/store_data.h"

namespace zv {

class DigestProducts {
  public:
    struct First {
        std::size_t product;  // in the catalogue
        int number;           // in the digest
    };

    void sync(const RecordList<Product>& products, const SalesDigest& digest);
    // The first product of each number that has one, in catalogue order.
    const std::vector<First>& firsts() const { return firsts_; }
    bool hasProduct(int number) const { return hasProduct_[std::size_t(number)] != 0; }

  private:
    quint64 restarts_ = 0;
    std::size_t numbers_ = 0;
    std::vector<QString> ids_;  // the catalogue's ids when made, in order
    std::vector<First> firsts_;
    std::vector<char> hasProduct_;
};

}  // namespace zv
