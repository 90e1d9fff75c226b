#pragma once

// The highest sale and purchase numbers of the invoice list, kept from one sale to the next so
// that numbering a new invoice does not read every invoice of the shop. As with the sales
// figures, invoices never change once made and the store only puts new ones in front of its
// list, so only the new ones are read; any other change of the list (a load, a restore) makes it
// read the whole list again.

#include <QString>
#include <memory>

#include "data/store_data.h"

namespace zv {

class InvoiceNumbers {
  public:
    // The highest number of the type among the invoices, 0 when there is none.
    qint64 top(const RecordList<Invoice>& invoices, const QString& type);

  private:
    void sync(const RecordList<Invoice>& invoices);

    qint64 sale_ = 0;
    qint64 purchase_ = 0;
    std::size_t known_ = 0;
    // Held, so that no other invoice can take their place unseen.
    std::shared_ptr<Invoice> newest_;
    std::shared_ptr<Invoice> oldest_;
};

}  // namespace zv
