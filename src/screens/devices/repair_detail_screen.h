#pragma once

// One repair ticket from intake to the end: statuses, technician, labour and parts, the message
// to the customer, delivery against payment or cancellation, and its printed receipt and label.

#include <QCoroTask>
#include <QWidget>
#include <memory>

#include "screens/app_context.h"

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace zv {

class AppSettings;
class Pill;
class Product;
class RepairTicket;
class RowKV;
class TopBar;

namespace kit {
class QrView;
}

// The status message for the customer, line by line.
QString repairStatusText(const AppSettings& settings, const RepairTicket& ticket);

class RepairDetailScreen final : public QWidget {
    Q_OBJECT
  public:
    RepairDetailScreen(AppContext& ctx, std::shared_ptr<const RepairTicket> ticket,
                       QWidget* parent = nullptr);
    const std::shared_ptr<const RepairTicket>& ticket() const { return ticket_; }

    // The actions of the screen's buttons.
    QCoro::Task<> editTechnician();
    QCoro::Task<> editLabor();
    QCoro::Task<> addPart();
    // Asks the price of the chosen product for the customer and fits it.
    QCoro::Task<> addPartOf(std::shared_ptr<const Product> product);
    QCoro::Task<> deliver();
    QCoro::Task<> cancel();
    void print(bool label);
    void refresh();

  private:
    void rebuildParts();
    void rebuildHistory();

    AppContext& ctx_;
    std::shared_ptr<const RepairTicket> ticket_;
    bool passcodeShown_ = false;
    TopBar* bar_;
    QLabel* device_;
    QLabel* customer_;
    QLabel* phone_;
    Pill* status_;
    Pill* warranty_;
    kit::QrView* qr_;
    QLabel* code_;
    QWidget* chips_;
    RowKV* issue_;
    RowKV* imei_;
    RowKV* accessories_;
    QWidget* passRow_;
    RowKV* passcode_;
    QToolButton* reveal_;
    RowKV* intake_;
    RowKV* technician_;
    QToolButton* editTechnician_;
    RowKV* estimate_;
    QPushButton* addPart_;
    QVBoxLayout* parts_;
    RowKV* labor_;
    QToolButton* editLabor_;
    RowKV* total_;
    RowKV* deposit_;
    RowKV* rest_;
    RowKV* profit_;
    RowKV* warrantyDays_;
    QPushButton* whatsApp_;
    QPushButton* deliver_;
    QPushButton* cancel_;
    QVBoxLayout* history_;
};

}  // namespace zv
