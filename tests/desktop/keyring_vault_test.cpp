// The token vault on the desktop's real Secret Service. Run by keyring.sh, one test per process,
// inside a private session bus with an unlocked keyring of its own and a profile folder in
// ZV_PROFILE; each step is a new run of the program, so whatever it finds was kept by the keyring.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "data/tovrix/token_vault.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "support/wait.h"

using namespace zv;

namespace {

const QString kSecretKey = QString::fromLatin1(SecureTokenVault::kSecretKey);
const QString kLegacyKey = QString::fromLatin1(SecureTokenVault::kLegacyKey);

QString env(const char* name) {
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty()) ADD_FAILURE() << name << " is not set: run this through tests/desktop/keyring.sh";
    return value;
}

// What the keyring holds under the token's key, read past the vault.
SecretResult keyringHolds() {
    QtSecureStorage secrets;
    return test::wait(secrets.read(kSecretKey));
}

}  // namespace

TEST(KeyringVault, LegacyTokenMovesIntoTheKeyring) {
    const QString folder = env("ZV_PROFILE");
    const QString token = env("ZV_OLD_TOKEN");
    {
        FilePreferences older(folder);
        ASSERT_TRUE(older.setString(kLegacyKey, token).result());
    }
    FilePreferences prefs(folder);
    QtSecureStorage secrets;
    SecureTokenVault vault(secrets, prefs);
    EXPECT_EQ(test::wait(vault.read()), token);
    EXPECT_TRUE(vault.secureAvailable());
    EXPECT_FALSE(prefs.getString(kLegacyKey).has_value());
    ASSERT_TRUE(prefs.flush());
    EXPECT_FALSE(QFile::exists(prefs.fileFor(kLegacyKey)));
    const SecretResult kept = keyringHolds();
    EXPECT_TRUE(kept.ok);
    EXPECT_EQ(kept.value, token);
}

TEST(KeyringVault, NextRunReadsTheMovedTokenAndReplacesIt) {
    const QString folder = env("ZV_PROFILE");
    FilePreferences prefs(folder);
    QtSecureStorage secrets;
    SecureTokenVault vault(secrets, prefs);
    EXPECT_EQ(test::wait(vault.read()), env("ZV_OLD_TOKEN"));
    EXPECT_TRUE(vault.secureAvailable());
    EXPECT_TRUE(prefs.keys().isEmpty()) << prefs.keys().join(", ").toStdString();

    const QString replacement = env("ZV_NEW_TOKEN");
    test::wait(vault.replace(replacement));
    EXPECT_TRUE(vault.secureAvailable());
    EXPECT_EQ(keyringHolds().value, replacement);
    EXPECT_TRUE(prefs.keys().isEmpty()) << prefs.keys().join(", ").toStdString();
}

TEST(KeyringVault, NextRunReadsTheReplacementAndRemovesIt) {
    const QString folder = env("ZV_PROFILE");
    FilePreferences prefs(folder);
    QtSecureStorage secrets;
    SecureTokenVault vault(secrets, prefs);
    EXPECT_EQ(test::wait(vault.read()), env("ZV_NEW_TOKEN"));

    test::wait(vault.remove());
    EXPECT_TRUE(vault.secureAvailable());
    EXPECT_EQ(test::wait(vault.read()), std::nullopt);
    const SecretResult kept = keyringHolds();
    EXPECT_TRUE(kept.ok);
    EXPECT_FALSE(kept.value.has_value());
    ASSERT_TRUE(prefs.flush());
    EXPECT_TRUE(prefs.keys().isEmpty()) << prefs.keys().join(", ").toStdString();
}
