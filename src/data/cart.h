#pragma once

// The counter's cart: the lines being sold, at most one per product, in the order they were first
// added, at one of three price levels. It holds the counter's rules for them: how much of a product
// it may hold, the price of a level or of a customer, the devices of a serialised product, and a
// quantity or price changed in the checkout. The store's checkout takes it with the form's terms.
// Nothing of it is stored.

#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

#include "data/line.h"

namespace zv {

class AppStore;
class Product;
struct CheckoutRequest;

// What an edit of a line in the checkout leaves on the form's error line.
struct CartEdit {
    std::optional<QString> message;  // a refusal, "" to clear the line, none to leave it as it is
    bool removed = false;            // the line left the cart
};

// The amounts of one checkout, as the form shows them and as the store records them.
struct CheckoutAmounts {
    double subtotal = 0;
    double discount = 0;
    double net = 0;         // subtotal - discount
    double tradeValue = 0;  // the trade-in's price, 0 without one
    double paid = 0;        // what the customer hands over now; in cash mode what is left after the trade-in
    double financed = 0;    // what is left on credit or installments; 0 in cash mode
    double markup = 0;      // the installments' markup on `financed`, to the piaster
    double handedIn = 0;    // what the sale records as received: paid plus the trade-in; a cash sale its net
};

class Cart {
  public:
    explicit Cart(int level = 1) : level_(level) {}
    // A cart holding these lines as they are, filled at `level`.
    explicit Cart(std::vector<Line> lines, int level = 1) : lines_(std::move(lines)), level_(level) {}

    // ---- Reading
    const std::vector<Line>& lines() const { return lines_; }
    std::size_t size() const { return lines_.size(); }
    bool empty() const { return lines_.empty(); }
    const Line& operator[](std::size_t i) const { return lines_[i]; }
    int level() const { return level_; }
    // The sum of qty x price over the lines: the one subtotal of the counter and its checkout.
    double subtotal() const;
    // The quantity of a product in the cart, 0 when it has no line.
    double qtyOf(const QString& productId) const;
    // The devices chosen for a product, none when it has no line.
    std::vector<QString> serialsOf(const QString& productId) const;

    // The sale price of a price level: 2 the wholesale price, 3 the third price, any other the first.
    static double levelPrice(const Product& product, int level);

    // ---- The counter
    // One more unit of a product that is not serialised, sold from the store's current store; the
    // refusal when that store holds too few (the cart is then unchanged). An empty cashier's store
    // is told to ask the main store.
    std::optional<QString> add(const Product& product, const AppStore& store);
    // The devices picked for a serialised product replace its line's (more or fewer), or make its
    // line; none removes the line.
    void setDevices(const Product& product, std::vector<QString> serials);
    // Every line whose product still exists takes its price at the new level, edited prices too.
    void setLevel(int level, const AppStore& store);
    void remove(std::size_t index);
    void clear() { lines_.clear(); }

    // ---- The checkout
    // One unit more or less of a line. Raising is held to the current store's stock, naming what it
    // holds; lowering is always allowed, so that a line above the stock can be brought down; a
    // serialised line only loses its last device (devices are added through the picker).
    CartEdit changeQty(std::size_t index, int delta, const AppStore& store);
    // A price typed for a line: 0 or less is ignored, below the line's cost refused unless allowed.
    CartEdit setPrice(std::size_t index, double price, bool allowBelowCost);
    // Each line takes the customer's last price of its product, else its level price (a line whose
    // product is gone keeps its price); none is the walk-in customer. The count of last prices.
    int applyCustomerPrices(const QString& customerId, const AppStore& store);
    // The amounts of a checkout of this cart on the form's terms.
    CheckoutAmounts amounts(const CheckoutRequest& request) const;

  private:
    friend class StoreEngine;  // the checkout checks the lines' serials and sells them

    static std::optional<QString> shortOf(const Product& product, double available);
    Line* lineOf(const QString& productId);

    std::vector<Line> lines_;
    int level_ = 1;
};

}  // namespace zv
