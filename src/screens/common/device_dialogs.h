#pragma once

// The two dialogs of serialised products: choosing the devices of a sale from those available
// in a store, and typing the serials of newly bought devices. Neither changes any data; the
// caller acts on the returned list.

#include <QAbstractListModel>
#include <QCoroTask>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "data/device.h"
#include "ui/dialogs.h"
#include "ui/row_model.h"

class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;

namespace zv {

class AppStore;
class Pill;
class Product;

// The candidate devices of the picker, each with its tick box.
class DeviceChoiceModel final : public RowListModel<int> {
    Q_OBJECT
  public:
    // UsedRole: the device came in used (bought from a customer or taken in trade).
    enum Role { ImeiRole = Qt::UserRole + 1, IntakeRole, UsedRole };

    DeviceChoiceModel(std::vector<std::shared_ptr<const Device>> candidates, std::vector<QString> chosen,
                      QObject* parent = nullptr);

    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Shows the candidates whose IMEI holds the canonical form of the text (all for "").
    void setQuery(const QString& text);
    int candidateCount() const { return int(candidates_.size()); }
    // Adds the serial to the chosen list (kept in the order of choosing); false when already there.
    bool choose(const QString& serial);
    void unchoose(const QString& serial);
    const std::vector<QString>& chosen() const { return chosen_; }
    const Device& shownDevice(int row) const { return *candidates_[std::size_t(rowAt(row))]; }

  signals:
    void chosenChanged();

  protected:
    // A row is the candidate's place in the list of candidates.
    QVariant rowData(const int& candidate, int role) const override;

  private:
    bool isChosen(const QString& serial) const;
    std::vector<std::shared_ptr<const Device>> candidates_;
    std::vector<QString> chosen_;
};

class PickDevicesDialog final : public KitDialog {
    Q_OBJECT
  public:
    PickDevicesDialog(QWidget* context, const QString& productName,
                      std::vector<std::shared_ptr<const Device>> candidates, std::vector<QString> chosen);
    const std::vector<QString>& selection() const { return model_->chosen(); }
    DeviceChoiceModel* model() const { return model_; }

  private:
    void sync();
    void submit();
    DeviceChoiceModel* model_;
    QLineEdit* search_;
    QListView* list_;
    QLabel* empty_;
    QPushButton* add_;
};

// Opens the picker over the available devices of the product in the store. Gives the chosen
// serials (those handed in first, in their order, then the others as they were ticked), or
// nothing when cancelled; never an empty list.
QCoro::Task<std::optional<std::vector<QString>>> pickDevicesDialog(QWidget* context, AppStore& store,
                                                                   const Product& product, QString storeId,
                                                                   std::vector<QString> serials);

// What the serial entry reads from the text typed so far.
struct SerialEntry {
    std::vector<QString> serials;  // canonical, in typed order, doubles included
    QStringList problems;          // every blocking problem, in order
    int warnings = 0;              // serials that are not a valid IMEI

    bool acceptable() const { return !serials.empty() && problems.isEmpty(); }
};

// The registered device with a serial, or null.
using DeviceLookup = std::function<std::shared_ptr<const Device>(const QString& serial)>;

SerialEntry readSerialEntry(const QString& text, const DeviceLookup& lookup);

class EnterSerialsDialog final : public KitDialog {
    Q_OBJECT
  public:
    EnterSerialsDialog(QWidget* context, const QString& productName, DeviceLookup lookup,
                       const std::vector<QString>& start = {});
    const SerialEntry& entry() const { return entry_; }

  private:
    void sync();
    DeviceLookup lookup_;
    SerialEntry entry_;
    QPlainTextEdit* field_;
    Pill* count_;
    QLabel* warning_;
    QLabel* problems_;
    QPushButton* ok_;
};

// Gives the typed serials (canonical, typed order, never empty, none doubled, none held by a device
// still in the shop), or nothing when cancelled.
QCoro::Task<std::optional<std::vector<QString>>> enterSerialsDialog(QWidget* context, AppStore& store,
                                                                    const Product& product,
                                                                    std::vector<QString> start = {});

}  // namespace zv
