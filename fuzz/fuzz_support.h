#pragma once

// What the fuzz targets share: one store over in-memory preferences, and the check that stops the
// run with a message when a property does not hold.

#include <QByteArray>
#include <memory>
#include <string>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "platform/clock.h"
#include "platform/preferences.h"

namespace zv::fuzz {

struct Shop {
    MemoryPreferences prefs;
    FakeClock clock;
    AppStore store;
    Shop();
};

// The one shop of the run, made at the first call (with a Qt application for the event loop).
Shop& shop();

// The document as the store writes it.
std::string written(const AppStore& store);

// Reads stored text the way loading does (the text reader, then the settlements); false where
// loading would keep the text aside.
bool loadInto(AppStore& store, const QByteArray& text);

// Stops the run, so that libFuzzer keeps the input that broke the property.
[[noreturn]] void broken(const char* property, const std::string& detail = {});

}  // namespace zv::fuzz
