#pragma once

// The intake form of the repair desk: records a phone handed in as a new ticket, warns when the
// IMEI is still under the warranty of an earlier repair, and prints the intake receipt.

#include <QStringList>
#include <QWidget>
#include <memory>

#include "screens/app_context.h"

class QComboBox;
class QLabel;
class QToolButton;

namespace zv {

class AppStore;
class ChoiceChips;
class Party;
class RepairTicket;
class TextField;

// The names of the serialised products that contain the typed text, letter case aside; none
// while nothing is typed.
QStringList repairDeviceSuggestions(const AppStore& store, const QString& typed);
// The cashiers' names, then the technicians of the tickets (newest first), each once; those that
// contain the typed text as typed (all of them for "").
QStringList technicianSuggestions(const AppStore& store, const QString& typed);
// The banner for a typed IMEI still under the warranty of a delivered ticket, or "".
QString warrantyBanner(const AppStore& store, const QString& imei);

class NewRepairScreen final : public QWidget {
    Q_OBJECT
  public:
    explicit NewRepairScreen(AppContext& ctx, QWidget* parent = nullptr);

    // Picks the customer (null: a new customer typed in).
    void setCustomer(std::shared_ptr<const Party> customer);
    // Saves the ticket, opens its screen in place of the form and prints the receipt; or shows why not.
    void save();
    QString errorText() const { return error_; }
    void refresh();

  private:
    void syncCustomers();

    AppContext& ctx_;
    std::shared_ptr<const Party> customer_;
    QString error_;
    QComboBox* customerBox_;
    TextField* name_;
    TextField* phone_;
    TextField* device_;
    TextField* imei_;
    QLabel* banner_;
    TextField* issue_;
    TextField* accessories_;
    TextField* passcode_;
    QToolButton* reveal_;
    TextField* estimate_;
    TextField* deposit_;
    TextField* technician_;
    ChoiceChips* warranty_;
    QLabel* errorLabel_;
};

}  // namespace zv
