#pragma once

// The installment contract as one plain text, shown and printed on A4 or shared as a PDF.

#include <QWidget>
#include <memory>

#include "screens/app_context.h"

class QTextEdit;

namespace zv {

class AppStore;
class InstallmentPlan;
class TopBar;

class ContractScreen final : public QWidget {
    Q_OBJECT
  public:
    ContractScreen(AppContext& ctx, std::shared_ptr<const InstallmentPlan> plan, QWidget* parent = nullptr);
    // The contract's wording from the store's data; the A4 layout takes every sentence from it.
    static QString text(const AppStore& store, const InstallmentPlan& plan);
    QString shownText() const { return text_; }
    void print(bool share);
    void refresh();

  private:
    AppContext& ctx_;
    std::shared_ptr<const InstallmentPlan> plan_;
    QString text_;
    QTextEdit* body_;
};

}  // namespace zv
