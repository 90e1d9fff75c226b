/*
 * Maps the shell's tabs, the "more" list, the dashboard's tiles and the demo option's names to
 * screens. Tabs and demo screens are built at once, while the list and the tiles get factories
 * that build when they are called with a context. Dashboard targets that the "more" list also
 * offers go through its factory, so both places open the same screen. A null screen means the
 * context or the store has nothing to show, and callers must be ready for it. Nothing is cached: a
 * repeated call builds a new widget.
 */
#include "screens/shell/tab_screens.h"

#include <QVBoxLayout>

#include "data/app_store.h"
#include "data/reps/rep_tracker.h"
#include "screens/counter/invoices_screen.h"
#include "screens/counter/pos_screen.h"
#include "screens/devices/devices_screen.h"
#include "screens/devices/installments_screen.h"
#include "screens/devices/repairs_screen.h"
#include "screens/devices/used_screen.h"
#include "screens/money/financial_position_screen.h"
#include "screens/money/reports_screen.h"
#include "screens/money/wallets_screen.h"
#include "screens/office/dashboard_screen.h"
#include "screens/office/safe_screen.h"
#include "screens/office/settings_screen.h"
#include "screens/online/customer_shop_screen.h"
#include "screens/online/online_orders_screen.h"
#include "screens/online/tovrix_screen.h"
#include "screens/parties/parties_screen.h"
#include "screens/reps/reps_map_screen.h"
#include "screens/reps/reps_screen.h"
#include "screens/shell/more_screen.h"
#include "screens/stock/product_movement_screen.h"
#include "screens/stock/products_screen.h"
#include "screens/stock/purchase_screen.h"
#include "screens/suppliers/suppliers_hub_screen.h"
#include "ui/navigator.h"
#include "ui/page_frame.h"

