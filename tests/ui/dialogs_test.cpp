/*
 * Exercises the question dialogs, the toasts and the opening of a chat, all on one small host
 * window. Each question returns a task that stays unfinished while its dialog is open, so a test
 * starts it, acts on the dialog found by object name, and then waits for the answer. An empty
 * optional means dismissed, which is kept apart from a confirmed empty answer. Toasts are plain
 * labels under the host, and tests read their text and "error" property to learn what the user was
 * told.
 */
#include <gtest/gtest.h>

#include <QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "data/wallet.h"
#include "platform/url_launcher.h"
#include "ui/dialogs.h"
#include "ui/messaging.h"

namespace zv {
namespace {

// A new host is made for each test, so dialogs and toasts left by one cannot be found by the next.
class DialogsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        host.resize(600, 400);
        host.show();
    }
    // Searches all levels below the host and gives null when nothing has that name. A closed
    // dialog still waiting for deletion would match too, so tests that ask twice deliver the
    // deferred deletes in between.
    template <class T>
    T* find(const char* name) {
        return host.findChild<T*>(QString::fromLatin1(name));
    }
    // The named dialog must exist by now. Searching inside it keeps fields of other dialogs out.
    QLineEdit* field(const char* dialog) { return find<QDialog>(dialog)->findChild<QLineEdit*>("field"); }
    void press(const char* dialog, const char* button) {
        QTest::mouseClick(find<QDialog>(dialog)->findChild<QPushButton*>(button), Qt::LeftButton);
    }
    QWidget host;
};

TEST_F(DialogsTest, AskAmountSavesOnEnterAndReadsTheFieldAsANumber) {
    auto task = askAmount(&host, QStringLiteral("الخصم"), 12500.0);
    ASSERT_NE(find<QDialog>("askAmount"), nullptr);
    // The number is put in the field without a thousands comma, yet the comma typed below is
    // accepted: "1,250.5" is read as 1250.5.
    EXPECT_EQ(field("askAmount")->text(), QStringLiteral("12500"));
    field("askAmount")->setText(QStringLiteral("1,250.5"));
    QTest::keyClick(field("askAmount"), Qt::Key_Return);
    EXPECT_EQ(QCoro::waitFor(task), std::optional<double>(1250.5));
}

TEST_F(DialogsTest, AskAmountResults) {
    struct Case {
        std::optional<double> initial;
        const char* shown;
        const char* typed;  // null: leave the field as it starts
        const char* button;
        std::optional<double> result;
    };
    // "yes" always gives a number here: text that cannot be read, such as "abc", counts as 0, just
    // like an empty field. "no" drops the typed 30 and gives nothing.
    const Case cases[] = {
        {2345.5, "2345.5", nullptr, "yes", 2345.5},
        {std::nullopt, "", nullptr, "yes", 0.0},  // an empty field is 0, not nothing
        {12500, "12500", "", "yes", 0.0},
        {12500, "12500", "abc", "yes", 0.0},
        {12500, "12500", "30", "no", std::nullopt},
    };
    for (const auto& c : cases) {
        auto task = askAmount(&host, QStringLiteral("المبلغ"), c.initial);
        EXPECT_EQ(field("askAmount")->text(), QString::fromUtf8(c.shown));
        if (c.typed) field("askAmount")->setText(QString::fromUtf8(c.typed));
        press("askAmount", c.button);
        EXPECT_EQ(QCoro::waitFor(task), c.result) << c.shown;
        // Removes the closed dialog now, so the next round's lookups by name reach the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(DialogsTest, AskTextDoesNotCloseOnEnter) {
    auto task = askText(&host, QStringLiteral("قسم جديد"));
    QLineEdit* f = field("askText");
    f->setText(QStringLiteral("  إكسسوارات"));
    // setText leaves the cursor at the end, so this adds a trailing blank to the two leading ones.
    // The answer below has lost both.
    QTest::keyClicks(f, " ");
    QTest::keyClick(f, Qt::Key_Return);
    // Gives a close set off by Enter the chance to happen before the dialog is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(task.isReady());
    EXPECT_TRUE(find<QDialog>("askText")->isVisible());
    press("askText", "yes");
    EXPECT_EQ(QCoro::waitFor(task), std::optional<QString>(QStringLiteral("إكسسوارات")));
}

TEST_F(DialogsTest, AskTextBlanksGiveEmptyTextAndCancelGivesNothing) {
    auto blanks = askText(&host, QStringLiteral("الاسم"));
    field("askText")->setText(QStringLiteral("   "));
    press("askText", "yes");
    // An optional that holds an empty text, not an empty optional: the user did confirm.
    EXPECT_EQ(QCoro::waitFor(blanks), std::optional<QString>(QString()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    auto cancelled = askText(&host, QStringLiteral("الاسم"));
    field("askText")->setText(QStringLiteral("علي"));
    press("askText", "no");
    EXPECT_EQ(QCoro::waitFor(cancelled), std::nullopt);
}

TEST_F(DialogsTest, ConfirmAnswers) {
    auto yes = confirm(&host, QStringLiteral("حذف"), QStringLiteral("متأكد؟"));
    press("confirm", "yes");
    EXPECT_TRUE(QCoro::waitFor(yes));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    auto no = confirm(&host, QStringLiteral("حذف"), QStringLiteral("متأكد؟"));
    // No labels were passed to confirm, so these are the ones it falls back to.
    EXPECT_EQ(find<QDialog>("confirm")->findChild<QPushButton*>("no")->text(), QStringLiteral("إلغاء"));
    EXPECT_EQ(find<QDialog>("confirm")->findChild<QPushButton*>("yes")->text(), QStringLiteral("تأكيد"));
    press("confirm", "no");
    EXPECT_FALSE(QCoro::waitFor(no));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Escape is a dismissal: no.
    auto dismissed = confirm(&host, QStringLiteral("حذف"), QStringLiteral("متأكد؟"));
    QTest::keyClick(find<QDialog>("confirm"), Qt::Key_Escape);
    EXPECT_FALSE(QCoro::waitFor(dismissed));
}

TEST_F(DialogsTest, ADialogWhoseWindowGoesAwayAnswersNothing) {
    // Made with new because it is deleted while its dialog is still open. The task must finish all
    // the same, or the wait below would never end.
    auto* window = new QWidget();
    window->show();
    auto task = askText(window, QStringLiteral("الاسم"));
    delete window;
    EXPECT_EQ(QCoro::waitFor(task), std::nullopt);
}

TEST_F(DialogsTest, ASecondToastReplacesTheFirst) {
    toast(&host, QStringLiteral("اتحفظ"));
    toast(&host, QStringLiteral("اكتب اسم المحل"), true);
    // No events are processed between the two calls, so the first toast must have left the host's
    // children by the time the second call returns.
    const auto toasts = host.findChildren<QLabel*>("toast");
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0]->text(), QStringLiteral("اكتب اسم المحل"));
    EXPECT_TRUE(toasts[0]->property("error").toBool());
    EXPECT_TRUE(toasts[0]->styleSheet().contains(QStringLiteral("#e5484d")));
}

TEST_F(DialogsTest, AClickOnAToastReachesWhatLiesUnderIt) {
    auto* under = new QPushButton(QStringLiteral("ابدأ"), &host);
    // The button fills the host, so wherever the toast appears, the button lies beneath it.
    under->setGeometry(0, 0, host.width(), host.height());
    under->show();
    int clicks = 0;
    QObject::connect(under, &QPushButton::clicked, [&clicks] { ++clicks; });
    toast(&host, QStringLiteral("اكتب اسم المحل"), true);
    auto* t = host.findChild<QLabel*>("toast");
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->isVisible());
    const QPoint at = t->geometry().center();
    // childAt skips widgets that let the mouse through, so it names the button although the toast
    // is on top.
    EXPECT_EQ(host.childAt(at), under);
    // Through the window, as a real click arrives: the window picks the widget under the point.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(t->isVisible());  // and the message stays for its time
}

