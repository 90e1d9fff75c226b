#pragma once

#include <QAbstractButton>
#include <QCoroTask>
#include <QLayout>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "ui/icons.h"

class QBoxLayout;
class QKeyEvent;
class QPainter;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace zv {

// A text field with a label inside that floats to the top once the field has focus or text,
// and an optional icon at the start edge.
class TextField : public QLineEdit {
    Q_OBJECT
  public:
    explicit TextField(QString label, QWidget* parent = nullptr);
    void setLabel(const QString& label);
    QString label() const { return label_; }
    void setLeadingIcon(Icon icon);
    // Hides the typed characters behind "•".
    void setSecret(bool secret);
    // A PIN: secret, and a digits-only keyboard that neither shows nor learns what is typed.
    void setPinEntry();

  protected:
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

  private:
    Qt::LayoutDirection formDirection() const;
    void updateMargins();
    QString label_;
    std::optional<Icon> icon_;
};

// A wrapping row that keeps to the layout direction (used by choice chips).
class FlowLayout final : public QLayout {
  public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 8);
    ~FlowLayout() override;
    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int i) const override { return items_.value(i); }
    QLayoutItem* takeAt(int i) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return arrange(QRect(0, 0, w, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    void setGeometry(const QRect& r) override;

  private:
    int arrange(const QRect& r, bool apply) const;
    QList<QLayoutItem*> items_;
};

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

// A small red count; hidden while the count is 0 or less.
class CountBadge final : public QWidget {
    Q_OBJECT
  public:
    explicit CountBadge(QWidget* parent = nullptr);
    void setCount(int count);
    int count() const { return count_; }
    QString text() const { return QString::number(count_); }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int count_ = 0;
};

// The coloured band at the top of a screen: the title in the middle, a back button at the start
// edge when the screen can go back, and room for actions at the end.
class TopBar final : public QWidget {
    Q_OBJECT
  public:
    // What the start edge holds: nothing (a home tab), or a back button that closes the screen the
    // bar is made in (its parent, pushed on the navigator) and whatever lies over it, asking first
    // when the screen is a form with something typed (askBeforeLeaving).
    enum class Back { none, pops };
    explicit TopBar(const QString& title, Back back = Back::pops, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QToolButton* addAction(Icon icon, const QString& tooltip);
    // Any other view at the end of the bar (after the actions).
    void addTrailing(QWidget* view);
    QSize sizeHint() const override { return {320, 56}; }

  signals:
    void backClicked();

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QLabel* title_;
    QBoxLayout* actions_;
};

// From here on, leaving the form by its back button or Escape asks first when something was
// typed: a text field holds other text than it does now, or `unsaved` (when given) says so.
// With nothing typed it closes at once. Call it once the form's fields are filled. A dialog or a
// sheet takes it too: its Escape then asks in the same way.
void askBeforeLeaving(QWidget* screen, std::function<bool()> unsaved = {});
// True when the form may go: nothing was typed in it since askBeforeLeaving, or the user agreed
// to lose it ("تخرج من غير ما تحفظ؟").
QCoro::Task<bool> mayLeave(QWidget* form);

// Enter in this field does what the field itself says (a search, a scanner's code) and goes no
// further: it never presses the main action of the dialog or sheet the field is in.
void keepOwnEnter(QWidget* field);
// The key is Enter or Return with no modifier but the keypad's.
bool isEnterKey(const QKeyEvent* e);

// After a dialog or a sheet: the widget that had the focus before gets it back, or else the
// screen shown under it, so that typing and Escape reach the screen again.
void returnFocus(QWidget* before, QWidget* host);

// A panel that rises from the bottom of the window over a dim backdrop. Tapping the backdrop
// or Escape dismisses it with no result.
class BottomSheet : public QWidget {
    Q_OBJECT
  public:
    explicit BottomSheet(QWidget* context, const QString& title = {});
    QVBoxLayout* content() const { return content_; }
    // The button Enter presses (when it is shown and enabled) from any field that has no Enter
    // of its own.
    void setMainAction(QAbstractButton* button) { main_ = button; }
    // Where the focus goes when the sheet closes, in place of the widget that had it before.
    void setReturnFocus(QWidget* target) { returnTo_ = target; }
    void open();
    void finish(int result);  // closes with the result; the sheet deletes itself
    void dismiss() { finish(0); }
    // Opens the sheet and gives its result (0 when dismissed).
    QCoro::Task<int> run();

  signals:
    void finished(int result);

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent*) override;

  private:
    void place();
    // Escape or a tap on the backdrop: asks first when something typed would be lost.
    QCoro::Task<> dismissAsking();
    QWidget* panel_;
    QVBoxLayout* content_;
    QPointer<QAbstractButton> main_;
    QPointer<QWidget> returnTo_;
    QPointer<QWidget> focusBefore_;
    bool done_ = false;
};

struct NavDestination {
    QString label;
    Icon icon;
};

// The five destinations of the home shell, as a side rail (vertical) or a bottom bar.
class NavigationBar : public QWidget {
    Q_OBJECT
  public:
    NavigationBar(Qt::Orientation orientation, const QList<NavDestination>& destinations,
                  QWidget* parent = nullptr);
    void setSelected(int index);
    int selected() const { return selected_; }
    void setBadge(int index, int count);
    int badge(int index) const;
    QAbstractButton* item(int index) const { return items_.value(index); }

  signals:
    void selectedChanged(int index);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Qt::Orientation orientation_;
    QList<QAbstractButton*> items_;
    int selected_ = 0;
};

class NavigationRail final : public NavigationBar {
    Q_OBJECT
  public:
    explicit NavigationRail(const QList<NavDestination>& d, QWidget* parent = nullptr)
        : NavigationBar(Qt::Vertical, d, parent) {}
};

class BottomBar final : public NavigationBar {
    Q_OBJECT
  public:
    explicit BottomBar(const QList<NavDestination>& d, QWidget* parent = nullptr)
        : NavigationBar(Qt::Horizontal, d, parent) {}
};

}  // namespace zv
