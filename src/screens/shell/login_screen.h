#pragma once

#include <QWidget>
#include <memory>

#include "screens/app_context.h"

class QLabel;
class QPushButton;

namespace zv {

class Cashier;
class SegmentedButtons;
class TextField;

// Shown while setup is done and nobody is signed in: pick a cashier, type the PIN. Signing in
// changes the store; the root's gate then shows the home shell.
class LoginScreen final : public QWidget {
    Q_OBJECT
  public:
    explicit LoginScreen(AppContext& ctx, QWidget* parent = nullptr);

    std::shared_ptr<const Cashier> chosen() const { return chosen_; }
    QString errorText() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void refresh();
    void login();
    void choose(int index);

    AppContext& ctx_;
    std::shared_ptr<const Cashier> chosen_;
    QList<std::shared_ptr<const Cashier>> shownCashiers_;
    QLabel* shopName_;
    SegmentedButtons* cashiers_;
    TextField* pin_;
    QLabel* error_;
    QLabel* hint_;
};

}  // namespace zv
