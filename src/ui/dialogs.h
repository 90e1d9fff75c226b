#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zv {

class TextField;

// Shows one floating message near the bottom of the calling screen's window, first removing
// the one shown there. Errors are red, other messages dark navy. It goes after a while, or as
// soon as the navigator shows another screen on top.
void toast(QWidget* context, const QString& message, bool error = false);
inline constexpr int kToastMillis = 4000;

// The alert dialog every yes/no question of the application uses: a title, content, and
// actions at the end of the bottom row.
class KitDialog : public QDialog {
    Q_OBJECT
  public:
    KitDialog(QWidget* context, const QString& title);

    QBoxLayout* body() const { return body_; }
    // The shared actions: the text button closes with false (rejected), the filled one with true.
    // The filled one is the main action: Enter presses it from any field without an Enter of its
    // own (keepOwnEnter).
    QPushButton* addNoAction(const QString& text);
    QPushButton* addYesAction(const QString& text);
    QPushButton* addAction(const QString& text, const char* variant);
    // Runs before the dialog closes with yes; false keeps it open with what was typed.
    void setAcceptCheck(std::function<bool()> check) { acceptCheck_ = std::move(check); }
    void accept() override;

  protected:
    // Over the screens it belongs to and no wider than they are, so that inside the phone frame
    // it stays in the frame.
    void showEvent(QShowEvent* e) override;
    // Enter presses the main action; Escape asks first when something typed would be lost
    // (askBeforeLeaving).
    void keyPressEvent(QKeyEvent* e) override;

  private:
    QCoro::Task<> rejectAsking();
    QBoxLayout* body_;
    QBoxLayout* actions_;
    QPointer<QPushButton> main_;
    std::function<bool()> acceptCheck_;
};

// Opens the dialog window-modal and finishes with its result; a dialog that goes away
// without an answer (its window closed under it) counts as rejected.
QCoro::Task<int> runDialog(QDialog* dialog);

// "إلغاء" / "تأكيد"; any other way of closing is no.
QCoro::Task<bool> confirm(QWidget* context, QString title, QString message);

// One numeric field; "حفظ" (or Enter in the field) gives parseNum of the text, so an empty field
// gives 0; "إلغاء" or closing gives nothing. Escape asks first once something was typed.
QCoro::Task<std::optional<double>> askAmount(QWidget* context, QString title,
                                             std::optional<double> initial = std::nullopt,
                                             QString label = QStringLiteral("المبلغ"));

// One text field; "حفظ" gives the text trimmed (possibly empty). Enter does not close it; Escape
// asks first once something was typed.
QCoro::Task<std::optional<QString>> askText(QWidget* context, QString title,
                                            QString label = QStringLiteral("الاسم"));

}  // namespace zv
