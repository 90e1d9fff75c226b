#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "screens/app_context.h"

namespace zv {

// The five tabs of the home shell, in their order.
enum class HomeTab { Dashboard = 0, Sales = 1, Stock = 2, Customers = 3, More = 4 };
inline constexpr int kHomeTabCount = 5;

// Where each tab's screen and each screen the start-up can open by name come from. A screen
// that is not built yet gives null and its place shows an empty page.
//
// `selectTab` is the shell's tab switch (the dashboard's quick tiles use it).
QWidget* makeTabScreen(HomeTab tab, AppContext& ctx, std::function<void(int)> selectTab);
// The screen the demo start option pushes over the shell after its first frame, or null.
QWidget* makeDemoPushScreen(const QString& shot, AppContext& ctx);
// The customers' ordering screen (the sign-in screen's button and the demo option "customer").
QWidget* makeCustomerShopScreen(AppContext& ctx);
// Whether that screen exists yet: until it does, its button is hidden and the demo option
// "customer" opens the application as any other start would, rather than a blank page.
bool hasCustomerShopScreen();

// An empty page standing in for a screen that is not built yet; pushed, it can be closed.
QWidget* makePlaceholderScreen(bool pushed);

}  // namespace zv
