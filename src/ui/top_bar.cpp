#include "ui/top_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

#include "ui/form_keys.h"
#include "ui/navigator.h"
#include "ui/theme.h"

namespace zv {

namespace {

QCoro::Task<> leave(QPointer<QWidget> screen) {
    const bool go = co_await mayLeave(screen);
    if (!go || !screen) co_return;
    if (auto* nav = Navigator::of(screen)) nav->popTo(screen);
}

}  // namespace

TopBar::TopBar(const QString& title, Back back, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("topBar"));
    setFixedHeight(56);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    auto* backButton = new QToolButton(this);
    backButton->setObjectName(QStringLiteral("back"));
    backButton->setIcon(makeIcon(Icon::Back, Qt::white, 22));
    backButton->setIconSize(QSize(22, 22));
    backButton->setFixedSize(40, 40);
    backButton->setVisible(back == Back::pops);
    connect(backButton, &QToolButton::clicked, this, &TopBar::backClicked);
    if (back == Back::pops && parent)
        connect(this, &TopBar::backClicked, parent, [screen = parent] { leave(screen); });
    row->addWidget(backButton);
    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("title"));
    title_->setAlignment(Qt::AlignCenter);
    title_->setFont(appFont(18, QFont::Bold));
    title_->setStyleSheet(QStringLiteral("color: white;"));
    row->addWidget(title_, 1);
    auto* actions = new QWidget(this);
    actions_ = new QHBoxLayout(actions);
    actions_->setContentsMargins(0, 0, 0, 0);
    actions->setMinimumWidth(40);
    row->addWidget(actions);
}

void TopBar::setTitle(const QString& title) {
    title_->setText(title);
}

QToolButton* TopBar::addAction(Icon icon, const QString& tooltip) {
    auto* b = new QToolButton(this);
    b->setIcon(makeIcon(icon, Qt::white, 22));
    b->setIconSize(QSize(22, 22));
    b->setFixedSize(40, 40);
    b->setToolTip(tooltip);
    actions_->addWidget(b);
    return b;
}

void TopBar::addTrailing(QWidget* view) {
    view->setParent(this);
    actions_->addWidget(view);
}

void TopBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), BrandContext::primary());
}

}  // namespace zv
