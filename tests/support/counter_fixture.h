#pragma once

#include <QApplication>
#include <QLabel>
#include <QString>
#include <memory>

#include "screens/common/used_draft.h"
#include "support/app_fixture.h"
#include "ui/navigator.h"

namespace zv::test {

// A set-up shop with its manager signed in, a catalog of two companies, and a navigator window
// to show screens in.
class CounterFixture {
  public:
    CounterFixture();
    ~CounterFixture();

    std::shared_ptr<Product> product(const QString& name, double price, double stock, bool serialized = false,
                                     const QString& categoryId = QStringLiteral("cat-general"));
    std::shared_ptr<Device> device(const QString& imei, const Product& product,
                                   const QString& storeId = QStringLiteral("main"));
    std::shared_ptr<Party> customer(const QString& name, double balance = 0, double creditLimit = 0);
    // Signs in the cashier "سارة", who sells from a store of her own.
    void signInCashier();
    // The text of the toast shown now, or "".
    QString toastText() const;
    // The dialog of that object name open now, or null.
    template <class T = QWidget>
    T* openDialog(const char* name) const {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(name) && w->isVisible()) return qobject_cast<T*>(w);
        return nullptr;
    }

    // Fills the named fields of the open dialog and presses "yes" (or "no"); false when no such
    // dialog is open.
    bool answerDialog(const char* name, const QList<std::pair<const char*, QString>>& fields,
                      bool accept = true);
    // Clicks the child button and lets the event loop run.
    static void click(QWidget* root, const char* name);
    // Sets the text of the child field (as typing it would, one change).
    static void type(QWidget* root, const char* name, const QString& text);

    AppFixture fx;
    AppStore& store;
    AppContext& ctx;
    std::unique_ptr<Navigator> nav;
    std::shared_ptr<ProductCategory> phones;  // "موبايلات" of company "سامسونج"
};

// A trade-in as the used-device form would hand it over.
UsedDraft tradeIn(const std::shared_ptr<Product>& product, const QString& imei, double price);

}  // namespace zv::test
