#pragma once

#include <QFrame>
#include <functional>

namespace zv {

// A frame that answers a tap anywhere on it (a row of a card, a tile).
class TapFrame : public QFrame {
  public:
    explicit TapFrame(QWidget* parent = nullptr);
    std::function<void()> onTap;

  protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};

}  // namespace zv
