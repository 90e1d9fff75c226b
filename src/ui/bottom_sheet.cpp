#include "ui/bottom_sheet.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoroSignal>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/form_keys.h"
#include "ui/navigator.h"
#include "ui/theme.h"

namespace zv {

namespace {
// The panel's rounded top: the handle stands in it, the page begins below it.
constexpr int kSheetRadius = 24;
constexpr int kHandleTop = 12;
constexpr int kHandleHeight = 4;
constexpr int kSheetSpacing = 10;

// The page of a sheet: its content, inside the scroll area below the panel's rounded top.
QScrollArea* sheetScroll(const QWidget* panel) {
    return panel->findChild<QScrollArea*>(QStringLiteral("sheetScroll"), Qt::FindDirectChildrenOnly);
}

// A sheet that scrolls a part of its content itself (a list, a scrolled column with its buttons
// kept below it) lets that part give way instead.
bool scrollsItself(QWidget* page) {
    for (auto* area : page->findChildren<QAbstractScrollArea*>())
        if (area->window() == page->window() &&
            (qobject_cast<QScrollArea*>(area) || qobject_cast<QAbstractItemView*>(area)))
            return true;
    return false;
}
}  // namespace

BottomSheet::BottomSheet(QWidget* context, const QString& title) : QWidget(Navigator::overlayHost(context)) {
    setObjectName(QStringLiteral("bottomSheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("sheetPanel"));
    panel_->setAttribute(Qt::WA_StyledBackground);
    panel_->setStyleSheet(
        QStringLiteral("QWidget#sheetPanel { background: white; border-top-left-radius: %1px;"
                       " border-top-right-radius: %1px; }")
            .arg(kSheetRadius));
    // The page keeps its full height and scrolls when the window is too short for it: a layout
    // squeezed below its height shrinks its rows and pushes wrapped content out of reach.
    // The handle sits in the panel's rounded top, above the page: from the page down the panel is a
    // plain white rectangle that paints itself whole, so a change inside the sheet repaints only the
    // sheet and not the screen beneath its shade.
    auto* frame = new QVBoxLayout(panel_);
    frame->setContentsMargins(0, kHandleTop, 0, 0);
    frame->setSpacing(0);
    auto* handle = new QWidget(panel_);
    handle->setFixedSize(36, kHandleHeight);
    handle->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 2px;").arg(colors::lightGrey.name()));
    frame->addWidget(handle, 0, Qt::AlignHCenter);
    frame->addSpacing(kSheetRadius - kHandleTop - kHandleHeight);
    auto* scroll = new QScrollArea(panel_);
    scroll->setObjectName(QStringLiteral("sheetScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget(scroll);
    page->setObjectName(QStringLiteral("sheetPage"));
    page->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    frame->addWidget(scroll);
    content_ = new QVBoxLayout(page);
    // The first row stands where it stood under the handle, one spacing below it.
    content_->setContentsMargins(20, kHandleTop + kHandleHeight + kSheetSpacing - kSheetRadius, 20, 20);
    content_->setSpacing(kSheetSpacing);
    scroll->setWidget(page);
    // The event filter paints the page white and keeps it marked opaque: applying a style takes
    // the mark away.
    page->ensurePolished();
    page->setAttribute(Qt::WA_OpaquePaintEvent);
    if (!title.isEmpty()) {
        auto* t = new QLabel(title, panel_);
        t->setObjectName(QStringLiteral("sheetTitle"));
        t->setFont(appFont(17, QFont::Bold));
        content_->addWidget(t);
    }
    if (parentWidget()) parentWidget()->installEventFilter(this);
    page->installEventFilter(this);
    hide();
}

void BottomSheet::place() {
    if (!parentWidget()) return;
    setGeometry(parentWidget()->rect());
    const int w = std::min(width(), 640);
    QScrollArea* scroll = sheetScroll(panel_);
    QWidget* page = scroll->widget();
    const bool own = scrollsItself(page);
    scroll->setVerticalScrollBarPolicy(own ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    page->setSizePolicy(QSizePolicy::Preferred, own ? QSizePolicy::Preferred : QSizePolicy::Minimum);
    // The page's height at the panel's width: wrapped rows take more of it on a narrow panel.
    const int need = !own && page->hasHeightForWidth() ? page->heightForWidth(w) : page->sizeHint().height();
    const int h = std::min(kSheetRadius + need, int(height() * 0.9));
    panel_->setGeometry((width() - w) / 2, height() - h, w, h);
}

void BottomSheet::open() {
    focusBefore_ = QApplication::focusWidget();
    if (!focusBefore_ && parentWidget()) focusBefore_ = parentWidget()->window()->focusWidget();
    place();
    show();
    raise();
    setFocus();
}

void BottomSheet::finish(int result) {
    if (done_) return;
    done_ = true;
    emit finished(result);
    close();
    returnFocus(returnTo_ ? returnTo_ : focusBefore_, parentWidget());
}

QCoro::Task<> BottomSheet::dismissAsking() {
    QPointer<BottomSheet> self(this);
    const bool go = co_await mayLeave(this);
    if (self && go) dismiss();
}

QCoro::Task<int> BottomSheet::run() {
    QPointer<BottomSheet> self(this);
    open();
    const int r = co_await qCoro(this, &BottomSheet::finished);
    co_return r;
}

bool BottomSheet::eventFilter(QObject* o, QEvent* e) {
    if (o == parentWidget() && e->type() == QEvent::Resize) place();
    // Content that grows or shrinks while the sheet is open keeps the panel fitted to it.
    if (o == content_->parentWidget() && e->type() == QEvent::LayoutRequest && isVisible()) place();
    if (o == content_->parentWidget()) {
        auto* page = content_->parentWidget();
        if (e->type() == QEvent::Polish || e->type() == QEvent::StyleChange)
            page->setAttribute(Qt::WA_OpaquePaintEvent);
        if (e->type() == QEvent::Paint)
            QPainter(page).fillRect(static_cast<QPaintEvent*>(e)->rect(), Qt::white);
    }

    return QWidget::eventFilter(o, e);
}

void BottomSheet::mousePressEvent(QMouseEvent* e) {
    if (!panel_->geometry().contains(e->position().toPoint())) dismissAsking();
}

void BottomSheet::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        dismissAsking();
        return;
    }
    // A field that does not take Enter itself hands it on to here.
    if (isEnterKey(e) && main_) {
        if (main_->isVisible() && main_->isEnabled()) main_->click();
        return;
    }
    QWidget::keyPressEvent(e);
}

void BottomSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 82));
}

}  // namespace zv
