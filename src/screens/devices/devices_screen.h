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
#include "ui/row_model.h"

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

// The devices of the status ("" for all) that match the typed text by IMEI (canonical form) or by
// product name, in the registry's order.
std::vector<std::shared_ptr<Device>> filterDevices(const AppStore& store, const QString& status,
                                                   const QString& text);

// What a device sold for: the price of the line of its sale invoice that holds its IMEI.
std::optional<double> deviceSalePrice(const AppStore& store, const Device& device);

class DeviceListModel final : public RowListModel<std::shared_ptr<Device>> {
    Q_OBJECT
  public:
    explicit DeviceListModel(AppStore& store, QObject* parent = nullptr);
    std::shared_ptr<Device> deviceAt(int row) const { return rowAt(row); }

  protected:
    QVariant rowData(const std::shared_ptr<Device>& device, int role) const override;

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
    DeviceDetailScreen(AppContext& ctx, std::shared_ptr<Device> device, QWidget* parent = nullptr);
    const std::shared_ptr<Device>& device() const { return device_; }
    void refresh();

  private:
    AppContext& ctx_;
    std::shared_ptr<Device> device_;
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
