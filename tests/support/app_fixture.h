#pragma once

#include <QCoroTask>
#include <memory>

#include "data/app_store.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "platform/url_launcher.h"
#include "screens/app_context.h"

namespace zv::test {

// Lets pending layout and show events run, as the event loop would before the user acts.
void settle();

// A store on in-memory preferences and a fixed clock, loaded as a first start would (a fresh
// shop that is not set up), and the app-wide objects screens are built with.
class AppFixture {
  public:
    AppFixture();
    ~AppFixture();

    // Finishes setup with a manager "أحمد" (PIN "1234"), adds a cashier "سارة" (PIN "5678")
    // and signs everybody out: the state of every start after setup.
    void setUpShop();

    MemoryPreferences prefs;
    FakeClock clock;
    FakeUrlLauncher urls;
    std::unique_ptr<AppStore> store;
    std::unique_ptr<AppContext> ctx;
};

}  // namespace zv::test
