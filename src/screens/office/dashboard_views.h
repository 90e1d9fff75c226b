#pragma once

// The dashboard's own small views: the header's sales line, the blinking live dot, the fade-in
// of its sections and its tiles.

#include <QColor>
#include <QFrame>
#include <QGraphicsEffect>
#include <QPointer>
#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <vector>

#include "ui/icons.h"
#include "ui/tap_frame.h"

class QLabel;

namespace zv {

// One amount per day, oldest first, as a smooth line that never overshoots its points, the area
// under it filled. A change of the amounts slides the line over 150 ms.
class SalesLineChart final : public QWidget {
    Q_OBJECT
  public:
    SalesLineChart(const QColor& line, bool dayLabels, QWidget* parent = nullptr);
    void setValues(const std::vector<double>& values, const QStringList& labels = {});
    const std::vector<double>& values() const { return target_; }

    // The drawn points, x from 0 to n - 1, y the amounts; the curve between them is monotone.
    static QPainterPath curve(const std::vector<QPointF>& points);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QColor line_;
    bool dayLabels_;
    QStringList labels_;
    std::vector<double> from_, target_, shown_;
    QVariantAnimation anim_;
};

// Draws its widget faded in and rising into place; runs once, the first time it is shown.
class FadeInEffect final : public QGraphicsEffect {
    Q_OBJECT
  public:
    FadeInEffect(int index, QWidget* target);
    int durationMs() const { return 350 + 90 * index_; }
    double value() const { return value_; }

  protected:
    void draw(QPainter* painter) override;
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    int index_;
    double value_ = 0;
    bool started_ = false;
    QVariantAnimation anim_;
};

// A small quick tile: the icon in the primary colour above a title of at most two lines.
class QuickTile final : public TapFrame {
    Q_OBJECT
  public:
    QuickTile(Icon icon, const QString& title, QWidget* parent = nullptr);
    QString title() const;

  private:
    QLabel* title_;
};

// A white tile: an icon box on the brand gradient over the bold title, a red badge in the corner.
class ModuleTile final : public TapFrame {
    Q_OBJECT
  public:
    ModuleTile(Icon icon, const QString& title, QWidget* parent = nullptr);
    void setBadge(const QString& text);  // empty: none
    QString badge() const;
    QString title() const;

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    QLabel* title_;
    QLabel* badge_;
};

// A square translucent button of the header with an optional count.
class HeaderButton final : public TapFrame {
    Q_OBJECT
  public:
    HeaderButton(Icon icon, QWidget* parent = nullptr);
    void setCount(int count);
    int count() const { return count_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Icon icon_;
    int count_ = 0;
    class CountBadge* badge_;
};

}  // namespace zv
