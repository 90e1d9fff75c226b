/*
 * Checks how a token is read, moved, replaced and removed across two in-memory stores, one for
 * secrets and one for plain preferences. Each test seeds the stores, runs the vault's coroutines
 * to their end with wait, then looks into both stores directly. A vault object remembers that its
 * secret store failed, so a test of a later run builds a second vault over the same stores.
 */
#include <gtest/gtest.h>

#include "data/tovrix/token_vault.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "support/wait.h"

using namespace zv;
using zv::test::wait;

namespace {

const QString kKey = SecureTokenVault::kSecretKey;
const QString kLegacy = SecureTokenVault::kLegacyKey;

class VaultTest : public ::testing::Test {
  protected:
    MemorySecureStorage secrets;
    MemoryPreferences prefs;
    // Declared after both stores because it is built from them; members are also destroyed in
    // reverse, so the stores outlive it.
    SecureTokenVault vault{secrets, prefs};
};

TEST_F(VaultTest, ReadsTheSecretStoreFirst) {
    secrets.secrets[kKey] = "tvx_secret";
    prefs.setString(kLegacy, "tvx_old");
    EXPECT_EQ(wait(vault.read()), "tvx_secret");
    EXPECT_EQ(prefs.getString(kLegacy), "tvx_old");  // untouched
    EXPECT_TRUE(vault.secureAvailable());
}

TEST_F(VaultTest, MovesALegacyTokenIntoTheSecretStore) {
    prefs.setString(kLegacy, "tvx_old");
    EXPECT_EQ(wait(vault.read()), "tvx_old");
    EXPECT_EQ(secrets.secrets[kKey], "tvx_old");
    EXPECT_FALSE(prefs.getString(kLegacy));
    EXPECT_EQ(wait(vault.read()), "tvx_old");
}

TEST_F(VaultTest, NothingStoredWritesNothing) {
    EXPECT_EQ(wait(vault.read()), std::nullopt);
    EXPECT_TRUE(secrets.secrets.empty());
    EXPECT_EQ(prefs.writeCount(), 0);
}

TEST_F(VaultTest, AFailingSecretStoreIsGivenUpForTheRun) {
    prefs.setString(kLegacy, "tvx_old");
    secrets.failReads = true;
    EXPECT_EQ(wait(vault.read()), "tvx_old");
    EXPECT_FALSE(vault.secureAvailable());
    secrets.failReads = false;  // even once it works again, this run does not touch it
    // Comparing this counter after the write shows that the store was not even tried, not merely
    // left empty.
    const int steps = secrets.steps;
    wait(vault.write("tvx_new"));
    EXPECT_EQ(secrets.steps, steps);
    EXPECT_TRUE(secrets.secrets.empty());
    wait(vault.remove());
    EXPECT_FALSE(prefs.getString(kLegacy));
}

TEST_F(VaultTest, ALegacyTokenStaysWhenItCannotBeMoved) {
    prefs.setString(kLegacy, "tvx_old");
    secrets.failWrites = true;
    EXPECT_EQ(wait(vault.read()), "tvx_old");
    EXPECT_EQ(prefs.getString(kLegacy), "tvx_old");
    EXPECT_FALSE(vault.secureAvailable());
}

TEST_F(VaultTest, ANewTokenDropsTheLegacyCopyEvenWithoutSecretStore) {
    // Otherwise a later run without a secret store would bring the old token back.
    prefs.setString(kLegacy, "tvx_old");
    secrets.failWrites = true;
    wait(vault.replace("tvx_new"));
    EXPECT_FALSE(prefs.getString(kLegacy));
    EXPECT_TRUE(secrets.secrets.empty());
    secrets.failWrites = false;
    // A new vault stands for the next run: the first has given up on the secret store and would
    // leave it alone.
    SecureTokenVault next(secrets, prefs);
    wait(next.replace("tvx_new"));
    EXPECT_EQ(secrets.secrets[kKey], "tvx_new");
}

}  // namespace
