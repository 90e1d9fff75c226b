#pragma once

// What the device desk's screens share: the colours that carry meaning, the frame of a pushed
// screen, cards, and one painted row for their long lists.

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

namespace desk {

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

// A white rounded card with a vertical layout.
QFrame* makeCard(QWidget* parent, QVBoxLayout** layout, const char* objectName = "card");
QWidget* makeDivider(QWidget* parent);
// A label that reads as an explanation: small, grey, wrapped.
QLabel* makeNote(const QString& text, QWidget* parent, int pixelSize = 12);
// Removes and deletes every item of the layout (for sections whose rows come and go).
void clearLayout(QVBoxLayout* layout);

// The roles a list model answers for its rows.
namespace RowRole {
enum : int {
    Title = Qt::UserRole + 300,  // bold, one line
    Subtitle,                    // grey; "\n" starts a second line
    LeadIcon,                    // int(Icon) in the round badge; or
    LeadText,                    // a short text (a number) in the round badge
    LeadColor,                   // QColor of the badge
    Pill,                        // a rounded label at the end
    PillColor,
    Trailing,       // bold text at the end
    TrailingColor,  // QColor
    EndIcon,        // int(Icon) after everything, in EndIconColor
    EndIconColor,
    Progress,  // double 0..1: a thin bar under the title
};
}

// Paints one card per row from the roles above.
class RowCardDelegate final : public QStyledItemDelegate {
  public:
    explicit RowCardDelegate(int rowHeight, QObject* parent = nullptr);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    int height_;
};

// A frameless list of the model's rows as cards.
QListView* makeRowList(QWidget* parent, QAbstractItemModel* model, int rowHeight, const char* objectName);

}  // namespace desk
}  // namespace zv
