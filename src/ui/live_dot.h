#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace zv {

// A red dot whose opacity runs 0.35 -> 1 -> 0.35, 900 ms each way, while it is shown: the mark of
// content that moves while it is watched.
class LiveDot final : public QWidget {
    Q_OBJECT
  public:
    explicit LiveDot(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {10, 10}; }
    bool running() const { return anim_.state() == QAbstractAnimation::Running; }
    double opacity() const { return opacity_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

  private:
    QVariantAnimation anim_;
    double opacity_ = 0.35;
};

}  // namespace zv
