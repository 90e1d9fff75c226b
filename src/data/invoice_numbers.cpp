#include "data/invoice_numbers.h"

#include <algorithm>

#include "data/store_texts.h"

namespace zv {

void InvoiceNumbers::sync(const RecordList<Invoice>& invoices) {
    const std::size_t n = invoices.size();
    // Still the list it knows, with the new invoices in front of it?
    const bool extends =
        known_ > 0 && n >= known_ && invoices[n - known_] == newest_ && invoices.back() == oldest_;
    if (!extends) *this = InvoiceNumbers();
    for (std::size_t i = 0; i < n - known_; ++i) {
        const Invoice& inv = *invoices[i];
        if (inv.type == kSale)
            sale_ = std::max(sale_, inv.number);
        else if (inv.type == kPurchase)
            purchase_ = std::max(purchase_, inv.number);
    }
    known_ = n;
    newest_ = n ? invoices.front() : nullptr;
    oldest_ = n ? invoices.back() : nullptr;
}

qint64 InvoiceNumbers::top(const RecordList<Invoice>& invoices, const QString& type) {
    sync(invoices);
    if (type == kSale) return sale_;
    if (type == kPurchase) return purchase_;
    // No other type is numbered by the store; read the list as it is.
    qint64 top = 0;
    for (const auto& inv : invoices)
        if (inv->number > top && inv->type == type) top = inv->number;
    return top;
}

}  // namespace zv
