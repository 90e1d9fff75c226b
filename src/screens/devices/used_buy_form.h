#pragma once

// The one form of a used phone, bought from a person or taken in trade: model, IMEI, the
// inspection checklist, battery health, price and the seller. It never writes to the store; it
// hands an unsaved draft to whoever opened it.

#include <QCoroTask>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "screens/app_context.h"
#include "screens/common/used_draft.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace zv {

class AppStore;
class TextField;

// The inspection items in their order; every one starts as passed.
const QStringList& usedChecklist();

// The battery text as a percentage: a whole number, clamped to 0..100; none for anything else.
std::optional<qint64> readBattery(const QString& text);

class UsedBuyForm final : public QWidget {
    Q_OBJECT
  public:
    UsedBuyForm(AppStore& store, bool tradeIn, const QString& sellerName, const QString& sellerPhone,
                std::function<void(UsedDraft)> done, QWidget* parent = nullptr);

    void setProduct(std::shared_ptr<const Product> product);
    void setCheck(const QString& item, bool passed);
    // Runs the form's tests in order; the first that fails is shown, else the draft is handed over.
    void submit();
    QString errorText() const { return error_; }
    QString imeiHint() const;

  private:
    void sync();
    void syncProducts();

    AppStore& store_;
    const bool tradeIn_;
    std::function<void(UsedDraft)> done_;
    std::shared_ptr<const Product> product_;
    std::vector<std::pair<QString, bool>> checks_;
    QString error_;
    QComboBox* model_;
    TextField* imei_;
    QLabel* hint_;
    TextField* battery_;
    TextField* price_;
    TextField* name_;
    TextField* phone_;
    TextField* idNo_;
    TextField* notes_;
    QLabel* errorLabel_;
    QPushButton* submit_;
};

// The trade-in sheet over the form; gives the draft, or nothing when closed otherwise.
QCoro::Task<std::optional<UsedDraft>> showTradeInSheet(QWidget* context, AppStore& store, QString sellerName,
                                                       QString sellerPhone);

// A plain buy: the form saves at once and the buy's screen takes its place.
class UsedBuyScreen final : public QWidget {
    Q_OBJECT
  public:
    explicit UsedBuyScreen(AppContext& ctx, QWidget* parent = nullptr);
    UsedBuyForm* form() const { return form_; }

  private:
    void save(const UsedDraft& draft);
    AppContext& ctx_;
    UsedBuyForm* form_;
};

}  // namespace zv
