#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <memory>

#include "data/app_store.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "support/qt_print.h"
#include "support/refusal_text.h"
#include "support/wait.h"

namespace zv {

// A store over in-memory preferences and a fixed clock, with a cheap PIN hash, and every save checked
// for changed records that went unnoticed. Derive a suite from it:
//   class SalesTest : public StoreFixture {};
//   TEST_F(SalesTest, ...) { setUpShop(); store->... ; EXPECT_EQ(saved()["invoices"].size(), 1u); }
class StoreFixture : public ::testing::Test {
  protected:
    MemoryPreferences prefs;
    FakeClock clock{DateTime(2026, 3, 1, 10, 0, 0)};
    std::unique_ptr<AppStore> store;

    static StoreOptions testOptions();
    StoreFixture();

    std::unique_ptr<AppStore> makeStore();
    // Loads what the preferences hold: nothing gives a fresh shop that is not set up.
    void load(bool demo = false);
    // Puts the text (or the document) under the store's key and loads it into a new store.
    void loadText(const QString& text);
    void loadDocument(const Json& doc);
    // A fresh shop after first-run setup ("phones"), with its manager (PIN "1234") signed in.
    void setUpShop();

    // Waits for the last save; true when it was stored.
    bool settle();
    QString savedText();
    Json saved();  // the stored document, parsed
    // A second store over the same preferences, loaded, as after a restart.
    std::unique_ptr<AppStore> reopen();

    // The smallest readable document: one manager "c-admin" with the plain PIN "1234".
    static Json minimalDocument();
};

}  // namespace zv
