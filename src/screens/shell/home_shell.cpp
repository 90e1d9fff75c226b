/*
 * Stacks the tab screens and keeps the stack, a side rail and a bottom bar on one index. Taps on
 * either bar, and the callback handed to the tab screens, go through selectTab, which stores the
 * index and passes it to the three. A store change that touches online orders refreshes the badge
 * on both bars, and a resize decides which bar shows. A demo start value can pick the first tab
 * and push a further screen once the shell is shown.
 */
#include "screens/shell/home_shell.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "data/app_store.h"
#include "screens/shell/tab_screens.h"
#include "ui/navigation_bar.h"
#include "ui/navigator.h"
#include "ui/theme.h"

namespace zv {

namespace {
// Both bars are built from this list, and a position in it is used as the page index, so its order
// must match HomeTab.
QList<NavDestination> destinations() {
    return {
        {QStringLiteral("الرئيسية"), Icon::Home}, {QStringLiteral("المبيعات"), Icon::Cart},
        {QStringLiteral("المخزون"), Icon::Box},   {QStringLiteral("العملاء"), Icon::People},
        {QStringLiteral("المزيد"), Icon::Grid},
    };
}

// The tab the demo start option opens the shell on.
int demoTab(const std::optional<QString>& shot) {
    // No value, or one that names no tab, opens the first tab; pushDemoScreen still gets the same
    // value.
    if (!shot) return 0;
    if (*shot == QLatin1String("sales")) return 1;
    if (*shot == QLatin1String("inventory")) return 2;
    if (*shot == QLatin1String("customers")) return 3;
    if (*shot == QLatin1String("more")) return 4;
    return 0;
}
}  // namespace

HomeShell::HomeShell(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("homeShell"));
    setProperty("page", true);
    setAttribute(Qt::WA_StyledBackground);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    outer->addLayout(row, 1);

    // The layout is right to left, so the first item (the rail) sits at the right edge.
    rail_ = new NavigationRail(destinations(), this);
    row->addWidget(rail_);
    divider_ = new QWidget(this);
    divider_->setFixedWidth(1);
    divider_->setAttribute(Qt::WA_StyledBackground);
    divider_->setStyleSheet(QStringLiteral("background: %1;").arg(colors::border.name()));
    row->addWidget(divider_);
    pages_ = new QStackedWidget(this);
    row->addWidget(pages_, 1);
    bottom_ = new BottomBar(destinations(), this);
    outer->addWidget(bottom_);

    const auto select = [this](int i) { selectTab(i); };
    // Each index gets a page, a placeholder if need be, so positions in pages_ and tabs_ stay
    // equal to the tab index.
    for (int i = 0; i < kHomeTabCount; ++i) {
        QWidget* screen = makeTabScreen(HomeTab(i), ctx_, select);
        if (!screen) {
            screen = makePlaceholderScreen(false);
            screen->setObjectName(QStringLiteral("tab_%1").arg(i));
        }
        pages_->addWidget(screen);
        tabs_.append(screen);
    }
    connect(rail_, &NavigationRail::selectedChanged, this, &HomeShell::selectTab);
    connect(bottom_, &BottomBar::selectedChanged, this, &HomeShell::selectTab);
    connect(&ctx_.store, &AppStore::changedWith, this, [this](const StoreChange& change) {
        if (change.touches<OnlineOrder>()) refreshBadge();
    });

    // Needs the bars, the stack and tabs_ filled, so it comes after the loop.
    selectTab(demoTab(ctx_.demoShot));
    refreshBadge();
    placeNavigation();
}

void HomeShell::selectTab(int index) {
    if (index < 0 || index >= kHomeTabCount) return;
    selected_ = index;
    pages_->setCurrentIndex(index);
    rail_->setSelected(index);
    bottom_->setSelected(index);
    // Typing goes where the tab starts it (the counter's search).
    if (isVisible()) tabs_[index]->setFocus();
}

void HomeShell::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    if (QWidget* tab = tabs_.value(selected_)) tab->setFocus(e->reason());
}

// Asks for the explicit hide, not isVisible(), so the answer also holds before the shell itself is
// on screen.
bool HomeShell::railShown() const {
    return !rail_->isHidden();
}

void HomeShell::refreshBadge() {
    // Only the count matters here; the tab screens follow the store themselves.
    const int count = ctx_.store.newOrdersCount();
    // badgeCount_ starts at -1, so the first call reaches the bars even when the count is 0.
    if (count == badgeCount_) return;
    badgeCount_ = count;
    rail_->setBadge(int(HomeTab::More), count);
    bottom_->setBadge(int(HomeTab::More), count);
}

void HomeShell::placeNavigation() {
    // At 800 the rail and its divider show; at 799 the bottom bar does.
    const bool wide = width() >= kRailMinWidth;
    rail_->setVisible(wide);
    divider_->setVisible(wide);
    bottom_->setVisible(!wide);
}

void HomeShell::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeNavigation();
}

void HomeShell::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (demoPushDone_ || !ctx_.demoShot) return;
    // Set before the timer fires, so hiding and showing the shell again queues no second push.
    demoPushDone_ = true;
    // After the first frame, and only while the shell is still what the user sees.
    QTimer::singleShot(0, this, &HomeShell::pushDemoScreen);
}

void HomeShell::pushDemoScreen() {
    if (!isVisible()) return;
    Navigator* nav = Navigator::of(this);
    if (!nav) return;
    if (QWidget* screen = makeDemoPushScreen(*ctx_.demoShot, ctx_)) nav->push(screen);
}

}  // namespace zv
