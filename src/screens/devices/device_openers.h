#pragma once

// Lets screens below the devices' own open them: the checkout's trade-in entry opens the trade-in
// sheet, and the invoice's plan button opens the plan. The context's openers are set while this
// object lives, and cleared when it goes.

namespace zv {

struct AppContext;

class DeviceOpeners {
  public:
    explicit DeviceOpeners(AppContext& ctx);
    ~DeviceOpeners();
    DeviceOpeners(const DeviceOpeners&) = delete;
    DeviceOpeners& operator=(const DeviceOpeners&) = delete;

  private:
    AppContext& ctx_;
};

}  // namespace zv
