// What the program's log keeps of a shop's bad day: a document it could not read, saves that fail,
// an online store that cannot be reached; and what it never keeps: the PINs and the access token.

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWidget>

#include "app/startup.h"
#include "data/app_store.h"
#include "data/store_inside.h"
#include "data/tovrix/tovrix_sync.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "support/wait.h"

namespace zv {
namespace {

const QString kPin = QStringLiteral("864209");
const QString kWrongPin = QStringLiteral("975310");
const QString kToken = QStringLiteral("tvx_live_MARKER_5f3a9c71d2e8");

QString logText(const QString& folder) {
    QString text;
    for (const QString& name :
         {QStringLiteral("zarvela.2.log"), QStringLiteral("zarvela.1.log"), QStringLiteral("zarvela.log")}) {
        QFile f(QDir(folder).filePath(name));
        if (f.open(QIODevice::ReadOnly)) text += QString::fromUtf8(f.readAll());
    }
    return text;
}

TEST(ProgramLog, KeepsRefusedDocumentsFailedSavesAndSyncErrorsButNoSecret) {
    QTemporaryDir profile;
    {
        FilePreferences prefs(profile.path());
        // The reader stops right after a customer's name and phone.
        prefs.setString(QString::fromLatin1(AppStore::kDocumentKey),
                        QStringLiteral("{\"invoices\": [{\"customerName\": \"سمير المصري\", \"phone\": "
                                       "\"01122334455\"} oops"));
        ASSERT_TRUE(prefs.flush());
    }
    QWidget host;
    {
        // The first start puts the unreadable document aside; the shop is set up with a PIN.
        Application app;
        ASSERT_TRUE(test::wait(app.start(&host, {QString(), profile.path()})));
        AppStore& store = *app.store();
        store.finishSetup(QStringLiteral("أحمد"), QStringLiteral("01012345678"), kPin, QStringLiteral("محل"),
                          QStringLiteral("general"));
        EXPECT_FALSE(store.login(inside(store).cashiers.front(), kWrongPin));
        EXPECT_TRUE(store.login(inside(store).cashiers.front(), kPin));
    }
    // A folder where the document's file should be: every save of it fails from now on, while the
    // log beside it can still be written.
    const QString documentFile =
        FilePreferences(profile.path()).fileFor(QString::fromLatin1(AppStore::kDocumentKey));
    ASSERT_TRUE(QFile::remove(documentFile));
    ASSERT_TRUE(QDir().mkpath(documentFile + QStringLiteral("/blocked")));
    {
        auto secrets = std::make_unique<MemorySecureStorage>();
        secrets->secrets[QStringLiteral("tovrix_access_token")] = kToken;
        Application app(std::move(secrets));
        ASSERT_TRUE(test::wait(app.start(&host, {QString(), profile.path()})));
        // An online store that is not there: the port was free a moment ago.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
        probe.close();
        test::wait(app.tovrix()->saveConnection(kToken, base));
        try {
            test::wait(app.tovrix()->testConnection());
        } catch (...) {
        }
    }
    const QString text = logText(profile.path());
    EXPECT_TRUE(text.contains(QStringLiteral("bytes could not be read: it is kept under zarvela_db_bad_")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("kept under zarvela_db_bad_"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("zarvela.platform: storing zarvela_db_v1 in")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("zarvela.data: online store: فشل اختبار الاتصال")))
        << text.toStdString();
    for (const QString& secret : {kPin, kWrongPin, kToken, QStringLiteral("01012345678"),
                                  QStringLiteral("سمير المصري"), QStringLiteral("01122334455")})
        EXPECT_FALSE(text.contains(secret)) << secret.toStdString() << "\n" << text.toStdString();
}

}  // namespace
}  // namespace zv
