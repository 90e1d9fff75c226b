#pragma once

// What the screens of several subsystems share: the colours that carry meaning, the frame of a pushed
// screen, cards and the on-screen QR code.

#include <QColor>
#include <QFrame>
#include <QListView>
#include <QString>
#include <QStyledItemDelegate>

#include "ui/icons.h"

class QAbstractItemModel;
class QLabel;
class QVBoxLayout;

namespace zv {

class AppStore;
class TopBar;

namespace kit {

inline const QColor kGreen{0x16, 0xA3, 0x4A};   // paid, passed, valid, money in
inline const QColor kOrange{0xF7, 0x93, 0x1E};  // due today, warnings
inline const QColor kRed{0xE5, 0x48, 0x4D};     // late, failed, money out
inline const QColor kPurple{0x8E, 0x44, 0xAD};  // trade-ins
inline const QColor kBlue{0x2F, 0x6B, 0xFF};    // upcoming
inline const QColor kNavy{0x14, 0x21, 0x3D};
inline const QColor kBlueGrey{0x60, 0x7D, 0x8B};

// Costs and profits are for a signed-in manager while the shop's settings show them.
bool showsCosts(const AppStore& store);

// The frame of a pushed screen: the top bar (its back button pops the screen) over a column that
// scrolls when `scroll` is set. The column has the page's margins.
struct Page {
    TopBar* bar = nullptr;
    QWidget* body = nullptr;
    QVBoxLayout* column = nullptr;
};
Page makePage(QWidget* screen, const QString& title, const char* objectName, bool scroll = true);

// The kit's card, named so that tests and styles find it.
QFrame* namedCard(QWidget* parent, QVBoxLayout** layout, const char* objectName);
// The form's error line: red, bold, centred, wrapped.
QLabel* makeErrorLabel(QWidget* parent);
// A label that reads as an explanation: small, grey, wrapped.
QLabel* makeNote(const QString& text, QWidget* parent, int pixelSize = 12);
// One entry of a history: the bold title over the grey subtitle, in a card named "event".
QFrame* eventCard(QWidget* parent, const QString& title, const QString& subtitle);
// Removes and deletes every item of the layout (for sections whose rows come and go).
void clearLayout(QVBoxLayout* layout);

// A QR code of a text, drawn square in the widget (the repair ticket's code on screen).
class QrView final : public QWidget {
    Q_OBJECT
  public:
    QrView(const QString& text, int size, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    QSize sizeHint() const override { return {size_, size_}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString text_;
    int size_;
};

}  // namespace kit
}  // namespace zv