namespace zv {

// Each screen joins here once it exists: replace its `nullptr` with the screen.
QWidget* makeTabScreen(HomeTab tab, AppContext& ctx, std::function<void(int)> selectTab) {
    switch (tab) {
        case HomeTab::Dashboard:
            return new DashboardScreen(ctx, selectTab);
        case HomeTab::Sales:
            return new PosScreen(ctx);
        case HomeTab::Stock:
            return new ProductsScreen(ctx);
        case HomeTab::Customers:
            return new PartiesScreen(ctx, false);
        case HomeTab::More:
            return new MoreScreen(ctx);
    }
    // Reached only when a number outside 0 to 4 was cast to HomeTab. With no default label, a
    // compiler that checks switches can point at a tab added to the enum but not here.
    return nullptr;
}

namespace {
// The reps' list or their live map; nothing without the reps' demonstration.
QWidget* repsScreen(AppContext& ctx, bool map) {
    // An empty ctx.reps cannot be called, so it is tested first, and its result is tested next;
    // either one missing gives null. The screens below are handed *tracker, which needs a real
    // object.
    RepTracker* tracker = ctx.reps ? ctx.reps() : nullptr;
    if (!tracker) return nullptr;
    if (map) return new RepsMapScreen(ctx, *tracker);
    return new RepsScreen(ctx, *tracker);
}

QWidget* onlineOrdersScreen(AppContext& ctx) {
    // The screen is handed *ctx.tovrix, so a context without it stops here. The "more" list, the
    // dashboard and the demo option all come through this check.
    if (!ctx.tovrix) return nullptr;
    return new OnlineOrdersScreen(ctx, *ctx.tovrix);
}
}  // namespace

// Names match exactly and by case, so "Map" or an unknown name ends in the final null. Names that
// show a record take it from the store as it stands at the call, so the store must be filled
// beforehand.
QWidget* makeDemoPushScreen(const QString& shot, AppContext& ctx) {
    if (shot == QLatin1String("map")) return repsScreen(ctx, true);
    if (shot == QLatin1String("reps")) return repsScreen(ctx, false);
    if (shot == QLatin1String("orders")) return onlineOrdersScreen(ctx);
    if (shot == QLatin1String("reports")) return new ReportsScreen(ctx);
    if (shot == QLatin1String("invoice")) {
        // The list is newest first; a return is a sale invoice too.
        for (const auto& inv : ctx.store.invoices)
            if (inv->type == u"sale") return new InvoiceDetailScreen(ctx, inv);
        // No invoice of type "sale" was found, so there is no detail to open.
        return nullptr;
    }
    if (shot == QLatin1String("movement")) {
        // front() on an empty list is undefined behaviour, so this test has to come first; the
        // customers below get the same one.
        if (ctx.store.products.empty()) return nullptr;
        return new ProductMovementScreen(ctx, ctx.store.products.front());
    }
    if (shot == QLatin1String("suppliers")) return new SuppliersHubScreen(ctx);
    if (shot == QLatin1String("party")) {
        if (ctx.store.customers.empty()) return nullptr;
        return new PartyDetailScreen(ctx, ctx.store.customers.front());
    }
    return nullptr;
}

// Each module screen joins the "more" list here once it exists.
MoreScreenFactory moreScreenFactory(MoreTarget target) {
    // The lambdas capture nothing and receive the context when called. Getting a factory does not
    // promise a screen: the one for OnlineOrders yields null when the context has no tovrix.
    switch (target) {
        case MoreTarget::Invoices:
            return [](AppContext& ctx) -> QWidget* { return new InvoicesScreen(ctx); };
        case MoreTarget::Purchase:
            return [](AppContext& ctx) -> QWidget* { return new PurchaseScreen(ctx); };
        case MoreTarget::Devices:
            return [](AppContext& ctx) -> QWidget* { return new DevicesScreen(ctx); };
        case MoreTarget::Safe:
            return [](AppContext& ctx) -> QWidget* { return new SafeScreen(ctx); };
        case MoreTarget::Settings:
            return [](AppContext& ctx) -> QWidget* { return new SettingsScreen(ctx); };
        case MoreTarget::Repairs:
            return [](AppContext& ctx) -> QWidget* { return new RepairsScreen(ctx); };
        case MoreTarget::Installments:
            return [](AppContext& ctx) -> QWidget* { return new InstallmentsScreen(ctx); };
        case MoreTarget::UsedBuys:
            return [](AppContext& ctx) -> QWidget* { return new UsedBuysScreen(ctx); };
        case MoreTarget::Wallets:
            return [](AppContext& ctx) -> QWidget* { return new WalletsScreen(ctx); };
        case MoreTarget::Reports:
            return [](AppContext& ctx) -> QWidget* { return new ReportsScreen(ctx); };
        case MoreTarget::OnlineOrders:
            return [](AppContext& ctx) { return onlineOrdersScreen(ctx); };
        case MoreTarget::Suppliers:
            return [](AppContext& ctx) -> QWidget* { return new SuppliersHubScreen(ctx); };
        case MoreTarget::OnlineStore:
            return [](AppContext& ctx) { return makeTovrixScreen(ctx); };
    }
    // A value outside the enum gives an empty factory, not one that returns null, so test the
    // factory before calling it.
    return {};
}

// Each screen the dashboard's tiles push joins here once it exists.
ScreenFactory dashboardScreenFactory(DashTarget target) {
    switch (target) {
        case DashTarget::Safe:
            return moreScreenFactory(MoreTarget::Safe);
        case DashTarget::Invoices:
            return moreScreenFactory(MoreTarget::Invoices);
        case DashTarget::Purchase:
            return moreScreenFactory(MoreTarget::Purchase);
        case DashTarget::Suppliers:
            return moreScreenFactory(MoreTarget::Suppliers);
        case DashTarget::OnlineOrders:
            return moreScreenFactory(MoreTarget::OnlineOrders);
        case DashTarget::Reports:
            return moreScreenFactory(MoreTarget::Reports);
        case DashTarget::Settings:
            return moreScreenFactory(MoreTarget::Settings);
        case DashTarget::Reps:
            // The tracker is looked up when the factory is called, not when it is made, so one
            // that appears in between is still found.
            return [](AppContext& ctx) { return repsScreen(ctx, false); };
        case DashTarget::RepsMap:
            return [](AppContext& ctx) { return repsScreen(ctx, true); };
        case DashTarget::FinancialPosition:
            return [](AppContext& ctx) -> QWidget* { return new FinancialPositionScreen(ctx); };
        case DashTarget::ProductMovement:
            // No product yet: the screen lets the user pick one.
            return [](AppContext& ctx) -> QWidget* { return new ProductMovementScreen(ctx, nullptr); };
        case DashTarget::CustomerShop:
            return [](AppContext& ctx) { return makeCustomerShopScreen(ctx); };
    }
    return {};
}

QWidget* makeCustomerShopScreen(AppContext& ctx) {
    return new CustomerShopScreen(ctx);
}

// Fixed at true because makeCustomerShopScreen builds a real screen; the two have to stay in step.
bool hasCustomerShopScreen() {
    return true;
}

QWidget* makePlaceholderScreen(bool pushed) {
    auto* page = new QWidget();
    // The pushed form gets a page frame, with the stretch filling the height that no body takes.
    // The other form is a bare widget, so its name and "page" property are set by hand.
    if (pushed) {
        makePageFrame(page, "emptyPage", QString(), {.body = PageBody::none}).screen->addStretch(1);
        return page;
    }
    page->setObjectName(QStringLiteral("emptyPage"));
    page->setProperty("page", true);
    page->setAttribute(Qt::WA_StyledBackground);
    return page;
}

}  // namespace zv
