#pragma once

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace zv {

// A panel that rises from the bottom of the window over a dim backdrop. Tapping the backdrop
// or Escape dismisses it with no result.
class BottomSheet : public QWidget {
    Q_OBJECT
  public:
    explicit BottomSheet(QWidget* context, const QString& title = {});
    QVBoxLayout* content() const { return content_; }
    // The button Enter presses (when it is shown and enabled) from any field that has no Enter
    // of its own.
    void setMainAction(QAbstractButton* button) { main_ = button; }
    // Where the focus goes when the sheet closes, in place of the widget that had it before.
    void setReturnFocus(QWidget* target) { returnTo_ = target; }
    void open();
    void finish(int result);  // closes with the result; the sheet deletes itself
    void dismiss() { finish(0); }
    // Opens the sheet and gives its result (0 when dismissed).
    QCoro::Task<int> run();

  signals:
    void finished(int result);

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent*) override;

  private:
    void place();
    // Escape or a tap on the backdrop: asks first when something typed would be lost.
    QCoro::Task<> dismissAsking();
    QWidget* panel_;
    QVBoxLayout* content_;
    QPointer<QAbstractButton> main_;
    QPointer<QWidget> returnTo_;
    QPointer<QWidget> focusBefore_;
    bool done_ = false;
};

}  // namespace zv
