#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

#include "ui/icons.h"
#include "ui/theme.h"

class QBoxLayout;
class QLabel;

namespace zv {

class Pill;
class Rep;

// What the reps' list, map and sheet show alike.
namespace reps {

// The colour of the rep's status: the theme's primary while moving, orange while stopped, else grey.
Tint repColor(const Rep& rep);
// "زيارات 6/12"
QString visitsText(const Rep& rep);
// The speed in whole km/h: "34 كم/س".
QString speedText(const Rep& rep);
// Where the rep is, in one line: the shop while stopped, area and speed while moving, the last
// known area otherwise.
QString whereText(const Rep& rep);
// The text before the first blank of the name.
QString firstWord(const QString& name);

// A circle of the status colour with an icon or a letter in white, or, tinted, a light circle
// with the icon in the colour.
class StatusCircle final : public QWidget {
  public:
    StatusCircle(int size, std::optional<Icon> icon, bool tinted, QWidget* parent);
    void setColor(const Tint& color);
    void setLetter(const QString& letter);  // shown in place of the icon
    QString letter() const { return letter_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::optional<Icon> icon_;
    bool tinted_;
    Tint color_;
    QString letter_;
};

// The head row of a rep's tile and sheet: the circle, the name (bold) over a grey line, and the
// status pill at the end.
struct RepHeader {
    StatusCircle* circle;
    QLabel* name;
    QLabel* line;
    Pill* status;

    static RepHeader add(QBoxLayout* into, QWidget* parent, StatusCircle* circle, int nameSize,
                         const char* lineName);
    void set(const Rep& rep, const QString& lineText);
};

// The figures row of a rep's tile and map card: "زيارات 6/12" at the start and the money
// collected (green, bold) at the end, after a prefix of the caller's.
struct RepFigures {
    QLabel* visits;
    QLabel* collected;

    static RepFigures add(QBoxLayout* into, QWidget* parent, int visitsSize);
    void set(const Rep& rep, const QString& collectedPrefix = QString());
};

}  // namespace reps
}  // namespace zv
