#pragma once

// What the screens of several subsystems share: the colours that carry meaning, cards and the on-screen
// QR code.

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

namespace kit {

// Costs and profits are for a signed-in manager while the shop's settings show them.
bool showsCosts(const AppStore& store);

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
