#pragma once

#include <QCoroTask>
#include <QMap>
#include <QWidget>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "screens/app_context.h"

class QLabel;
class QVBoxLayout;

namespace zv {

class Cashier;
class TextField;
class ToggleSwitch;

// The manager's screen for the shop's configuration: details printed on the invoice, backup to a
// file and restore from one, the optional modules, printing and the online link, the sale
// switches and the users. Switches and users are committed at once; the details on "حفظ البيانات".
class SettingsScreen final : public QWidget {
    Q_OBJECT
  public:
    explicit SettingsScreen(AppContext& ctx, QWidget* parent = nullptr);

    void saveDetails();
    QCoro::Task<> saveBackup();
    QCoro::Task<> restoreBackup();
    QCoro::Task<> addCashier();
    QCoro::Task<> removeCashier(std::shared_ptr<const Cashier> cashier);

  private:
    void refresh();
    void refreshUsers();
    QWidget* userCard(const std::shared_ptr<const Cashier>& cashier);

    AppContext& ctx_;
    TextField* name_;
    TextField* phone_;
    TextField* address_;
    TextField* footer_;
    QLabel* backupStatus_;
    QMap<QString, ToggleSwitch*> switches_;  // by setting name
    QVBoxLayout* users_;
    // The cards in list order, each with the cashier it shows (held, so identities stay unique).
    std::vector<std::pair<std::shared_ptr<const Cashier>, QWidget*>> userCards_;
};

// The decoded text of a file that must be UTF-8; none when some bytes are not.
std::optional<QString> strictUtf8(const QByteArray& bytes);

}  // namespace zv
