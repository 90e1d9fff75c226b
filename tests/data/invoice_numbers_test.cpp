#include <gtest/gtest.h>

#include "data/invoice.h"
#include "data/invoice_numbers.h"
#include "support/shop_fixture.h"

using namespace zv;

namespace {

std::shared_ptr<Invoice> invoice(qint64 number, const char* type = "sale") {
    auto inv = std::make_shared<Invoice>();
    inv->id = QStringLiteral("i-%1-%2").arg(type).arg(number);
    inv->number = number;
    inv->type = QString::fromLatin1(type);
    return inv;
}

// The highest number of the type, read the long way.
qint64 scanned(const RecordList<Invoice>& list, const QString& type) {
    qint64 top = 0;
    for (const auto& inv : list)
        if (inv->type == type) top = std::max(top, inv->number);
    return top;
}

class NumbersFollowTheList : public ShopFixture {};

}  // namespace

// Every way the list can change between two numbers, each checked against a full reading of the
// list: the remembered tops must never go stale.
TEST(InvoiceNumbers, FollowEveryChangeOfTheList) {
    struct Step {
        const char* what;
        void (*change)(RecordList<Invoice>&);
    } steps[] = {
        {"empty", [](RecordList<Invoice>&) {}},
        {"first sale", [](RecordList<Invoice>& l) { l.insert(l.begin(), invoice(1)); }},
        {"a purchase", [](RecordList<Invoice>& l) { l.insert(l.begin(), invoice(1, "purchase")); }},
        {"two sales in front",
         [](RecordList<Invoice>& l) {
             l.insert(l.begin(), invoice(2));
             l.insert(l.begin(), invoice(3));
         }},
        {"an imported high number in front",
         [](RecordList<Invoice>& l) { l.insert(l.begin(), invoice(500)); }},
        {"an older invoice with a higher number at the back",
         [](RecordList<Invoice>& l) { l.push_back(invoice(900)); }},
        {"the highest taken out of the back", [](RecordList<Invoice>& l) { l.pop_back(); }},
        {"the newest taken out of the front", [](RecordList<Invoice>& l) { l.erase(l.begin()); }},
        {"the newest replaced by a lower one", [](RecordList<Invoice>& l) { l.front() = invoice(7); }},
        {"the whole list replaced, lower numbers",
         [](RecordList<Invoice>& l) {
             l = {invoice(4), invoice(2, "purchase"), invoice(1)};
         }},
        {"another type in front", [](RecordList<Invoice>& l) { l.insert(l.begin(), invoice(80, "other")); }},
        {"emptied", [](RecordList<Invoice>& l) { l.clear(); }},
        {"a sale again", [](RecordList<Invoice>& l) { l.insert(l.begin(), invoice(1)); }},
    };
    InvoiceNumbers numbers;
    RecordList<Invoice> list;
    for (const auto& s : steps) {
        s.change(list);
        for (const char* type : {"sale", "purchase", "other"})
            EXPECT_EQ(numbers.top(list, QString::fromLatin1(type)), scanned(list, QString::fromLatin1(type)))
                << s.what << " / " << type;
    }
}

TEST_F(NumbersFollowTheList, SalesAfterARestoreOrAnImport) {
    auto p = addProduct(QStringLiteral("شاحن"), 100, 50, 100);
    std::vector<Line> lines{line(*p, 1, 100)};
    EXPECT_EQ(store->saveSale(lines, 100)->number, 1);
    EXPECT_EQ(store->saveSale(lines, 100)->number, 2);

    // Invoices read in from elsewhere, their numbers as they were.
    store->invoices.push_back(invoice(40));
    EXPECT_EQ(store->saveSale(lines, 100)->number, 41);

    // A document with fewer invoices in place of the list: numbering follows it, not the old top.
    store->invoices = {invoice(5)};
    EXPECT_EQ(store->saveSale(lines, 100)->number, 6);
    EXPECT_EQ(store->_nextNumber(QStringLiteral("purchase")), 1);
}
