// Saving that fails: the lasting notice over every screen says that the data is not being stored and
// why, on a real full disk and on one too small for the old and the new document side by side; it
// goes at the next save that is stored; and closing the window meanwhile asks first.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/birsa_app.h"
#include "app/startup.h"
#include "data/app_store.h"
#include "data/store_inside.h"
#include "screens/shell/save_notice.h"
#include "support/app_fixture.h"
#include "support/small_disk.h"
#include "ui/navigator.h"

namespace zv {
namespace {

using Home = BirsaApp::Home;

QCoro::Task<bool> awaited(QFuture<bool> f) {
    co_return co_await f;
}

bool settleSave(AppStore& store) {
    const bool ok = QCoro::waitFor(awaited(store.lastSave()));
    test::settle();
    return ok;
}

void type(QWidget* root, const char* name, const QString& text) {
    auto* field = root->findChild<QLineEdit*>(QLatin1String(name));
    ASSERT_TRUE(field) << name;
    field->setText(text);
}

void click(QWidget* root, const char* name) {
    auto* b = root->findChild<QAbstractButton*>(QLatin1String(name));
    ASSERT_TRUE(b) << name;
    QTest::mouseClick(b, Qt::LeftButton);
    test::settle();
}

QWidget* openDialog(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
    return nullptr;
}

void closeDialogs() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QDialog")) delete w;
}

// The whole start on a disk with no room left: setup finishes and the home shell opens, while the
// notice says that nothing is stored; once there is room, "جرّب تاني" stores it all and the notice goes.
TEST(SaveFailure, OnAFullDiskTheNoticeStaysUntilASaveIsStored) {
    test::SmallDisk disk(1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
    const QString profile = disk.path() + "/profile";
    ASSERT_TRUE(QDir().mkpath(profile));
    const QString document = profile + "/zarvela_db_v1.pref";
    disk.fill();

    QWidget host;
    host.resize(1000, 700);
    Application app;
    ASSERT_TRUE(QCoro::waitFor(app.start(&host, {QString(), profile})));
    host.show();
    test::settle();
    BirsaApp* root = app.root();
    AppStore& store = *app.store();
    SaveNotice* notice = root->saveNotice();
    EXPECT_EQ(root->home(), Home::Setup);
    ASSERT_TRUE(notice->isVisible());
    EXPECT_TRUE(
        notice->text().startsWith(QStringLiteral("بياناتك مش بتتحفظ على الجهاز: المساحة على الهارد خلصت.")))
        << notice->text().toStdString();
    EXPECT_GE(root->navigator()->geometry().top(), notice->geometry().bottom());  // no screen covers it

    type(root, "shopName", QStringLiteral("موبايلات النور"));
    type(root, "pin", QStringLiteral("2468"));
    type(root, "pinAgain", QStringLiteral("2468"));
    click(root, "start");
    EXPECT_FALSE(settleSave(store));
    EXPECT_EQ(root->home(), Home::Shell);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_FALSE(QFile::exists(document));

    // Closing now would lose the shop: the window asks, and stays when told no.
    host.close();
    test::settle();
    QWidget* question = openDialog("confirm");
    ASSERT_TRUE(question);
    click(question, "no");
    EXPECT_TRUE(host.isVisible());

    disk.release();
    click(notice, "saveNoticeRetry");
    EXPECT_TRUE(settleSave(store));
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(root->navigator()->geometry().top(), 0);
    ASSERT_TRUE(QFile::exists(document));
    {
        FilePreferences prefs(profile);
        const QString text = prefs.getString(QString::fromLatin1(AppStore::kDocumentKey)).value_or(QString());
        EXPECT_TRUE(text.contains(QStringLiteral("موبايلات النور")));
    }

    // All stored: the window closes without a question.
    host.close();
    test::settle();
    EXPECT_FALSE(openDialog("confirm"));
    EXPECT_FALSE(host.isVisible());
    closeDialogs();
}

// A document that fits on the disk once does not fit a second time beside itself: the notice says
// that the new copy needs free space about the size of the data file, and how much there is.
TEST(SaveFailure, ADocumentTooLargeForTwoCopiesSaysHowMuchRoomItNeeds) {
    test::SmallDisk disk(1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
    FilePreferences prefs(disk.path() + "/p");
    FakeClock clock;
    StoreOptions options;
    options.pinIterations = 2;
    AppStore store(prefs, clock, options);
    QCoro::waitFor(store.load());
    FakeUrlLauncher urls;
    AppContext ctx{store, urls};
    BirsaApp root(ctx);
    root.resize(1000, 700);
    root.show();
    test::settle();

    auto product = std::make_shared<Product>();
    product->id = "p1";
    product->name = "كتالوج";
    inside(store).products.push_back(product);
    const auto describe = [&](int kilobytes) {
        product->description = QString(kilobytes * 1024, u'x');
        inside(store).commit();
        return settleSave(store);
    };
    ASSERT_TRUE(describe(400));
    EXPECT_FALSE(root.saveNotice()->isVisible());

    EXPECT_FALSE(describe(700));  // 400 KB on the disk and 700 KB beside them do not fit in 1 MB
    const SaveHealth health = store.saveHealth();
    EXPECT_EQ(health.trouble, SaveTrouble::NoRoomForBothCopies);
    EXPECT_GT(health.documentBytes, 700 * 1024);
    EXPECT_GT(health.freeBytes, 64 * 1024);
    EXPECT_LT(health.freeBytes, health.documentBytes);
    ASSERT_TRUE(root.saveNotice()->isVisible());
    const QString text = root.saveNotice()->text();
    EXPECT_TRUE(text.contains(QStringLiteral("جنب القديمة"))) << text.toStdString();
    const QString needed = QStringLiteral("(حوالي %1 كيلوبايت)").arg((health.documentBytes + 1023) / 1024);
    EXPECT_TRUE(text.contains(needed)) << text.toStdString();

    ASSERT_TRUE(describe(300));  // a smaller one fits beside the old file again
    EXPECT_FALSE(root.saveNotice()->isVisible());
    EXPECT_EQ(prefs.getUtf8(QString::fromLatin1(AppStore::kDocumentKey))->size(),
              qsizetype(health.documentBytes) - 400 * 1024);
}

// Closing while the last change is not stored asks; "تأكيد" closes all the same.
TEST(SaveFailure, ClosingWithUnsavedChangesClosesOnlyWhenConfirmed) {
    test::AppFixture fx;
    fx.setUpShop();
    BirsaApp app(*fx.ctx);
    app.resize(1000, 700);
    app.show();
    test::settle();

    app.close();
    test::settle();
    EXPECT_FALSE(openDialog("confirm"));
    EXPECT_FALSE(app.isVisible());

    app.show();
    test::settle();
    fx.prefs.setFailWrites(true);
    fx.store->setTheme(2);
    EXPECT_FALSE(settleSave(*fx.store));
    app.close();
    test::settle();
    QWidget* question = openDialog("confirm");
    ASSERT_TRUE(question);
    EXPECT_TRUE(app.isVisible());
    click(question, "yes");
    EXPECT_FALSE(app.isVisible());
    closeDialogs();
}

}  // namespace
}  // namespace zv
