#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "screens/app_context.h"

class QStackedWidget;

namespace zv {

class NavigationRail;
class BottomBar;

// The signed-in user's home: five tabs, a side rail at 800 wide or more and a bottom bar
// below that, the number of new orders on the last tab. The tab screens are made once and
// kept, so each keeps its state while another tab is shown.
class HomeShell final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kRailMinWidth = 800;

    explicit HomeShell(AppContext& ctx, QWidget* parent = nullptr);

    void selectTab(int index);
    int selectedTab() const { return selected_; }
    QWidget* tabScreen(int index) const { return tabs_.value(index); }
    bool railShown() const;

  protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    // The shell hands its focus on to the tab shown.
    void focusInEvent(QFocusEvent* e) override;

  private:
    void refreshBadge();
    void placeNavigation();
    void pushDemoScreen();

    AppContext& ctx_;
    NavigationRail* rail_;
    QWidget* divider_;
    BottomBar* bottom_;
    QStackedWidget* pages_;
    QList<QWidget*> tabs_;
    int selected_ = 0;
    int badgeCount_ = -1;
    bool demoPushDone_ = false;
};

}  // namespace zv
