// Starts the application offscreen with a start address, waits for its first frame and
// writes a PNG of the window. For looking at screens without a display.
//
//   shot [--size WxH] [--profile DIR] [--finish-setup] [--app PATH] ADDRESS OUT.png
//
// ADDRESS is a start address such as "?shot=sales&theme=2" ("" for none). Without --profile
// every run starts on a fresh profile. --finish-setup fills in the setup screen first (so the
// next run on the same profile starts at the sign-in screen). Every --tap NAME clicks the visible
// widget of that object name once the application runs, in order, scrolled to first; NAME:ROW
// clicks a row of the list of that name (so that a pushed screen or a detail can be pictured).
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLibrary>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>

#include "app/entry.h"

namespace {
int status = -1;
void onReady(void*, int s) {
    status = s;
}

void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Clicks the visible widget named `what`, or row ROW of the list named by "NAME:ROW".
bool tap(QWidget* root, const QString& what) {
    const QString name = what.section(u':', 0, 0);
    for (QWidget* w : root->findChildren<QWidget*>(name)) {
        if (!w->isVisible()) continue;
        if (what.contains(u':')) {
            auto* list = qobject_cast<QAbstractItemView*>(w);
            if (!list) return false;
            const QModelIndex index = list->model()->index(what.section(u':', 1).toInt(), 0);
            if (!index.isValid()) return false;
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        } else {
            // As a finger would, the page is scrolled to the widget first.
            for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
                if (auto* scroll = qobject_cast<QScrollArea*>(p); scroll && scroll->widget()) {
                    const QPoint centre = w->mapTo(scroll->widget(), w->rect().center());
                    scroll->ensureVisible(centre.x(), centre.y(), w->width() / 2 + 1, w->height() / 2 + 1);
                }
            settle(100);
            QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        }
        return true;
    }
    return false;
}

bool fillSetup(QWidget* root) {
    auto set = [root](const char* name, const QString& text) {
        auto* f = root->findChild<QLineEdit*>(QString::fromLatin1(name));
        if (f) f->setText(text);
        return f != nullptr;
    };
    if (!set("shopName", QStringLiteral("موبايلات النور")) || !set("phone", QStringLiteral("01012345678")) ||
        !set("managerName", QStringLiteral("أحمد")) || !set("pin", QStringLiteral("1234")) ||
        !set("pinAgain", QStringLiteral("1234")))
        return false;
    if (auto* chip = root->findChild<QPushButton*>(QStringLiteral("chip_phones"))) chip->click();
    auto* start = root->findChild<QPushButton*>(QStringLiteral("start"));
    if (!start) return false;
    start->click();
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qapp(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    QSize size(1280, 720);
    QString profile, appPath;
    bool finishSetup = false;
    QStringList taps;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("--finish-setup")) {
            finishSetup = true;
        } else if (!args.isEmpty() && opt == QLatin1String("--size")) {
            const QStringList wh = args.takeFirst().split(u'x');
            if (wh.size() == 2) size = QSize(wh[0].toInt(), wh[1].toInt());
        } else if (!args.isEmpty() && opt == QLatin1String("--profile")) {
            profile = args.takeFirst();
        } else if (!args.isEmpty() && opt == QLatin1String("--tap")) {
            taps << args.takeFirst();
        } else if (!args.isEmpty() && opt == QLatin1String("--app")) {
            appPath = args.takeFirst();
        } else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(opt));
            return 2;
        }
    }
    if (args.size() != 2 || size.isEmpty()) {
        std::fprintf(stderr,
                     "usage: shot [--size WxH] [--profile DIR] [--finish-setup] [--tap NAME[:ROW]]... [--app "
                     "PATH] ADDRESS "
                     "OUT.png\n");
        return 2;
    }
    QTemporaryDir fresh;
    if (profile.isEmpty()) profile = fresh.path();
    if (appPath.isEmpty())
        appPath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../data/app.so"));

    QLibrary lib(appPath);
    auto entry = reinterpret_cast<ZarvelaMainFn>(lib.resolve("zarvela_main"));
    auto stop = reinterpret_cast<ZarvelaStopFn>(lib.resolve("zarvela_stop"));
    if (!entry || !stop) {
        std::fprintf(stderr, "cannot load %s\n", qPrintable(lib.errorString()));
        return 1;
    }
    int result = 0;
    {
        QMainWindow window;
        window.setWindowTitle(QStringLiteral("Zarvela"));
        auto* host = new QWidget(&window);
        window.setCentralWidget(host);
        window.resize(size);
        const QByteArray address = args[0].toUtf8(), folder = profile.toUtf8();
        const ZarvelaStart start{kZarvelaStartVersion, host,     address.constData(),
                                 folder.constData(),   &onReady, nullptr};
        if (entry(&start) != 0) return 1;
        QElapsedTimer waited;
        waited.start();
        while (status < 0 && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (status != 0) {
            std::fprintf(stderr, "the application did not start\n");
            return 1;
        }
        window.show();
        settle(300);
        if (finishSetup && !fillSetup(&window)) {
            std::fprintf(stderr, "no setup screen to fill in\n");
            result = 1;
        }
        settle(300);
        for (const QString& t : taps) {
            // The window first, then an open dialog (such as the device picker).
            bool tapped = tap(&window, t);
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!tapped && top != &window && top->isVisible()) tapped = tap(top, t);
            if (result == 0 && !tapped) {
                std::fprintf(stderr, "nothing to tap: %s\n", qPrintable(t));
                result = 1;
            }
            settle(300);
        }
        // A dialog a tap opened is a window of its own: drawn over the window where it stands.
        QPixmap picture = window.grab();
        if (QWidget* dialog = QApplication::activeModalWidget(); dialog && dialog != &window) {
            QPainter painter(&picture);
            painter.fillRect(picture.rect(), QColor(0, 0, 0, 80));
            const QPoint at = window.mapFromGlobal(dialog->frameGeometry().topLeft());
            const QRect inside =
                picture.rect().contains(QRect(at, dialog->size()))
                    ? QRect(at, dialog->size())
                    : QRect(QPoint(), dialog->size())
                          .translated(picture.rect().center() - QRect(QPoint(), dialog->size()).center());
            painter.drawPixmap(inside.topLeft(), dialog->grab());
        }
        if (result == 0 && !picture.save(args[1])) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(args[1]));
            result = 1;
        }
        stop();
    }
    return result;
}
