/*
 * Implements how forms treat leaving, Enter and focus. askBeforeLeaving hangs a snapshot of the
 * field texts on the screen as a child object; mayLeave finds it there, compares it with the
 * current texts and asks through confirm when something differs. Enter is held back by an event
 * filter owned by the field, and focus is returned through a chain of fallbacks.
 */
#include "ui/form_keys.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <vector>

#include "ui/dialogs.h"
#include "ui/navigator.h"

namespace zv {

namespace {

// What a form held when it was filled, to tell whether anything was typed since.
class LeaveGuard final : public QObject {
  public:
    LeaveGuard(QWidget* screen, std::function<bool()> unsaved)
        : QObject(screen), unsaved_(std::move(unsaved)) {
        // The class has no Q_OBJECT, so findChild tells the guard from other children by this
        // name; keep it unique among the screen's direct children.
        setObjectName(QStringLiteral("leaveGuard"));
        for (auto* e : screen->findChildren<QLineEdit*>()) lines_.push_back({e, e->text()});
        for (auto* e : screen->findChildren<QPlainTextEdit*>()) plain_.push_back({e, e->toPlainText()});
    }
    bool typed() const {
        if (unsaved_ && unsaved_()) return true;
        for (const auto& [e, was] : lines_)
            if (e && e->text() != was) return true;
        for (const auto& [e, was] : plain_)
            if (e && e->toPlainText() != was) return true;
        return false;
    }

  private:
    std::function<bool()> unsaved_;
    // A field deleted after the snapshot turns its QPointer null, and typed skips it.
    std::vector<std::pair<QPointer<QLineEdit>, QString>> lines_;
    std::vector<std::pair<QPointer<QPlainTextEdit>, QString>> plain_;
};

}  // namespace

QCoro::Task<bool> mayLeave(QWidget* form) {
    QPointer<QWidget> self(form);
    const auto* guard =
        form->findChild<LeaveGuard*>(QStringLiteral("leaveGuard"), Qt::FindDirectChildrenOnly);
    if (!guard || !guard->typed()) co_return true;
    const QString title = QStringLiteral("تخرج من غير ما تحفظ؟");
    const QString message = QStringLiteral("اللي كتبته في الصفحة دي هيضيع.");
    const bool yes = co_await confirm(form, title, message);
    // The form can be destroyed while the question is open; the answer then counts as no.
    if (!self) co_return false;
    co_return yes;
}

namespace {
// Lets the field take Enter as usual and then stops the key there, so that it never reaches the
// dialog or sheet around it.
class OwnEnter final : public QObject {
  public:
    explicit OwnEnter(QWidget* field) : QObject(field) { field->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || !isEnterKey(static_cast<QKeyEvent*>(e))) return false;
        // Calls the field directly, past the event filters. Qt stops passing a key to the parents
        // when it was both handled and accepted, hence accept and the true below.
        o->event(e);
        e->accept();
        return true;
    }
};
}  // namespace

void keepOwnEnter(QWidget* field) {
    new OwnEnter(field);
}

bool isEnterKey(const QKeyEvent* e) {
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
           (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

void askBeforeLeaving(QWidget* screen, std::function<bool()> unsaved) {
    // A second call replaces the snapshot, so the texts of that moment become the new baseline.
    delete screen->findChild<LeaveGuard*>(QStringLiteral("leaveGuard"), Qt::FindDirectChildrenOnly);
    new LeaveGuard(screen, std::move(unsaved));
}

void returnFocus(QWidget* before, QWidget* host) {
    // before is dereferenced here, so it must be null or still alive; a hidden widget is passed
    // over.
    QWidget* target = before && before->isVisible() ? before : nullptr;
    if (!target && host) {
        if (Navigator* nav = Navigator::of(host)) target = nav->top();
        if (!target) target = host->window();
    }
    if (!target) return;
    // Focus set in an inactive window takes effect once that window is active, so it is activated
    // first.
    if (QWidget* w = target->window(); w->isVisible() && !w->isActiveWindow()) w->activateWindow();
    target->setFocus(Qt::OtherFocusReason);
}

}  // namespace zv
