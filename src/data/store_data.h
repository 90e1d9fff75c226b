#pragma once

// Everything the shop's document holds, as one value: the store reads a document into a fresh
// StoreData and takes it over only when the whole reading succeeded.

#include <memory>
#include <vector>

#include "data/cash_move.h"
#include "data/cashier.h"
#include "data/catalog.h"
#include "data/invoice.h"
#include "data/json_read.h"
#include "data/party.h"
#include "data/product.h"
#include "data/settings.h"
#include "data/used_buy.h"

namespace zv {

template <class T>
using RecordList = std::vector<std::shared_ptr<T>>;

// The records of a list whose class is not in the store yet: every element kept as it was read and
// written back unchanged, so that nothing is lost.
using RawRecords = std::vector<Json>;

struct StoreData {
    // In the order of the document. Lists marked "first" put a new record at the front (newest
    // first); the others append.
    RecordList<Company> companies;
    RecordList<Section> sections;
    RecordList<ProductCategory> categories;
    RecordList<Product> products;  // first
    RecordList<Party> customers;   // first; supplier flag false
    RecordList<Party> suppliers;   // first; supplier flag true
    RecordList<Invoice> invoices;  // first
    RecordList<CashMove> cash;     // first
    RawRecords orders;             // first
    RecordList<Cashier> cashiers;
    RawRecords devices;            // first
    RecordList<UsedBuy> usedBuys;  // first
    RawRecords repairs;            // first
    RawRecords plans;              // first
    RawRecords wallets;
    RawRecords walletTxs;  // first
    AppSettings settings;
};

}  // namespace zv
