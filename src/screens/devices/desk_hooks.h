#pragma once

// Joins the device desk to the counter: the checkout's trade-in entry opens the trade-in sheet,
// and the invoice's plan button opens the plan. The joins hold while this object lives.

namespace zv {

struct AppContext;

class DeskHooks {
  public:
    explicit DeskHooks(AppContext& ctx);
    ~DeskHooks();
    DeskHooks(const DeskHooks&) = delete;
    DeskHooks& operator=(const DeskHooks&) = delete;
};

}  // namespace zv
