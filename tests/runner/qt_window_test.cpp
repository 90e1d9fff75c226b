#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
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

}  // namespace
}  // namespace zv::runner::testing
