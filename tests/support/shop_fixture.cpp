/*
 * Builds records for tests by writing them into the store's own lists, past its usual operations.
 * Each builder takes a fresh id from the store, inserts the record at the front of its list and
 * returns the same shared object, so a change made through the result is seen by the store too.
 * Signing in a cashier differs: it adds the cashier through the store.
 */
#include "support/shop_fixture.h"
#include "data/store_inside.h"

namespace zv {

std::shared_ptr<Product> ShopFixture::addProduct(const QString& name, double price, double cost, double stock,
                                                 bool serialized) {
    auto p = std::make_shared<Product>();
    p->id = store->newId();
    p->name = name;
    p->categoryId = QStringLiteral("cat-general");
    p->price = price;
    p->cost = cost;
    p->stock = stock;
    p->serialized = serialized;
    inside(*store).products.insert(inside(*store).products.begin(), p);
    return p;
}

namespace {
std::shared_ptr<Party> party(AppStore& store, const QString& name, bool supplier) {
    auto p = std::make_shared<Party>();
    p->id = store.newId();
    p->name = name;
    p->supplier = supplier;
    // A reference, so that the insert reaches the store's list and not a copy.
    auto& list = supplier ? inside(store).suppliers : inside(store).customers;
    list.insert(list.begin(), p);
    return p;
}
}  // namespace

std::shared_ptr<Party> ShopFixture::addCustomer(const QString& name) {
    return party(*store, name, false);
}
std::shared_ptr<Party> ShopFixture::addSupplier(const QString& name) {
    return party(*store, name, true);
}

std::shared_ptr<Device> ShopFixture::addDevice(const QString& imei, const Product& product, double cost,
                                               const QString& storeId, const QString& status) {
    auto d = std::make_shared<Device>();
    d->id = store->newId();
    d->imei = imei;
    d->productId = product.id;
    d->cost = cost;
    d->storeId = storeId;
    d->status = status;
    inside(*store).devices.insert(inside(*store).devices.begin(), d);
    return d;
}

std::shared_ptr<Cashier> ShopFixture::signInCashier(const QString& name) {
    store->addCashier(name, QStringLiteral("5555"), false);
    // Relies on addCashier having put the new cashier at the end of the list.
    auto c = inside(*store).cashiers.back();
    inside(*store)._signIn(c);
    return c;
}

Line ShopFixture::line(const Product& p, double qty, double price, std::vector<QString> serials) {
    // The cost is the product's at this moment; the price is the caller's and may differ from the
    // product's own.
    return Line(p.id, p.name, qty, price, p.cost, std::move(serials));
}

}  // namespace zv
