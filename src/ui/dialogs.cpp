/*
 * Shows brief notices and modal questions over a window, and turns a dialog's answer into a value
 * that a coroutine awaits. KitDialog supplies the shared frame, its buttons and the handling of
 * Enter and Escape. The asking functions build one, hand it to runDialog, and afterwards read the
 * answer and delete the dialog. It may be destroyed while they wait, so they hold it through a
 * QPointer and test that before touching it or its fields.
 */
#include "ui/dialogs.h"

#include <QApplication>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/form_keys.h"
#include "ui/format.h"
#include "ui/navigator.h"
#include "ui/text_field.h"
#include "ui/theme.h"

namespace zv {

void toast(QWidget* context, const QString& message, bool error) {
    if (!context) return;
    QWidget* window = Navigator::overlayHost(context);
    // Old notices are deleted at once rather than later, so the new one is the host's only direct
    // child with this name.
    for (auto* old : window->findChildren<QLabel*>(QStringLiteral("toast"), Qt::FindDirectChildrenOnly))
        delete old;
    auto* label = new QLabel(message, window);
    label->setObjectName(QStringLiteral("toast"));
    // It only shows something: clicks go to whatever lies under it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setProperty("error", error);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("QLabel#toast { background: %1; color: white; border-radius: 12px;"
                                        " padding: 12px 18px; font-size: 14px; font-weight: 600; }")
                             .arg((error ? colors::error : colors::notice).name()));
    // The width is the host's less 32, held between 200 and 560: a host of 400 gives 368, one of
    // 1000 gives 560. It is fixed before adjustSize(), because the height of wrapped text depends
    // on it, and the position below needs both.
    const int width = std::min(560, window->width() - 32);
    label->setFixedWidth(std::max(200, width));
    label->adjustSize();
    label->move((window->width() - label->width()) / 2, window->height() - label->height() - 24);
    label->show();
    label->raise();
    // The label is the timer's context, so deleting it earlier cancels the call.
    QTimer::singleShot(kToastMillis, label, &QObject::deleteLater);
    // It speaks of the screen it is shown over: it goes when another screen takes the top.
    if (auto* nav = qobject_cast<Navigator*>(window))
        QObject::connect(nav, &Navigator::topChanged, label, &QObject::deleteLater);
}

KitDialog::KitDialog(QWidget* context, const QString& title) : QDialog(Navigator::overlayHost(context)) {
    setWindowTitle(title);
    setModal(true);
    setMinimumWidth(340);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 22, 24, 18);
    outer->setSpacing(16);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setFont(appFont(18, QFont::Bold));
    heading->setWordWrap(true);
    outer->addWidget(heading);
    body_ = new QVBoxLayout();
    body_->setSpacing(12);
    outer->addLayout(body_);
    actions_ = new QHBoxLayout();
    actions_->setSpacing(8);
    // The stretch goes in first, so buttons added later gather at the end edge.
    actions_->addStretch(1);
    outer->addLayout(actions_);
}

// Fits the width to the host and centres the dialog on it. With a host 360 wide, a 400 wide dialog
// shrinks to 344; the minimum width wins over a narrower host. The resize comes before the move
// because centring uses the final size. With no visible host, Qt's own placing stands.
void KitDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    const QWidget* host = parentWidget();
    if (!host || !host->isVisible()) return;
    const QRect area(host->mapToGlobal(QPoint(0, 0)), host->size());
    if (width() > area.width() - 16) resize(std::max(minimumWidth(), area.width() - 16), height());
    move(area.center() - rect().center());
}

// Only makes and places the button; what a click does is for the caller to connect. A null variant
// leaves the property unset.
QPushButton* KitDialog::addAction(const QString& text, const char* variant) {
    auto* b = new QPushButton(text, this);
    if (variant) b->setProperty("variant", QString::fromLatin1(variant));
    // No button is Qt's default: Enter goes to the main action alone (keyPressEvent), and never
    // to a button that merely has the focus.
    b->setAutoDefault(false);
    b->setDefault(false);
    actions_->addWidget(b);
    return b;
}

QPushButton* KitDialog::addNoAction(const QString& text) {
    auto* b = addAction(text, "text");
    b->setObjectName(QStringLiteral("no"));
    // Goes straight to reject(), so this button does not ask about typed text as Escape does.
    connect(b, &QPushButton::clicked, this, &QDialog::reject);
    return b;
}

QPushButton* KitDialog::addYesAction(const QString& text) {
    auto* b = addAction(text, nullptr);
    b->setObjectName(QStringLiteral("yes"));
    // accept() is virtual, so the click runs KitDialog::accept and its check.
    connect(b, &QPushButton::clicked, this, &QDialog::accept);
    main_ = b;
    return b;
}

void KitDialog::accept() {
    // A check that returns false keeps the dialog open; finished is not emitted, so runDialog goes
    // on waiting.
    if (acceptCheck_ && !acceptCheck_()) return;
    QDialog::accept();
}

