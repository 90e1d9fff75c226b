#pragma once

// The widgets that choose: an on/off switch, a row of chips, joined segments.

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>
#include <utility>

#include "ui/icons.h"

class QBoxLayout;
class QPainter;

namespace zv {

// An on/off switch in the material shape; checked is on.
class ToggleSwitch final : public QAbstractButton {
    Q_OBJECT
  public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {52, 32}; }
    // The switch drawn in the track (list delegates draw it without a widget per row).
    static void paint(QPainter& p, const QRectF& track, bool on, bool rtl);

  protected:
    void paintEvent(QPaintEvent*) override;
};

// A wrapping row of chips of which exactly one is chosen; tapping the chosen one keeps it.
class ChoiceChips final : public QWidget {
    Q_OBJECT
  public:
    explicit ChoiceChips(QWidget* parent = nullptr);
    // The chip's objectName is "chip_" + value.
    void addChoice(const QString& value, const QString& label);
    void setValue(const QString& value);
    QString value() const { return value_; }

  signals:
    void chosen(const QString& value);

  private:
    void sync();
    QString value_;
    QList<QAbstractButton*> chips_;
};

// Joined buttons of which one is selected (single choice), each with a label and an icon.
class SegmentedButtons final : public QWidget {
    Q_OBJECT
  public:
    explicit SegmentedButtons(QWidget* parent = nullptr);
    void clear();
    // The segment's objectName is "segment_" + its index.
    void addSegment(const QString& label, std::optional<Icon> icon = std::nullopt);
    void setSegments(const QList<std::pair<QString, std::optional<Icon>>>& segments);
    int count() const { return int(buttons_.size()); }
    void setSelected(int index);
    int selected() const { return selected_; }
    QAbstractButton* segment(int index) const { return buttons_.value(index); }

  signals:
    void selectedChanged(int index);

  private:
    void sync();
    QBoxLayout* row_;
    QList<QAbstractButton*> buttons_;
    int selected_ = -1;
};

}  // namespace zv
