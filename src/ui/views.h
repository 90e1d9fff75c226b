#pragma once

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "ui/icons.h"
#include "ui/theme.h"

class QPushButton;
class QVBoxLayout;

namespace zv {

// Small views that many screens share. Each takes what it shows when made; the setters exist
// so that a screen can refresh them in place on a store notification.

// Fills the page with a frameless scroll area that follows the page's width and gives the widget
// inside it, which takes the page's content.
QWidget* scrollPage(QWidget* page);

// The cart's wide button: the cart icon, the text at the start and the total at the end, white and
// bold; the labels let taps through to the button.
void layCartButton(QPushButton* button, QLabel** text, QLabel** total);

// A thin line across a card between its parts.
QWidget* makeDivider(QWidget* parent);

// A label's text in the colour (a see-through one too), on no ground or frame of its own.
QString plainTextSheet(const QColor& color);
// A label of the text in the application's font at the pixel size and weight, in that colour.
QLabel* plainText(const QString& text, int pixelSize, int weight, const QColor& color,
                  QWidget* parent = nullptr);

// Shows the icon in the primary colour of each theme put in force while the label lives.
void setBrandPixmap(QLabel* label, Icon icon, int size);

// Gives the widget the style sheet unless it has it already: a style sheet set again polishes the
// widget and everything in it anew, though nothing changed.
void setStyleSheetOnce(QWidget* widget, const QString& sheet);

// Shows or hides the widget only when that changes whether it shows. Showing a widget lays it out
// at once; a screen that refreshes before it is first shown would lay out and polish its children
// early, and Qt polishes them all again when the screen then goes into the navigator.
void setShown(QWidget* widget, bool shown);

// An icon in a tint on a ground of the tint at 12 % (a rounded square or a circle). The icon is
// drawn in the tint's colour of the moment whenever the label paints.
class TintedIcon final : public QLabel {
  public:
    TintedIcon(Icon icon, int side, int iconSize, int radius, const Tint& tint, QWidget* parent = nullptr);
    void setTint(const Tint& tint);
    Tint tint() const { return tint_; }

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    void applyTint();
    Icon icon_;
    int iconSize_;
    int radius_;
    Tint tint_;
    QColor drawn_;  // the colour the pixmap has
};

// A card: tinted icon box, then the title (small, grey) over the value (bold, shrunk to fit).
class StatCard final : public QFrame {
    Q_OBJECT
  public:
    StatCard(const QString& title, const QString& value, Icon icon, const Tint& color,
             std::function<void()> onTap = {}, QWidget* parent = nullptr);
    void setValue(const QString& value);
    void setTitle(const QString& title);
    // The icon and its box in another colour.
    void setColor(const Tint& color);
    QString title() const;
    QString value() const { return value_; }

  protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    void fitValue();
    TintedIcon* box_;
    QLabel* title_;
    QLabel* valueLabel_;
    QString titleText_;
    QString value_;
    std::function<void()> onTap_;
};

// A small rounded label: the text in the colour on the colour at 12 %.
class Pill final : public QLabel {
    Q_OBJECT
  public:
    Pill(const QString& text, const Tint& color, QWidget* parent = nullptr);
    void setColor(const Tint& color);

  private:
    std::optional<Tint> color_;
};

// Key at the start taking the room, value at the end.
class RowKV final : public QWidget {
    Q_OBJECT
  public:
    RowKV(const QString& key, const QString& value, bool bold = false, const QColor& color = {},
          QWidget* parent = nullptr);
    void setValue(const QString& value);
    void setKey(const QString& key);
    // Both texts in the colour; an invalid colour gives back the text colour.
    void setColor(const QColor& color);
    // As given, without the direction marks the row shows them with.
    QString key() const { return keyText_; }
    QString value() const { return valueText_; }

  private:
    QLabel* key_;
    QLabel* value_;
    QString keyText_, valueText_;
};

// A heading: a short orange bar, the title, and an optional trailing view.
class SectionTitle final : public QWidget {
    Q_OBJECT
  public:
    explicit SectionTitle(const QString& title, QWidget* trailing = nullptr, QWidget* parent = nullptr);
    QString title() const { return title_->text(); }
    void setTitle(const QString& title) { title_->setText(title); }

  private:
    QLabel* title_;
};

// A rounded panel filled with the palette's brand gradient (the header cards of lists).
class GradientCard final : public QWidget {
  public:
    explicit GradientCard(int radius = 18, QWidget* parent = nullptr) : QWidget(parent), radius_(radius) {}

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int radius_;
};

// Centred icon and message for empty lists and screens the user may not see.
class EmptyState final : public QWidget {
    Q_OBJECT
  public:
    EmptyState(Icon icon, const QString& message, QWidget* parent = nullptr);
    QString message() const { return message_->text(); }

  private:
    QLabel* message_;
};

// A rounded square with a gradient of the colour and the name's first character in white.
class ProductBadge final : public QWidget {
    Q_OBJECT
  public:
    ProductBadge(const QString& name, const QColor& color, int size, QWidget* parent = nullptr);
    void set(const QString& name, const QColor& color);
    QString letter() const { return letter_; }
    QSize sizeHint() const override { return {size_, size_}; }
    // Paints the badge; list delegates use it without making a widget per row.
    static void paint(QPainter& p, const QRectF& rect, const QString& name, const QColor& color);
    // The first user-perceived character (a whole grapheme cluster).
    static QString firstGrapheme(const QString& text);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString name_;
    QString letter_;
    QColor color_;
    int size_;
};

// A turning arc that says work is under way; it turns only while shown.
class Spinner final : public QWidget {
    Q_OBJECT
  public:
    Spinner(int size, double stroke, const QColor& color, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {size_, size_}; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void timerEvent(QTimerEvent*) override;

  private:
    int size_;
    double stroke_;
    QColor color_;
    int angle_ = 0;
    int timer_ = 0;
};

// The shop's mark: the brand gradient with the application's first letter, in a rounded square
// `size` wide (the sign-in page, the invoice card).
class AppLogo final : public QWidget {
    Q_OBJECT
  public:
    explicit AppLogo(int size, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace zv