void KitDialog::keyPressEvent(QKeyEvent* e) {
    // Fields hand Enter on to here unless they keep it (keepOwnEnter).
    if (isEnterKey(e)) {
        // Clicking the button, rather than calling accept(), runs whatever is connected to it.
        // Enter is consumed even when there is no usable main button, so QDialog does not act on
        // it.
        if (main_ && main_->isVisible() && main_->isEnabled()) main_->click();
        return;
    }
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // QDialog would reject at once on Escape, so the key is not passed on. The handler returns
        // while the question may still be open.
        rejectAsking();
        return;
    }
    QDialog::keyPressEvent(e);
}

QCoro::Task<> KitDialog::rejectAsking() {
    // The dialog can be deleted while the question is open, so it is tested again before reject().
    QPointer<KitDialog> self(this);
    const bool go = co_await mayLeave(this);
    if (self && go) reject();
}

namespace {
// Carries a dialog's answer out of it, once, even when the dialog is deleted instead.
class DialogWaiter final : public QObject {
    Q_OBJECT
  public:
    // Both closing and destruction lead here; the first one decides the result and later calls are
    // ignored.
    void finish(int result) {
        if (fired_) return;
        fired_ = true;
        emit done(result);
    }
  signals:
    void done(int result);

  private:
    bool fired_ = false;
};
}  // namespace

// Opens the dialog without a nested event loop and resumes when it closes. The dialog is not
// deleted here; that stays with the caller.
QCoro::Task<int> runDialog(QDialog* dialog) {
    // It has no parent, so it outlives the dialog and can still report its destruction.
    auto* waiter = new DialogWaiter();
    // Queued delivery lets the dialog's own closing code finish before the coroutine resumes,
    // since the caller may then delete the dialog.
    QObject::connect(dialog, &QDialog::finished, waiter, &DialogWaiter::finish, Qt::QueuedConnection);
    QObject::connect(
        dialog, &QObject::destroyed, waiter, [waiter] { waiter->finish(QDialog::Rejected); },
        Qt::QueuedConnection);
    // Taken before open(), which moves the focus. If the application has no focus widget, the one
    // the host's window remembers is used.
    QPointer<QWidget> before = QApplication::focusWidget();
    QPointer<QWidget> host = dialog->parentWidget();
    if (!before && host) before = host->window()->focusWidget();
    // Replaces the application-wide modality of setModal(true), so windows outside the dialog's
    // parent chain stay usable.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    const int result = co_await qCoro(waiter, &DialogWaiter::done);
    waiter->deleteLater();
    returnFocus(before, host);
    co_return result;
}

QCoro::Task<bool> confirm(QWidget* context, QString title, QString message) {
    auto* dlg = new KitDialog(context, title);
    dlg->setObjectName(QStringLiteral("confirm"));
    auto* text = new QLabel(message, dlg);
    text->setWordWrap(true);
    dlg->body()->addWidget(text);
    dlg->addNoAction(QStringLiteral("إلغاء"));
    dlg->addYesAction(QStringLiteral("تأكيد"));
    QPointer<QDialog> guard(dlg);
    const int r = co_await runDialog(dlg);
    if (guard) guard->deleteLater();
    // The result is a plain number, so it holds even if the dialog is gone; cancelling and
    // destruction both give false.
    co_return r == QDialog::Accepted;
}

QCoro::Task<std::optional<double>> askAmount(QWidget* context, QString title, std::optional<double> initial,
                                             QString label) {
    auto* dlg = new KitDialog(context, title);
    dlg->setObjectName(QStringLiteral("askAmount"));
    auto* field = new TextField(label, dlg);
    field->setObjectName(QStringLiteral("field"));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Grouping commas are taken out, so a quantity written as 1,250 is edited as 1250.
    if (initial) field->setText(qty(*initial).remove(u','));
    dlg->body()->addWidget(field);
    dlg->addNoAction(QStringLiteral("إلغاء"));
    dlg->addYesAction(QStringLiteral("حفظ"));
    // Called after the initial value is filled in, so leaving that value untouched does not count
    // as typing.
    askBeforeLeaving(dlg);
    field->setFocus();
    QPointer<QDialog> guard(dlg);
    const int r = co_await runDialog(dlg);
    std::optional<double> out;
    if (guard && r == QDialog::Accepted) out = parseNum(field->text());
    if (guard) guard->deleteLater();
    co_return out;
}

QCoro::Task<std::optional<QString>> askText(QWidget* context, QString title, QString label) {
    auto* dlg = new KitDialog(context, title);
    dlg->setObjectName(QStringLiteral("askText"));
    auto* field = new TextField(label, dlg);
    field->setObjectName(QStringLiteral("field"));
    dlg->body()->addWidget(field);
    dlg->addNoAction(QStringLiteral("إلغاء"));
    dlg->addYesAction(QStringLiteral("حفظ"));
    // Enter in the field does not close this one.
    keepOwnEnter(field);
    askBeforeLeaving(dlg);
    field->setFocus();
    QPointer<QDialog> guard(dlg);
    const int r = co_await runDialog(dlg);
    std::optional<QString> out;
    // Accepting an empty or blank field gives an empty string, which differs from the empty
    // optional of a cancelled dialog.
    if (guard && r == QDialog::Accepted) out = field->text().trimmed();
    if (guard) guard->deleteLater();
    co_return out;
}

}  // namespace zv

#include "dialogs.moc"
