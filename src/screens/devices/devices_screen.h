#pragma once

// The IMEI registry: the list of every device with its search and status filter, and one
// device's screen with its place, prices and history. Neither changes any data.

#include <QAbstractListModel>
#include <QColor>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "screens/app_context.h"
#include "screens/common/joined_texts.h"
#include "ui/row_model.h"
#include "ui/store_told.h"

class QLabel;
class QListView;
class QVBoxLayout;

namespace zv {

class AppStore;
class ChoiceChips;
class Device;
class EmptyState;
class Pill;
class RowKV;
class TextField;
class TopBar;

// The colour of a device status (any status it does not know is red, as "returned").
QColor deviceStatusColor(const QString& status);

// A product name or a typed query in the one form the search compares: trimmed, case-folded,
// Arabic-Indic digits as ASCII.
QString nameSearchForm(const QString& text);

// What a device sold for: the price of the line of its sale invoice that holds its IMEI.
std::optional<double> deviceSalePrice(const AppStore& store, const Device& device);

// The registry's reading of the devices, kept from one keystroke to the next and taken again after
// the store told of a change: every IMEI in one text that a single pass searches, and each device's
// status and product as small numbers.
class DeviceSearch {
  public:
    // The devices of the status ("" for all) that match the typed text by IMEI (canonical form) or
    // by product name, in the registry's order.
    void matching(const AppStore& store, const QString& status, const QString& text,
                  std::vector<const Device*>& out);

  private:
    void read(const AppStore& store);
    StoreTold told_;
    std::vector<const Device*> devices_;
    std::vector<int> status_;   // by device: its place in statuses_
    std::vector<int> product_;  // by device: its product's place in names_, -1 for none
    std::vector<QString> statuses_;
    std::vector<QString> names_;  // the products' names in their search form
    JoinedTexts imeis_;           // every device's IMEI, an entry each
    std::vector<char> hits_, nameHits_;
};

// The rows point into the store's list: the screen shows the list again on every change of it.
class DeviceListModel final : public RowListModel<const Device*> {
    Q_OBJECT
  public:
    explicit DeviceListModel(AppStore& store, QObject* parent = nullptr);
    std::shared_ptr<const Device> deviceAt(int row) const;

  protected:
    QVariant rowData(const Device* const& device, int role) const override;

  private:
    AppStore& store_;
};

class DevicesScreen final : public QWidget {
    Q_OBJECT
  public:
    explicit DevicesScreen(AppContext& ctx, QWidget* parent = nullptr);
    void setFilter(const QString& status);
    void setSearch(const QString& text);
    DeviceListModel* model() const { return model_; }
    void refresh();

  private:
    void refreshCounts();
    void refreshList();
    AppContext& ctx_;
    DeviceSearch reading_;  // the devices as the search reads them
    QString filter_;
    TextField* search_;
    ChoiceChips* chips_;
    DeviceListModel* model_;
    QListView* list_;
    QLabel* empty_;
};

class DeviceDetailScreen final : public QWidget {
    Q_OBJECT
  public:
    DeviceDetailScreen(AppContext& ctx, std::shared_ptr<const Device> device, QWidget* parent = nullptr);
    const std::shared_ptr<const Device>& device() const { return device_; }
    void refresh();

  private:
    AppContext& ctx_;
    std::shared_ptr<const Device> device_;
    TopBar* bar_;
    QLabel* imei_;
    Pill* status_;
    QLabel* notImei_;
    RowKV* place_;
    RowKV* cost_;
    RowKV* soldFor_;
    RowKV* profit_;
    RowKV* customer_;
    QVBoxLayout* history_;
};

}  // namespace zv
