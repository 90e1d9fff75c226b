/*
 * Builds ready-styled cards and labels that several screens share, and draws a text as a QR code.
 * The builders return widgets owned by the parent handed in; eventCard puts the others together,
 * taking its frame from namedCard and its subtitle from makeNote. QrView keeps just the text and
 * works the code out again at each paint, so a new text needs nothing but a repaint.
 */
#include "screens/common/page_kit.h"

#include <QLabel>
#include <QLayoutItem>
#include <QPainter>
#include <QVBoxLayout>

#include "data/app_store.h"
#include "print/qr_matrix.h"
#include "ui/bidi.h"
#include "ui/card_list.h"
#include "ui/theme.h"

namespace zv::kit {

bool showsCosts(const AppStore& store) {
    return store.isAdmin() && store.settings.showCost;
}

QFrame* namedCard(QWidget* parent, QVBoxLayout** layout, const char* objectName) {
    QFrame* card = makeCard(parent, layout);
    card->setObjectName(QLatin1String(objectName));
    return card;
}

QLabel* makeErrorLabel(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(QStringLiteral("error"));
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(colors::red.name()));
    return l;
}

QLabel* makeNote(const QString& text, QWidget* parent, int pixelSize) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;").arg(colors::grey.name()).arg(pixelSize));
    return l;
}

QFrame* eventCard(QWidget* parent, const QString& title, const QString& subtitle) {
    QVBoxLayout* c = nullptr;
    QFrame* card = namedCard(parent, &c, "event");
    // Dates, IMEIs and amounts in the texts keep their written order.
    auto* t = new QLabel(rtlText(title), card);
    t->setObjectName(QStringLiteral("title"));
    t->setWordWrap(true);
    t->setFont(appFont(14, QFont::Bold));
    c->addWidget(t);
    auto* sub = makeNote(rtlText(subtitle), card);
    sub->setObjectName(QStringLiteral("subtitle"));
    c->addWidget(sub);
    return card;
}

void clearLayout(QVBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Taking an item out of the layout leaves its widget alive and visible under its parent,
        // so the widget is deleted here.
        if (QWidget* w = item->widget()) delete w;
        if (QLayout* l = item->layout()) delete l;
        delete item;
    }
}

QrView::QrView(const QString& text, int size, QWidget* parent) : QWidget(parent), text_(text), size_(size) {
    setFixedSize(size, size);
}

void QrView::setText(const QString& text) {
    // The same text again costs no repaint, and so no new code.
    if (text == text_) return;
    text_ = text;
    update();
}

void QrView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (text_.isEmpty()) return;
    const QrMatrix code = qrMatrix(text_);
    // A widget of 230 pixels with a code of 21 modules gives 230 / 23 = 10 pixels a module; module
    // (0, 0) is then drawn at (10, 10), inside the white margin.
    const double m = double(size_) / (code.size + 2);  // one module of quiet zone around it
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int r = 0; r < code.size; ++r)
        for (int c = 0; c < code.size; ++c)
            if (code.at(r, c)) p.drawRect(QRectF((c + 1) * m, (r + 1) * m, m, m));
}

}  // namespace zv::kit
