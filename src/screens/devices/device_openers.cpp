/*
 * Fills the context's two opener callbacks on construction, one showing the trade-in sheet and one
 * pushing a plan's screen, and empties them on destruction.
 */
#include "screens/devices/device_openers.h"

#include "screens/app_context.h"
#include "screens/devices/plan_detail_screen.h"
#include "screens/devices/used_buy_form.h"
#include "ui/navigator.h"

namespace zv {

DeviceOpeners::DeviceOpeners(AppContext& ctx) : ctx_(ctx) {
    AppStore& store = ctx.store;
    // Captures the store by reference, so the store must outlive the callback.
    ctx.openTradeIn = [&store](QWidget* context, QString name, QString phone) {
        return showTradeInSheet(context, store, std::move(name), std::move(phone));
    };
    ctx.openPlan = [&ctx](QWidget* context, std::shared_ptr<const InstallmentPlan> plan) {
        if (auto* nav = Navigator::of(context)) nav->push(new PlanDetailScreen(ctx, std::move(plan)));
    };
}

// Clears whatever openers are set by then, so two of these objects should not overlap on one
// context.
DeviceOpeners::~DeviceOpeners() {
    ctx_.openTradeIn = {};
    ctx_.openPlan = {};
}

}  // namespace zv
