#pragma once

// The link to the online store: the API address and the access token with the connection test,
// the three sync switches, the way to product matching, the live status with the newest log
// entries, and disconnecting. Everything it shows and changes belongs to the sync engine.

#include <QCoroTask>
#include <QFrame>
#include <QIcon>
#include <QWidget>
#include <optional>
#include <vector>

#include "platform/date_time.h"
#include "screens/app_context.h"

class QAction;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zv {

class ButtonSpinner;
class RowKV;
class SectionTitle;
class TapFrame;
class TextField;
class ToggleSwitch;
class TovrixSync;

// The link's screen over the app-wide engine; none without one.
QWidget* makeTovrixScreen(AppContext& ctx);

// How long ago a time was, as the status card says it.
QString agoText(const std::optional<DateTime>& time, const DateTime& now);

// The sync engine's figures and the manual sync button.
class SyncStatusCard final : public QFrame {
    Q_OBJECT
  public:
    SyncStatusCard(TovrixSync& sync, QWidget* parent = nullptr);
    void refresh();

  private:
    QCoro::Task<> syncNow();

    TovrixSync& sync_;
    RowKV* lastSync_;
    RowKV* queue_;
    RowKV* stockPush_;
    RowKV* orders_;
    QFrame* errorBox_;
    QLabel* error_;
    QPushButton* syncNow_;
    ButtonSpinner* spinner_;
};

class TovrixScreen final : public QWidget {
    Q_OBJECT
  public:
    TovrixScreen(AppContext& ctx, TovrixSync& sync, QWidget* parent = nullptr);

    QCoro::Task<> test();
    QCoro::Task<> disconnect();
    void refresh();
    bool testing() const { return busy_; }

    // The platform's sign-up page and home page.
    static QUrl signUpUrl();
    static QUrl homeUrl();

    static constexpr int kLogShown = 40;

  private:
    struct LogRow {
        QFrame* row;
        QLabel* icon;
        QLabel* message;
        QLabel* time;
    };
    void setBusy(bool busy);
    void refreshToken();
    void refreshLog();
    QFrame* switchCard(QWidget* parent);

    AppContext& ctx_;
    TovrixSync& sync_;
    bool busy_ = false;
    bool showToken_ = false;

    QFrame* newShop_;
    TextField* url_;
    TextField* token_;
    QAction* eye_;
    QLabel* tokenNote_;
    QPushButton* test_;
    ButtonSpinner* testSpinner_;
    QFrame* shopCard_;
    QLabel* shopName_;
    QLabel* shopLine_;
    QFrame* currencyCard_;
    QLabel* currencyLine_;
    QPushButton* openHome_;
    ToggleSwitch* syncProducts_;
    ToggleSwitch* syncStock_;
    ToggleSwitch* syncOrders_;
    TapFrame* linkTile_;
    QLabel* linkLine_;
    SyncStatusCard* status_;
    QLabel* logCount_;
    QLabel* logEmpty_;
    QVBoxLayout* logList_;
    std::vector<LogRow> logRows_;
    QPushButton* disconnect_;
};

}  // namespace zv