TEST_F(DialogsTest, ARefusedOperationShowsWhyAsItStandsInRed) {
    const QString why = QStringLiteral("اكتب سعر شراء الجهاز.");
    struct Case {
        const char* what;
        std::function<void()> operation;
        bool goesOn;
        QString shown;  // "" for no message
    } cases[] = {
        {"went ahead", [] {}, true, ""},
        {"refused", [&] { throw SerialError(why); }, false, why},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // goesAhead returns true when the operation runs to its end, and false when it throws the
        // type given as the template argument, after showing that exception's message.
        EXPECT_EQ(goesAhead<SerialError>(&host, c.operation), c.goesOn);
        auto* shown = host.findChild<QLabel*>("toast");
        EXPECT_EQ(shown ? shown->text() : QString(), c.shown);
        if (shown) EXPECT_TRUE(shown->property("error").toBool());
        // Deleted at once so the next check starts with no toast; when none was shown this deletes
        // null, which does nothing.
        delete shown;
    }
    // A refusal of another type is not this caller's to show: it passes on, and nothing is said.
    EXPECT_THROW(goesAhead<SerialError>(&host, [&] { throw WalletError(why); }), WalletError);
    EXPECT_EQ(host.findChild<QLabel*>("toast"), nullptr);
    // A handed-back refusal shows the same way.
    showRefusal(&host, Refusal(why));
    ASSERT_NE(host.findChild<QLabel*>("toast"), nullptr);
    EXPECT_EQ(host.findChild<QLabel*>("toast")->text(), why);
    EXPECT_TRUE(host.findChild<QLabel*>("toast")->property("error").toBool());
}

TEST_F(DialogsTest, OpenWhatsAppHandsTheChatAddressToTheLauncher) {
    FakeUrlLauncher launcher;
    QCoro::waitFor(
        openWhatsApp(&host, launcher, QStringLiteral("01012345678"), QStringLiteral("مرحبا يا علي")));
    // The local number's leading 0 has become 20 in the address, and the message is
    // percent-encoded UTF-8 with %20 for a blank.
    ASSERT_EQ(launcher.opened().size(), 1);
    EXPECT_EQ(launcher.opened()[0].toString(QUrl::FullyEncoded),
              QStringLiteral(
                  "https://wa.me/"
                  "201012345678?text=%D9%85%D8%B1%D8%AD%D8%A8%D8%A7%20%D9%8A%D8%A7%20%D8%B9%D9%84%D9%8A"));
    // Success is silent; the user is told only when the launcher reports failure, as set up next.
    EXPECT_EQ(host.findChild<QLabel*>("toast"), nullptr);

    launcher.setSucceeds(false);
    QCoro::waitFor(openWhatsApp(&host, launcher, QStringLiteral("01012345678"), QStringLiteral("x")));
    auto* t = host.findChild<QLabel*>("toast");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->text(), QStringLiteral("تعذر فتح واتساب"));
    EXPECT_TRUE(t->property("error").toBool());
}

}  // namespace
}  // namespace zv
