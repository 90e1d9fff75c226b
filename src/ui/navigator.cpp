/*
 * Keeps the screens as pages of one stacked widget, the home screen at index 0 and pushed screens
 * after it, and moves keyboard focus along with the page in view. Pushing appends a page, and the
 * various ways of closing all end in the same single pop, so focus and signals are handled there
 * for each screen closed. Escape and focus that reach the navigator itself are passed on to the
 * screen on top.
 */
#include "ui/navigator.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace zv {

Navigator::Navigator(QWidget* parent) : QWidget(parent), stack_(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("navigator"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);
}

Navigator* Navigator::of(const QWidget* w) {
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (auto* nav = qobject_cast<Navigator*>(const_cast<QWidget*>(p))) return nav;
    return nullptr;
}

QWidget* Navigator::overlayHost(const QWidget* w) {
    if (!w) return nullptr;
    if (Navigator* nav = of(w)) return nav;
    return w->window();
}

void Navigator::setHome(QWidget* screen) {
    if (screen == home_) return;
    QWidget* old = home_;
    stack_->insertWidget(0, screen);
    home_ = screen;
    // The new home is shown only when it is the sole page or the old home was in view; under a
    // pushed screen it stays covered and topChanged is not emitted. This must be decided before
    // the old home is removed, since removal changes the current page.
    if (stack_->count() == 1 || stack_->currentWidget() == old) stack_->setCurrentWidget(screen);
    if (old) {
        stack_->removeWidget(old);
        old->deleteLater();
    }
    if (stack_->currentWidget() == screen) {
        screen->setFocus();
        emit topChanged();
    }
}

void Navigator::push(QWidget* screen) {
    if (!screen) return;  // a screen whose service is absent (no online link, no reps) opens nothing
    stack_->addWidget(screen);
    stack_->setCurrentWidget(screen);
    screen->setFocus();
    emit pushed(screen);
    emit topChanged();
}

void Navigator::pop() {
    if (depth() == 0) return;
    QWidget* top = stack_->widget(stack_->count() - 1);
    stack_->removeWidget(top);
    // Deferred, because a pop often starts in a click handler of the very screen being closed,
    // which must return before its widget goes.
    top->deleteLater();
    stack_->setCurrentIndex(stack_->count() - 1);
    // Typing goes on where the screen under it starts.
    if (QWidget* now = stack_->currentWidget()) now->setFocus();
    emit popped();
    emit topChanged();
}

void Navigator::popTo(QWidget* screen) {
    const int at = stack_->indexOf(screen);
    // A widget not in the stack gives -1 and the home gives 0, so neither closes anything. With
    // home, A and B, popTo(A) finds 1 and pops until only the home is left.
    if (at <= 0) return;
    while (stack_->count() > at) pop();
}

void Navigator::popAll() {
    while (depth() > 0) pop();
}

void Navigator::keyPressEvent(QKeyEvent* e) {
    if (e->key() != Qt::Key_Escape || e->modifiers() != Qt::NoModifier || depth() == 0) {
        QWidget::keyPressEvent(e);
        return;
    }
    // The screen's own back button first, so that a screen that asks before leaving still asks.
    QWidget* screen = top();
    for (auto* back : screen->findChildren<QAbstractButton*>(QStringLiteral("back")))
        if (back->isVisibleTo(screen) && back->isEnabled()) {
            back->click();
            return;
        }
    pop();
}

void Navigator::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    // A sheet open over the screens keeps it.
    QWidget* target = stack_->currentWidget();
    // There is no break, so the last match in the child list wins, which is the uppermost sibling
    // in stacking order.
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w != stack_ && !w->isWindow() && w->isVisible() && w->focusPolicy() != Qt::NoFocus) target = w;
    if (!target) return;
    QWidget* last = target->focusWidget();
    if (last && last != this && last->isVisible() && last->isEnabled() && target->isAncestorOf(last))
        last->setFocus(e->reason());
    else
        target->setFocus(e->reason());
}

QWidget* Navigator::top() const {
    return stack_->currentWidget();
}

int Navigator::depth() const {
    // Home plus two pushed screens is three pages and a depth of 2. Before a home is set, each
    // page counts as pushed.
    return home_ ? stack_->count() - 1 : stack_->count();
}

}  // namespace zv
