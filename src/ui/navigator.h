#pragma once

#include <QPointer>
#include <QStackedWidget>
#include <QWidget>

namespace zv {

// The application's page stack: a home screen at the bottom that the root's gate replaces
// in place, and screens pushed on top of it. Every screen reaches it through `of`.
class Navigator final : public QWidget {
    Q_OBJECT
  public:
    explicit Navigator(QWidget* parent = nullptr);

    // The navigator that shows this widget, or null.
    static Navigator* of(const QWidget* w);
    // Where floating messages, sheets and dialogs of a screen go: its navigator, so that they
    // stay inside the demonstration phone frame, or its window when there is none.
    static QWidget* overlayHost(const QWidget* w);

    // Replaces the home screen; the old one is deleted, pushed screens stay where they are.
    void setHome(QWidget* screen);
    QWidget* home() const { return home_; }

    // Shows the screen over everything; the navigator owns it from now on.
    void push(QWidget* screen);
    // The parent to build a screen on that is pushed next: a screen built there is styled once,
    // not again when it is pushed (which costs a large screen several milliseconds).
    QWidget* screenParent() const { return stack_; }
    // Closes the topmost pushed screen (never the home screen).
    void pop();
    // Closes the given pushed screen and everything above it.
    void popTo(QWidget* screen);
    void popAll();

    QWidget* top() const;
    int depth() const;  // pushed screens, not counting the home screen

  signals:
    void pushed(QWidget* screen);
    void popped();
    // Another screen is on top now: pushed, uncovered by a pop, or a new home in view.
    void topChanged();

  protected:
    // Escape goes back from a pushed screen, as its back button does.
    void keyPressEvent(QKeyEvent* e) override;
    // Focus given to the navigator itself goes on to the sheet or the screen on top: where typing
    // was in it, else where it starts.
    void focusInEvent(QFocusEvent* e) override;

  private:
    QStackedWidget* stack_;
    QPointer<QWidget> home_;
};

}  // namespace zv
