#pragma once

// One purchase invoice: goods received from a supplier into the main store, paid in full from
// the cash box or in part, the rest on the supplier's account.

#include <QCoroTask>
#include <QWidget>
#include <memory>
#include <vector>

#include "data/line.h"
#include "screens/app_context.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QVBoxLayout;

namespace zv {

class Party;
class Product;
class TextField;

class PurchaseScreen final : public QWidget {
    Q_OBJECT
  public:
    explicit PurchaseScreen(AppContext& ctx, QWidget* parent = nullptr);

    const std::vector<Line>& lines() const { return lines_; }
    std::shared_ptr<const Party> supplier() const { return supplier_; }
    void chooseSupplier(const std::shared_ptr<const Party>& supplier);
    double total() const;
    QCoro::Task<> addLine();
    QCoro::Task<> addSerialLine(std::shared_ptr<const Product> product);
    void removeLine(int index);
    // Runs the save steps; on success the screen gives way to the invoice's detail.
    void save();
    void refresh();

  private:
    void syncSuppliers();
    void syncLines();
    void appendLine(const Product& product, double qty, double price, std::vector<QString> serials = {});

    AppContext& ctx_;
    std::shared_ptr<const Party> supplier_;
    std::vector<Line> lines_;
    QComboBox* suppliers_;
    QVBoxLayout* linesBox_;
    QWidget* noLines_;
    std::vector<QWidget*> lineCards_;
    QLabel* total_;
    QCheckBox* payFull_;
    TextField* paid_;
};

}  // namespace zv
