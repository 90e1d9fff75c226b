#pragma once

#include <QMainWindow>
#include <QSize>

namespace zv::runner {

// The program's one window, titled "Zarvela", at (10, 10) with an outer size of 1280 x 720
// scaled by the monitor's DPI / 96 and cut to whole pixels.
class MainWindow final : public QMainWindow {
  public:
    MainWindow();
    QWidget* host() const { return host_; }
    // Places the window; call before showing it and again once the frame is known.
    void place();

    static QSize outerSize(double dpiScale);  // 1280 x 720 times the scale, truncated

  private:
    QWidget* host_;
};

}  // namespace zv::runner
