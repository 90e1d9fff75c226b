// Refusals through the one type: every operation that will not go ahead says why as a Refusal, of
// the type its callers catch when it throws one, and has changed nothing.

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

#include "data/store_inside.h"
#include "data/tovrix/tovrix_client.h"
#include "support/shop_fixture.h"

namespace zv {
namespace {

class RefusalTest : public ShopFixture {};

// The refusal of an operation, thrown or handed back, and the type it was thrown as (none: handed back
// or went ahead). Anything else it throws passes on.
struct Outcome {
    std::optional<Refusal> refusal;
    const std::type_info* thrownAs = nullptr;
};
Outcome run(const std::function<std::optional<Refusal>()>& operation) {
    try {
        return {operation(), nullptr};
    } catch (const Refusal& r) {
        return {r, &typeid(r)};
    }
}

TEST_F(RefusalTest, EveryRefusedOperationSaysWhyThroughTheOneTypeAndChangesNothing) {
    const auto phone = addProduct(QStringLiteral("هاتف"), 9000, 7000, 0, true);
    const auto cover = addProduct(QStringLiteral("جراب"), 100, 40, 1);
    const auto customer = addCustomer(QStringLiteral("هالة"));
    auto wallet = std::make_shared<Wallet>("w-1", "كاش المحل", WalletProvider::vodafone);
    inside(*store).saveWallet(wallet);
    const auto order = store->placeOrder(QStringLiteral("هالة"), {}, {}, {}, {line(*cover, 3, 100)});
    const auto ticket =
        store->openRepair(QStringLiteral("علي"), QStringLiteral("هاتف"), QStringLiteral("الشاشة"), {}, 500);
    ASSERT_TRUE(settle());

    using Op = std::function<std::optional<Refusal>()>;
    struct Case {
        const char* what;
        Op operation;
        const std::type_info* thrownAs;  // none: the operation hands its refusal back
        QString message;
    } cases[] = {
        {"a sale of a phone without its serial",
         [&]() -> std::optional<Refusal> {
             std::vector<Line> lines{line(*phone, 1, 9000)};
             store->saveSale(lines, 9000);
             return std::nullopt;
         },
         &typeid(SerialError), QStringLiteral("«هاتف»: عدد السيريالات (0) لازم يساوي الكمية (1).")},
        {"an installment sale over no month",
         [&]() -> std::optional<Refusal> {
             store->saveInstallmentSale(customer, DateTime(2026, 4, 1), Guarantor{}, {line(*cover, 1, 100)},
                                        0, 0, 0, 0);
             return std::nullopt;
         },
         &typeid(SerialError), QStringLiteral("عدد الأقساط لازم يكون 1 على الأقل.")},
        {"a used phone bought without its IMEI",
         [&]() -> std::optional<Refusal> {
             UsedPurchase in;
             in.product = phone;
             in.price = 3000;
             store->saveUsedPurchase(in);
             return std::nullopt;
         },
         &typeid(SerialError), QStringLiteral("اكتب الـIMEI بتاع الجهاز.")},
        {"a wallet transaction of nothing",
         [&]() -> std::optional<Refusal> {
             store->walletTx(WalletTxKind::send, {}, *wallet, 0);
             return std::nullopt;
         },
         &typeid(WalletError), QStringLiteral("اكتب مبلغ أكبر من صفر.")},
        {"a local order delivered beyond the stock",
         [&] { return store->setOrderStatus(order, OrderStatus::delivered); }, nullptr,
         QStringLiteral("المخزون غير كافٍ للصنف: جراب")},
        {"a device as a repair part", [&] { return store->addRepairPart(*ticket, *phone); }, nullptr,
         QStringLiteral("قطع الغيار لازم تكون أصناف بالعدد مش أجهزة بسيريال")},
        {"a restore of a file that is not JSON",
         [&] { return QCoro::waitFor(store->importBackup(QStringLiteral("{"))); }, nullptr,
         QStringLiteral("الملف غير صحيح")},
        {"a restore of another program's file",
         [&] { return QCoro::waitFor(store->importBackup(QStringLiteral(R"({"app":"x","data":{}})"))); },
         nullptr, QStringLiteral("هذا الملف ليس نسخة من زرفيلا")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Json before = snapshot();
        const Outcome out = run(c.operation);
        ASSERT_TRUE(out.refusal);
        EXPECT_EQ(out.refusal->message, c.message);
        // A caller catches the operation's own type: a refusal thrown as another would pass it by.
        EXPECT_EQ(out.thrownAs ? out.thrownAs->name() : "", c.thrownAs ? c.thrownAs->name() : "");
        EXPECT_EQ(snapshot(), before);
    }
    EXPECT_TRUE(settle());
}

// The log and the kept files need more than the user is told: what() keeps it.
TEST(Refusals, TellTheUserTheMessageAndKeepTheDetailForTheLog) {
    struct Case {
        const char* what;
        std::function<void()> fail;
        QString message;
        std::string detail;
    } cases[] = {
        {"a store refusal", [] { throw SerialError(QStringLiteral("اكتب سعر شراء الجهاز.")); },
         QStringLiteral("اكتب سعر شراء الجهاز."), "اكتب سعر شراء الجهاز."},
        {"a record of the wrong kind",
         [] { Product::fromJson(Json::parse(R"({"id":"p","name":"x","price":"5"})")); },
         QStringLiteral("الملف غير صحيح"), "\"price\": a number was expected"},
        {"an answer of the platform not in its form",
         [] { throw TovrixFormatError("a list member is not a list"); }, QStringLiteral("الملف غير صحيح"),
         "a list member is not a list"},
        {"the platform's refusal", [] { throw TovrixException(422, QStringLiteral("Tovrix رفض الطلب")); },
         QStringLiteral("Tovrix رفض الطلب"), "Tovrix رفض الطلب (422)"},
        {"no answer", [] { throw TovrixException(std::nullopt, QStringLiteral("مفيش اتصال")); },
         QStringLiteral("مفيش اتصال"), "مفيش اتصال"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.fail();
            ADD_FAILURE() << "went ahead";
        } catch (const Refusal& r) {
            EXPECT_EQ(r.message, c.message);
            EXPECT_EQ(std::string(r.what()), c.detail);
        }
    }
    // The platform's answer that cannot be read is a failed reading, whoever catches those.
    EXPECT_THROW(throw TovrixFormatError("not JSON"), ReadError);
}

}  // namespace
}  // namespace zv
