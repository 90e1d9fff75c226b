/*
 * Covers the settings screen: shop details, feature switches, backup and restore, and the list of
 * cashiers. Details are written when their button is pressed, while a switch is committed by the
 * click itself. Backup, restore and cashier removal are tasks; where one asks a question, the test
 * starts it, answers the dialog and only then waits for its end. Results are checked against the
 * live store, the stored document or the fake file dialogs, and the whole store is compared as one
 * JSON text where nothing may change.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoroFuture>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "screens/office/printer_settings_screen.h"
#include "screens/office/settings_screen.h"
#include "support/desk_fixture.h"
#include "support/qt_print.h"
#include "support/wait.h"
#include "ui/choices.h"

namespace zv {
namespace {

// Turns a future into a task, so that test::wait can be used on the store's saves as it is on the
// screen's own tasks. The future is taken by value, which keeps it alive in the coroutine while
// that is suspended.
QCoro::Task<bool> saved(QFuture<bool> f) {
    co_return co_await f;
}

class SettingsScreenTest : public ::testing::Test {
  protected:
    SettingsScreen* open() {
        auto* s = new SettingsScreen(f.ctx);
        f.nav->push(s);
        test::settle();
        return s;
    }
    QString text(QWidget* w, const char* name) { return w->findChild<QLabel*>(name)->text(); }
    // Answers the dialog open now and lets the awaiting task go on.
    void answer(const char* dialog, const char* button) {
        auto* dlg = f.openDialog<QDialog>(dialog);
        ASSERT_TRUE(dlg) << dialog;
        dlg->findChild<QPushButton*>(button)->click();
        test::settle();
    }
    QStringList userNames(SettingsScreen* s) {
        QStringList out;
        for (const auto& c : inside(f.store).cashiers) {
            auto* card = s->findChild<QWidget*>(QStringLiteral("user_") + c->id);
            out << (card ? card->findChild<QLabel*>("name")->text() : QStringLiteral("<none>"));
        }
        return out;
    }
    // The delete button is expected on each card and is hidden when not allowed, so visibility is
    // tested and not existence.
    bool deletable(SettingsScreen* s, const Cashier& c) {
        return s->findChild<QWidget*>(QStringLiteral("user_") + c.id)
            ->findChild<QPushButton*>("delete")
            ->isVisibleTo(s);
    }
    // The whole store as one text, so that a single comparison catches a change anywhere in the
    // document.
    std::string document() { return inside(f.store)._toJson().dump(); }
    test::DeskFixture f;
};

TEST_F(SettingsScreenTest, DetailsAreSavedTrimmedAndAnEmptyNameIsTheAppName) {
    SettingsScreen* s = open();
    EXPECT_EQ(s->findChild<QLineEdit*>("storeName")->text(), QStringLiteral("موبايلات النور"));
    s->findChild<QLineEdit*>("storeName")->setText(QStringLiteral("   "));
    s->findChild<QLineEdit*>("phone")->setText(QStringLiteral(" 0100 "));
    s->findChild<QLineEdit*>("footer")->setText(QString());
    QTest::mouseClick(s->findChild<QPushButton*>("saveDetails"), Qt::LeftButton);
    // A name of blanks falls back to the app's name, while an empty footer stays empty. The field
    // itself keeps the blanks that were typed, as the check below shows.
    EXPECT_EQ(inside(f.store).settings.storeName, QStringLiteral("زرفيلا"));
    EXPECT_EQ(inside(f.store).settings.phone, QStringLiteral("0100"));
    EXPECT_EQ(inside(f.store).settings.footer, QString());
    EXPECT_EQ(s->findChild<QLineEdit*>("storeName")->text(), QStringLiteral("   "));
    EXPECT_EQ(f.toastText(), QStringLiteral("تم حفظ الإعدادات"));
    // A change made elsewhere does not refill the fields.
    inside(f.store).settings.address = QStringLiteral("شارع النيل");
    inside(f.store).commit();
    EXPECT_EQ(s->findChild<QLineEdit*>("address")->text(), QString());
}

TEST_F(SettingsScreenTest, SwitchesAreCommittedAtOnce) {
    SettingsScreen* s = open();
    const struct {
        const char* name;
        // A pointer to member lets one loop read a different flag on each round. The name beside
        // it serves both as the toggle's object name and as the key in the stored JSON.
        bool AppSettings::*field;
    } switches[] = {{"modDevices", &AppSettings::modDevices},
                    {"modRepairs", &AppSettings::modRepairs},
                    {"modInstallments", &AppSettings::modInstallments},
                    {"modWallets", &AppSettings::modWallets},
                    {"showCost", &AppSettings::showCost},
                    {"allowBelowCost", &AppSettings::allowBelowCost}};
    for (const auto& sw : switches) {
        auto* toggle = s->findChild<ToggleSwitch*>(sw.name);
        const bool before = inside(f.store).settings.*sw.field;
        EXPECT_EQ(toggle->isChecked(), before) << sw.name;
        toggle->click();
        EXPECT_EQ(inside(f.store).settings.*sw.field, !before) << sw.name;
        // The click changes the settings in memory at once, but the document is written
        // asynchronously. Reading the preferences before the last save has finished could find the
        // old value.
        test::wait(saved(f.store.lastSave()));
        const Json doc = Json::parse(f.fx.prefs.getString(AppStore::kDocumentKey)->toStdString());
        EXPECT_EQ(doc["settings"][sw.name], !before) << sw.name;
    }
}

TEST_F(SettingsScreenTest, BackupIsStampedOnlyOnceTheFileIsWritten) {
    f.fx.clock.set(DateTime(2026, 5, 7, 23, 30));
    SettingsScreen* s = open();
    EXPECT_EQ(text(s, "backupStatus"),
              QStringLiteral("لم تحفظ نسخة احتياطية بعد. بياناتك على هذا الجهاز فقط."));

    // Cancelling the dialog and failing to write come before any success, so the checks below show
    // that neither of them leaves a backup stamp.
    f.files.cancel = true;
    test::wait(s->saveBackup());
    f.files.cancel = false;
    f.files.failSave = true;
    test::wait(s->saveBackup());
    EXPECT_EQ(f.toastText(), QStringLiteral("تعذّر حفظ الملف"));
    EXPECT_EQ(inside(f.store).settings.lastBackup, QString());
    EXPECT_EQ(text(s, "backupStatus"),
              QStringLiteral("لم تحفظ نسخة احتياطية بعد. بياناتك على هذا الجهاز فقط."));

    f.files.failSave = false;
    test::wait(s->saveBackup());
    // The second backup is made 15 minutes later on the same day. Both files get the same name,
    // which holds the date alone, while the stamp must move on to 23:45.
    f.fx.clock.set(DateTime(2026, 5, 7, 23, 45));
    test::wait(s->saveBackup());
    ASSERT_EQ(f.files.saved.size(), 2u);
    for (const auto& saved : f.files.saved) {
        EXPECT_EQ(saved.title, QStringLiteral("حفظ نسخة احتياطية"));
        EXPECT_EQ(saved.name, QStringLiteral("zarvela-backup-2026-05-07.json"));
        EXPECT_TRUE(saved.access == FileAccess::OwnerOnly);  // it holds every record and the PINs' hashes
    }
    EXPECT_EQ(f.toastText(), QStringLiteral("تم حفظ النسخة الاحتياطية"));
    EXPECT_EQ(text(s, "backupStatus"), QStringLiteral("آخر نسخة: 2026-05-07"));
    EXPECT_TRUE(inside(f.store).settings.lastBackup.startsWith(QStringLiteral("2026-05-07T23:45")));
    const Json file = Json::parse(f.files.saved.back().bytes.toStdString());
    EXPECT_EQ(file["data"].dump(), document());  // the file holds the store as it now stands
}

TEST_F(SettingsScreenTest, RefusedRestoresChangeNothing) {
    SettingsScreen* s = open();
    test::wait(s->saveBackup());
    const QByteArray good = f.files.saved.back().bytes;
    QByteArray broken = good;
    // 0xC3 opens a two-byte character and 0x28 cannot continue it. Placing the pair inside the
    // shop's name leaves the JSON around it intact, so a lenient decoder would accept the file and
    // only a strict one refuses it.
    broken.insert(broken.indexOf("موبايلات"), "\xC3\x28");  // not UTF-8; still a backup once replaced
    const std::string before = document();
    const struct {
        const char* what;
        std::optional<QByteArray> bytes;
        bool unreadable;
        const char* message;
    } cases[] = {
        {"not JSON", QByteArray("hello"), false, "الملف غير صحيح"},
        {"another app's JSON", QByteArray(R"({"app":"other","data":{}})"), false,
         "هذا الملف ليس نسخة من زرفيلا"},
        {"invalid UTF-8", broken, false, "الملف غير صحيح"},
        {"unreadable", std::nullopt, true, "تعذّر قراءة الملف"},
        {"no file picked", std::nullopt, false, ""},
    };
    for (const auto& c : cases) {
        f.files.opened = c.bytes;
        f.files.unreadable = c.unreadable;
        // The previous round's toast must go first, or its message would be read again. The last
        // case expects no toast at all and would fail on a leftover one; deleting a null pointer
        // does nothing.
        QLabel* old = f.nav->window()->findChild<QLabel*>("toast");
        delete old;
        // The restore stops at its question, so it is started, answered and only then waited for.
        // Waiting first would hang on a dialog that nobody answers.
        auto task = s->restoreBackup();
        answer("confirm", "yes");
        test::wait(std::move(task));
        EXPECT_EQ(f.toastText(), QString::fromUtf8(c.message)) << c.what;
        EXPECT_EQ(document(), before) << c.what;
        // A refused restore also leaves the cashier signed in and the settings screen open, in
        // contrast to a successful one, which ends the session.
        EXPECT_TRUE(f.store.currentCashier) << c.what;
        EXPECT_EQ(f.nav->depth(), 1) << c.what;
    }
    // Not confirmed: no file dialog at all.
    const qsizetype asked = f.files.openCalls.size();
    auto task = s->restoreBackup();
    answer("confirm", "no");
    test::wait(std::move(task));
    EXPECT_EQ(f.files.openCalls.size(), asked);
    EXPECT_EQ(f.files.openCalls.front(), QStringLiteral("استرجاع من ملف|json"));
}

TEST_F(SettingsScreenTest, ARestoreBringsBackTheBackupAndSignsOut) {
    f.nav->push(new PrinterSettingsScreen(f.ctx));  // some stack under the settings
    SettingsScreen* s = open();
    test::wait(s->saveBackup());
    const Json backup = Json::parse(f.files.saved.back().bytes.toStdString());
    // The new customer and the changed shop name make the store differ from the backup, so the
    // equality after the restore can only come from the file.
    f.customer(QStringLiteral("عميل جديد"));
    inside(f.store).settings.storeName = QStringLiteral("اسم تاني");
    inside(f.store).commit();
    f.files.opened = f.files.saved.back().bytes;
    auto task = s->restoreBackup();
    answer("confirm", "yes");
    test::wait(std::move(task));
    EXPECT_EQ(document(), backup["data"].dump());
    EXPECT_FALSE(f.store.currentCashier);
    // Both pushed screens are gone: a restore empties the whole stack, not just the settings
    // screen.
    EXPECT_EQ(f.nav->depth(), 0);
}

TEST_F(SettingsScreenTest, CashiersAreAddedWithTheirPinRulesAndRemovedAfterAQuestion) {
    SettingsScreen* s = open();
    EXPECT_EQ(userNames(s), (QStringList{QStringLiteral("أحمد"), QStringLiteral("سارة")}));
    // Name and PIN are judged after trimming: " 123 " is five characters as typed but three once
    // trimmed, so it is refused. The PIN needs at least four characters and not necessarily
    // digits, since abcd is accepted. A name of blanks is refused even with a long PIN.
    const struct {
        const char* name;
        const char* pin;
        bool admin;
        const char* button;
        bool added;
    } cases[] = {
        {"  منى  ", " 1234 ", false, "yes", true}, {"كريم", " 123 ", false, "yes", false},
        {"   ", "123456", false, "yes", false},    {"حسن", "abcd", true, "yes", true},
        {"ممدوح", "9999", false, "no", false},
    };
    for (const auto& c : cases) {
        const size_t before = inside(f.store).cashiers.size();
        QTest::mouseClick(s->findChild<QPushButton*>("addCashier"), Qt::LeftButton);
        auto* dlg = f.openDialog<QDialog>("addCashierDialog");
        ASSERT_TRUE(dlg);
        dlg->findChild<QLineEdit*>("name")->setText(QString::fromUtf8(c.name));
        dlg->findChild<QLineEdit*>("pin")->setText(QString::fromUtf8(c.pin));
        EXPECT_EQ(dlg->findChild<QLineEdit*>("pin")->echoMode(), QLineEdit::Password);
        dlg->findChild<QCheckBox*>("admin")->setChecked(c.admin);
        answer("addCashierDialog", c.button);
        EXPECT_EQ(inside(f.store).cashiers.size(), before + (c.added ? 1 : 0)) << c.name;
        // A cancelled dialog adds nobody either, but it is no refusal: it shows no message and
        // does not stay open.
        const bool refused = !c.added && QLatin1String(c.button) == QLatin1String("yes");
        EXPECT_EQ(f.toastText(),
                  refused ? QStringLiteral("اكتب الاسم ورقم سري 4 أرقام على الأقل") : QString())
            << c.name;
        // A refused one stays open with what was typed, until it is cancelled.
        EXPECT_EQ(f.openDialog<QDialog>("addCashierDialog") == dlg, refused) << c.name;
        // The dialog left open has to be closed, so that the next round finds its own and not this
        // one.
        if (refused) answer("addCashierDialog", "no");
        if (auto* t = f.nav->window()->findChild<QLabel*>("toast")) delete t;
    }
    EXPECT_EQ(userNames(s), (QStringList{QStringLiteral("أحمد"), QStringLiteral("سارة"),
                                         QStringLiteral("منى"), QStringLiteral("حسن")}));
    auto mona = inside(f.store).cashiers[2];
    // Signing in with 1234 shows that the PIN was stored without the spaces typed around it. It
    // also makes Mona the current cashier, on which the delete button checks below rely.
    EXPECT_TRUE(f.store.login(mona, QStringLiteral("1234")));
    EXPECT_TRUE(inside(f.store).cashiers[3]->admin);
    EXPECT_EQ(text(s->findChild<QWidget*>(QStringLiteral("user_") + inside(f.store).cashiers[3]->id), "role"),
              QStringLiteral("مدير — كل الصلاحيات"));

    // The signed-in cashier (now Mona) has no delete button; the others do.
    EXPECT_FALSE(deletable(s, *mona));
    EXPECT_TRUE(deletable(s, *f.store.cashiers[0]));
    auto sara = inside(f.store).cashiers[1];
    // The question is answered with no after calling the task directly, then with yes after
    // pressing the card's button, so both ways in are covered.
    auto task = s->removeCashier(sara);
    answer("confirm", "no");
    test::wait(std::move(task));
    EXPECT_EQ(inside(f.store).cashiers.size(), 4u);
    QTest::mouseClick(
        s->findChild<QWidget*>(QStringLiteral("user_") + sara->id)->findChild<QPushButton*>("delete"),
        Qt::LeftButton);
    answer("confirm", "yes");
    EXPECT_EQ(inside(f.store).cashiers.size(), 3u);
    EXPECT_EQ(s->findChild<QWidget*>(QStringLiteral("user_") + sara->id), nullptr);
}

TEST_F(SettingsScreenTest, TheOnlyCashierCannotBeRemoved) {
    // With nobody signed in, the hidden button cannot be due to the rule about the current
    // cashier. It can only come from this one being the last.
    f.store.logout();
    f.store.removeCashier(inside(f.store).cashiers[1]);
    SettingsScreen* s = open();
    ASSERT_EQ(inside(f.store).cashiers.size(), 1u);
    EXPECT_FALSE(deletable(s, *f.store.cashiers[0]));
}

TEST(StrictUtf8, RefusesMalformedBytes) {
    EXPECT_EQ(strictUtf8(QByteArray("\xD8\xB2\xD8\xB1")), std::optional<QString>(QStringLiteral("زر")));
    // A leading byte order mark is accepted and dropped from the text. Malformed or cut sequences
    // give no text at all, instead of one with replacement characters.
    EXPECT_EQ(strictUtf8(QByteArray("\xEF\xBB\xBFok")), std::optional<QString>(QStringLiteral("ok")));
    EXPECT_EQ(strictUtf8(QByteArray("ab\xC3\x28")), std::nullopt);
    EXPECT_EQ(strictUtf8(QByteArray("ab\xE2\x82")), std::nullopt);  // cut in the middle of a character
}

}  // namespace
}  // namespace zv
