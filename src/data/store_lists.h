#pragma once

// The lists of the shop's data, once. Each row gives a list's record kind, its key in the document,
// its member of StoreData, where a new record goes, and the kind its changes are named and told
// under (the record's class: customers and suppliers are both Party). The document's reader and
// writer, the journal's steps, the transactions' rollback, the change kinds and the lists' ends kept
// for telling what moved all walk this table, so adding a list is a member of StoreData, a row here
// and its record's reading and writing; the compiler refuses a member without its row.
//
// The table is a tuple of typed rows rather than a list of macros: each place that walks it still
// gets the list with its own record type, the member pointers fold into plain member accesses, and
// the rows read and debug as ordinary code.

#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "data/store_data.h"

namespace zv {

// Where an operation puts a new record: at the front (the list is newest first) or at the back.
enum class NewAt { first, append };

template <class T>
struct StoreList {
    using Record = T;  // also the change kind
    const char* key;   // in the document and the journal
    RecordList<T> StoreData::*member;
    NewAt newAt;
    const char* kind;  // the change kind's name, for messages

    RecordList<T>& in(StoreData& d) const { return d.*member; }
    const RecordList<T>& in(const StoreData& d) const { return d.*member; }
};

// In the order of the document.
inline constexpr std::tuple kStoreLists{
    StoreList<Company>{"companies", &StoreData::companies, NewAt::append, "Company"},
    StoreList<Section>{"sections", &StoreData::sections, NewAt::append, "Section"},
    StoreList<ProductCategory>{"categories", &StoreData::categories, NewAt::append, "ProductCategory"},
    StoreList<Product>{"products", &StoreData::products, NewAt::first, "Product"},
    StoreList<Party>{"customers", &StoreData::customers, NewAt::first, "Party"},
    StoreList<Party>{"suppliers", &StoreData::suppliers, NewAt::first, "Party"},
    StoreList<Invoice>{"invoices", &StoreData::invoices, NewAt::first, "Invoice"},
    StoreList<CashMove>{"cash", &StoreData::cash, NewAt::first, "CashMove"},
    StoreList<OnlineOrder>{"orders", &StoreData::orders, NewAt::first, "OnlineOrder"},
    StoreList<Cashier>{"cashiers", &StoreData::cashiers, NewAt::append, "Cashier"},
    StoreList<Device>{"devices", &StoreData::devices, NewAt::first, "Device"},
    StoreList<UsedBuy>{"usedBuys", &StoreData::usedBuys, NewAt::first, "UsedBuy"},
    StoreList<RepairTicket>{"repairs", &StoreData::repairs, NewAt::first, "RepairTicket"},
    StoreList<InstallmentPlan>{"plans", &StoreData::plans, NewAt::first, "InstallmentPlan"},
    StoreList<Wallet>{"wallets", &StoreData::wallets, NewAt::append, "Wallet"},
    StoreList<WalletTx>{"walletTxs", &StoreData::walletTxs, NewAt::first, "WalletTx"},
};

inline constexpr std::size_t kListCount = std::tuple_size_v<std::remove_const_t<decltype(kStoreLists)>>;

// Row `I` of the table.
template <std::size_t I>
inline constexpr const auto& kStoreList = std::get<I>(kStoreLists);

// fn(row) for every row, in the document's order.
template <class Fn>
constexpr void forEachStoreList(Fn&& fn) {
    std::apply([&](const auto&... row) { (fn(row), ...); }, kStoreLists);
}

// fn(list) for every list of `d`, in the document's order.
template <class Fn>
void forEachList(StoreData& d, Fn&& fn) {
    std::apply([&](const auto&... row) { (fn(d.*row.member), ...); }, kStoreLists);
}
template <class Fn>
void forEachList(const StoreData& d, Fn&& fn) {
    std::apply([&](const auto&... row) { (fn(d.*row.member), ...); }, kStoreLists);
}

namespace lists_detail {

template <class Kinds, class... Rest>
struct Unique {
    using type = Kinds;
};
template <class... Kinds, class T, class... Rest>
struct Unique<std::tuple<Kinds...>, T, Rest...>
    : Unique<std::conditional_t<(std::is_same_v<T, Kinds> || ...), std::tuple<Kinds...>,
                                std::tuple<Kinds..., T>>,
             Rest...> {};

template <class Rows>
struct KindsOf;
template <class... Rows>
struct KindsOf<std::tuple<Rows...>> : Unique<std::tuple<>, typename Rows::Record...> {};

template <template <class> class Each, class Kinds>
struct EachKind;
template <template <class> class Each, class... Kinds>
struct EachKind<Each, std::tuple<Kinds...>> {
    using type = std::tuple<Each<Kinds>...>;
};

// Counts the members of an aggregate: the most initialisers it takes.
struct AnyMember {
    template <class T>
    operator T() const;
};
template <class T, class... Given>
constexpr std::size_t memberCount() {
    if constexpr (requires { T{Given{}..., AnyMember{}}; })
        return memberCount<T, Given..., AnyMember>();
    else
        return sizeof...(Given);
}

// No two rows share a key or a member, and rows share a kind's name exactly when they share its
// record class.
constexpr bool rowsFit() {
    bool fit = true;
    std::size_t i = 0;
    forEachStoreList([&](const auto& a) {
        std::size_t j = 0;
        forEachStoreList([&](const auto& b) {
            constexpr bool sameKind = std::is_same_v<decltype(a), decltype(b)>;
            if (j != i) {
                if (std::string_view(a.key) == b.key) fit = false;
                if constexpr (sameKind)
                    if (a.member == b.member) fit = false;
            }
            if ((std::string_view(a.kind) == b.kind) != sameKind) fit = false;
            ++j;
        });
        ++i;
    });
    return fit;
}

}  // namespace lists_detail

// The change kinds: the lists' record classes, each once, in the order of their first list.
using RecordKinds = typename lists_detail::KindsOf<std::remove_const_t<decltype(kStoreLists)>>::type;
inline constexpr std::size_t kKindCount = std::tuple_size_v<RecordKinds>;

// std::tuple<Each<K>...> over the change kinds.
template <template <class> class Each>
using ForEachKind = typename lists_detail::EachKind<Each, RecordKinds>::type;

static_assert(lists_detail::memberCount<StoreData>() == kListCount + 1,
              "every list of StoreData needs its row in kStoreLists (and the settings stay last)");
static_assert(lists_detail::rowsFit(), "two rows of kStoreLists share a key or a member, or misname a kind");

}  // namespace zv
