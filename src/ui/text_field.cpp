#include "ui/text_field.h"

#include <QEvent>
#include <QPainter>

#include "ui/theme.h"

namespace zv {

TextField::TextField(QString label, QWidget* parent) : QLineEdit(parent), label_(std::move(label)) {
    setProperty("floating", true);
    setMinimumHeight(56);
    updateMargins();
}

void TextField::setLabel(const QString& label) {
    label_ = label;
    update();
}

void TextField::setLeadingIcon(Icon icon) {
    icon_ = icon;
    updateMargins();
    update();
}

void TextField::setSecret(bool secret) {
    setEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
    // The bullet, whatever the platform style would choose.
    setStyleSheet(secret ? QStringLiteral("lineedit-password-character: 8226;") : QString());
}

void TextField::setPinEntry() {
    setSecret(true);
    setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhHiddenText | Qt::ImhNoPredictiveText);
}

// The label and the icon follow the form around the field: a field typed left to right (an
// IMEI, a number) in an Arabic form keeps them at the form's start edge, where the other
// fields have theirs.
Qt::LayoutDirection TextField::formDirection() const {
    const QWidget* form = parentWidget();
    return form ? form->layoutDirection() : layoutDirection();
}

void TextField::updateMargins() {
    const int iconRoom = icon_ ? 30 : 0;
    if (formDirection() == Qt::RightToLeft)
        setTextMargins(0, 0, iconRoom, 0);
    else
        setTextMargins(iconRoom, 0, 0, 0);
}

void TextField::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LayoutDirectionChange || e->type() == QEvent::ParentChange) updateMargins();
    QLineEdit::changeEvent(e);
}

void TextField::showEvent(QShowEvent* e) {
    updateMargins();  // the form's direction may have changed without the field hearing of it
    QLineEdit::showEvent(e);
}

void TextField::paintEvent(QPaintEvent* e) {
    QLineEdit::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setLayoutDirection(formDirection());
    const bool rtl = formDirection() == Qt::RightToLeft;
    const int pad = 14;
    int start = pad;
    if (icon_) {
        const QColor c = hasFocus() ? BrandContext::primary() : colors::grey;
        const QPixmap pm = iconPixmap(*icon_, c, 20, false, devicePixelRatioF());
        const int x = rtl ? width() - pad - 20 : pad;
        p.drawPixmap(x, (height() - 20) / 2, pm);
        start += 30;
    }
    if (label_.isEmpty()) return;
    // A hint sits where the label would: the label makes room for it.
    const bool floated = hasFocus() || !text().isEmpty() || !placeholderText().isEmpty();
    QFont f = appFont(floated ? 11 : 14, floated ? QFont::DemiBold : QFont::Normal);
    p.setFont(f);
    p.setPen(floated && hasFocus() ? BrandContext::primary() : colors::grey);
    const int w = width() - start - pad;
    QRect r = floated ? QRect(0, 4, w, 16) : QRect(0, 0, w, height());
    r.moveLeft(rtl ? pad : start);
    // Leading is mirrored by the painter in a right-to-left widget: the start edge either way.
    const Qt::Alignment align = Qt::AlignLeading | Qt::AlignVCenter;
    p.drawText(r, int(align), QFontMetrics(f).elidedText(label_, Qt::ElideRight, w));
}

}  // namespace zv
