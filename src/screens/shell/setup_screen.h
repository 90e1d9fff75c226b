#pragma once

#include <QWidget>

#include "screens/app_context.h"

namespace zv {

class ChoiceChips;
class TextField;

// First-run setup: the shop's name, telephone and kind, and the manager's account. Finishing
// signs the manager in; the root's gate then shows the home shell.
class SetupScreen final : public QWidget {
    Q_OBJECT
  public:
    explicit SetupScreen(AppContext& ctx, QWidget* parent = nullptr);

    void finish();

  private:
    AppContext& ctx_;
    TextField* shopName_;
    TextField* phone_;
    ChoiceChips* shopType_;
    TextField* managerName_;
    TextField* pin_;
    TextField* pinAgain_;
};

}  // namespace zv
