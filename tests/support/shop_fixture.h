#pragma once

#include <QSignalSpy>
#include <memory>
#include <vector>

#include "data/store_inside.h"
#include "support/store_fixture.h"

namespace zv {

// A set-up shop (manager signed in, fixture clock) with small builders for the records that sales,
// purchases and orders work on. Records are put straight into the store's lists, without a commit.
class ShopFixture : public StoreFixture {
  protected:
    void SetUp() override { setUpShop(); }

    std::shared_ptr<Product> addProduct(const QString& name, double price, double cost, double stock,
                                        bool serialized = false);
    std::shared_ptr<Party> addCustomer(const QString& name);
    std::shared_ptr<Party> addSupplier(const QString& name);
    std::shared_ptr<Device> addDevice(const QString& imei, const Product& product, double cost,
                                      const QString& storeId = QStringLiteral("main"),
                                      const QString& status = QStringLiteral("available"));
    // Adds a cashier who is not a manager (so with a store of its own) and signs it in.
    std::shared_ptr<Cashier> signInCashier(const QString& name);

    static Line line(const Product& p, double qty, double price, std::vector<QString> serials = {});
    // The whole document as the store would write it now: equal before and after means no change.
    Json snapshot() const { return inside(*store)._toJson(); }
    // The stored document once the last save is through.
    Json stored() {
        EXPECT_TRUE(settle());
        return saved();
    }
};

}  // namespace zv
