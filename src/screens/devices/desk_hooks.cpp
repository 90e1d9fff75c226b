/*
 * Hands out two callbacks for as long as one DeskHooks object exists, one that shows the trade-in
 * sheet and one that pushes a plan's screen, and puts empty callbacks in their place on
 * destruction.
 */
#include "screens/devices/desk_hooks.h"

#include "screens/counter/checkout_sheet.h"
#include "screens/counter/invoices_screen.h"
#include "screens/devices/plan_detail_screen.h"
#include "screens/devices/used_buy_form.h"
#include "ui/navigator.h"

namespace zv {

DeskHooks::DeskHooks(AppContext& ctx) {
    AppStore& store = ctx.store;
    // The lambda keeps a plain reference into the context, so the context has to outlive this
    // object.
    setTradeInOpener([&store](QWidget* context, QString name, QString phone) {
        return showTradeInSheet(context, store, std::move(name), std::move(phone));
    });
    setPlanDetailAction([&ctx](QWidget* context, std::shared_ptr<InstallmentPlan> plan) {
        if (auto* nav = Navigator::of(context)) nav->push(new PlanDetailScreen(ctx, std::move(plan)));
    });
}

DeskHooks::~DeskHooks() {
    setTradeInOpener({});
    setPlanDetailAction({});
}

}  // namespace zv
