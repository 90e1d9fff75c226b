#pragma once

// Adds a product to the catalogue or edits one in place: the three catalogue levels through
// chained pickers that can add entries, prices, unit, minimum, barcode and the two switches.

#include <QCoroTask>
#include <QWidget>
#include <memory>

#include "screens/app_context.h"

class QComboBox;
class QLabel;
class QToolButton;

namespace zv {

class Pill;
class Product;
class TextField;
class ToggleSwitch;

// A number as a form field shows it: at most two decimals and no thousands separator.
QString fieldNumber(double value);
// The barcode a new product gets: the epoch milliseconds without their first four digits.
QString defaultBarcode(qint64 epochMillis);

class ProductFormScreen final : public QWidget {
    Q_OBJECT
  public:
    // No product: a new one.
    ProductFormScreen(AppContext& ctx, std::shared_ptr<const Product> product, QWidget* parent = nullptr);
    bool isNew() const { return !product_; }
    QString chosenCompany() const { return company_; }
    QString chosenCategory() const { return category_; }
    void chooseCompany(const QString& id);
    void chooseSection(const QString& id);
    void chooseCategory(const QString& id);
    // Runs the save steps; false when refused (the form stays open).
    bool save();
    QCoro::Task<> remove();
    QCoro::Task<> addCompany();
    QCoro::Task<> addSection();
    QCoro::Task<> addCategory();
    void refresh();

  private:
    void syncPickers();
    void syncMargin();

    AppContext& ctx_;
    std::shared_ptr<const Product> product_;
    QString company_, section_, category_;
    TextField *name_, *description_, *price1_, *price2_, *price3_;
    TextField* cost_ = nullptr;
    TextField* opening_ = nullptr;
    TextField *unit_, *minStock_, *barcode_;
    ToggleSwitch* serialized_;
    ToggleSwitch* online_;
    QComboBox *companyBox_, *sectionBox_, *categoryBox_;
    QToolButton *addSection_, *addCategory_;
    QWidget* stockCard_ = nullptr;
    Pill* margin_;
};

}  // namespace zv
