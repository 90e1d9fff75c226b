#pragma once

// Everything the shop's document holds, as one value: the store reads a document into a fresh
// StoreData and takes it over only when the whole reading succeeded.

#include <memory>
#include <vector>

#include "data/cash_move.h"
#include "data/cashier.h"
#include "data/catalog.h"
#include "data/device.h"
#include "data/installment_plan.h"
#include "data/invoice.h"
#include "data/online_order.h"
#include "data/party.h"
#include "data/product.h"
#include "data/record_list.h"
#include "data/repair_ticket.h"
#include "data/settings.h"
#include "data/used_buy.h"
#include "data/wallet.h"

namespace zv {

struct StoreData {
    // Each list has its row in store_lists.h: its key, where new records go, its change kind.
    RecordList<Company> companies;
    RecordList<Section> sections;
    RecordList<ProductCategory> categories;
    RecordList<Product> products;    // first
    RecordList<Party> customers;     // first; supplier flag false
    RecordList<Party> suppliers;     // first; supplier flag true
    RecordList<Invoice> invoices;    // first
    RecordList<CashMove> cash;       // first
    RecordList<OnlineOrder> orders;  // first
    RecordList<Cashier> cashiers;
    RecordList<Device> devices;         // first
    RecordList<UsedBuy> usedBuys;       // first
    RecordList<RepairTicket> repairs;   // first
    RecordList<InstallmentPlan> plans;  // first
    RecordList<Wallet> wallets;
    RecordList<WalletTx> walletTxs;  // first
    AppSettings settings;
};

}  // namespace zv
