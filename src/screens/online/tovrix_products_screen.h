#pragma once

// Choosing the products that go to the online store, and the run that links the chosen ones to
// online products (matched by barcode, or created).

#include <QAbstractListModel>
#include <QCoroTask>
#include <QWidget>
#include <memory>
#include <vector>

#include "screens/app_context.h"
#include "ui/row_model.h"

class QCheckBox;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

namespace zv {

class ButtonSpinner;
class EmptyState;
class Product;
class TovrixSync;

// The products that pass the company filter and the search, in the store's order (newest first).
class TovrixProductsModel final : public RowListModel<std::shared_ptr<const Product>> {
    Q_OBJECT
  public:
    TovrixProductsModel(AppStore& store, TovrixSync& sync, QObject* parent = nullptr);

    // An empty company means every company; the search is compared as typed (letter case counts).
    void setFilter(const QString& companyId, const QString& search);
    void refresh();
    const std::vector<std::shared_ptr<const Product>>& shown() const { return rows(); }
    // The line under the product's name.
    QString line(const Product& p) const;

  protected:
    QVariant rowData(const std::shared_ptr<const Product>& product, int role) const override;

  private:
    AppStore& store_;
    TovrixSync& sync_;
    QString companyId_;
    QString search_;
};

class TovrixProductsScreen final : public QWidget {
    Q_OBJECT
  public:
    TovrixProductsScreen(AppContext& ctx, TovrixSync& sync, QWidget* parent = nullptr);

    TovrixProductsModel* model() const { return model_; }
    void selectCompany(const QString& id);
    // The chosen products that still wait for a link and are still in the store.
    int waiting() const;
    QCoro::Task<> link();
    void refresh();

  private:
    void syncChips();
    void chooseAll(bool on);
    void toggle(int row);

    AppContext& ctx_;
    TovrixSync& sync_;
    QString company_;
    TovrixProductsModel* model_;
    QLineEdit* search_;
    QWidget* chipsRow_;
    std::vector<QPushButton*> chips_;
    QCheckBox* all_;
    QStackedWidget* pages_;
    QListView* list_;
    EmptyState* empty_;
    QPushButton* link_;
    ButtonSpinner* spinner_;
};

}  // namespace zv
