#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "runner/core/engine_window.h"
#include "runner/qt/qt_window_system.h"
#include "runner_fakes.h"

namespace zv::runner::testing {
namespace {

// An engine whose view is a plain widget, so the Qt window's handling can be watched.
class WidgetView : public StubViewController {
  public:
    WidgetView(int width, int height, bool* released) : StubViewController(released), view(new QWidget) {
        view->resize(width, height);
    }
    ~WidgetView() override { delete view.data(); }
    NativeWindow viewWindow() const override { return view.data(); }
    QPointer<QWidget> view;
};
using WidgetViewEngine = StubEngine<WidgetView>;

TEST(QtEngineWindow, HiddenUntilTheFirstFrameThenClosingReleasesTheEngineAndQuitsWithZero) {
    QtWindowSystem system;
    WidgetViewEngine engine;
    EngineWindow window(system, engine, {}, {});
    ASSERT_TRUE(window.create("Zarvela", {10, 10}, {1280, 720}));
    auto* top = static_cast<QWidget*>(window.handle());
    EXPECT_EQ(top->windowTitle(), "Zarvela");
    EXPECT_FALSE(top->isVisible());
    QWidget* view = engine.last->view;
    EXPECT_EQ(view->parentWidget(), top);
    EXPECT_EQ(view->geometry(), top->rect());

    engine.last->frame();
    EXPECT_TRUE(top->isVisible());
    EXPECT_FALSE(top->isMinimized());
    top->resize(900, 600);
    QApplication::processEvents();
    EXPECT_EQ(view->geometry(), top->rect());

    // The user closes the window: the engine goes, and the loop ends with 0.
    window.setQuitOnClose(true);
    QPointer<QWidget> closed = top;
    QTimer::singleShot(0, top, [top] { top->close(); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(engine.released);
    EXPECT_EQ(window.handle(), nullptr);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
}

// On a screen of exactly 1280 by 720 the window's outer size, frame and title bar included, must
// shrink to fit. The offscreen platform takes its screens from a file given at start, so the test
// runs again in a process of its own on such a screen.
TEST(QtEngineWindow, FitsASmallScreenFrameIncludedBeforeAndAfterItShows) {
    if (!qEnvironmentVariableIsSet("ZV_SMALL_SCREEN")) {
        QTemporaryDir dir;
        QFile config(dir.filePath(QStringLiteral("screens.json")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(R"({"windowFrameMargins": true, "screens": [{"name": "laptop", "x": 0, "y": 0,
                         "width": 1280, "height": 720, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        config.close();
        QProcess again;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   QStringLiteral("offscreen:configfile=") + config.fileName());
        env.insert(QStringLiteral("ZV_SMALL_SCREEN"), QStringLiteral("1"));
        again.setProcessEnvironment(env);
        again.setProcessChannelMode(QProcess::MergedChannels);
        again.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=QtEngineWindow.FitsASmallScreen*")});
        ASSERT_TRUE(again.waitForFinished(60000));
        const QByteArray said = again.readAll();
        EXPECT_EQ(again.exitCode(), 0) << said.constData();
        EXPECT_TRUE(said.contains("[  PASSED  ] 1 test")) << said.constData();
        return;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect free = screen->availableGeometry();
    ASSERT_EQ(free, QRect(0, 0, 1280, 720));
    QtWindowSystem system;
    WidgetViewEngine engine;
    EngineWindow window(system, engine, {}, {});
    ASSERT_TRUE(window.create("Zarvela", {10, 10}, {1280, 720}));
    auto* top = static_cast<QWidget*>(window.handle());
    // Before it shows, the frame is already counted: the client area is smaller than the screen.
    EXPECT_TRUE(free.contains(top->geometry()));
    EXPECT_LT(top->width(), free.width());
    EXPECT_LT(top->height(), free.height());
    EXPECT_EQ(engine.last->view->geometry(), top->rect());

    engine.last->frame();
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_TRUE(top->isVisible());
    const QRect outer = top->frameGeometry();
    EXPECT_TRUE(free.contains(outer))
        << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
    EXPECT_LT(top->height(), outer.height()) << "the window has no frame to count";
    EXPECT_EQ(engine.last->view->geometry(), top->rect());
}

}  // namespace
}  // namespace zv::runner::testing
