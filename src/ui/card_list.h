#pragma once

// Long lists drawn as cards by one delegate: the model answers the roles below and the delegate
// paints the card, so a list of thousands of rows costs nothing per row until it is seen.

#include <QColor>
#include <QListView>
#include <QPushButton>
#include <QString>
#include <QStyledItemDelegate>

#include "ui/icons.h"
#include "ui/theme.h"

class QAbstractItemModel;
class QPainter;
class QRectF;
class QLabel;
class QVBoxLayout;

namespace zv {

class TintedIcon;

namespace CardRole {
enum : int {
    Title = Qt::UserRole + 200,  // bold
    Subtitle,                    // grey, under the title; a "\n" starts a second line
    Trailing,                    // extra bold text at the end edge
    TrailingColor,               // QColor; the text colour when absent
    Pill,                        // a rounded label under the trailing text (or alone at the end)
    PillColor,
    Lead,       // CardLead
    LeadText,   // the name whose first character the badge or avatar shows
    LeadColor,  // QColor
    LeadIcon,   // int(Icon)
    Marked,     // bool: a small "online" mark after the title
    EndIcon,    // int(Icon) at the very end, in EndIconColor
    EndIconColor,
    Progress,  // double 0..1: a thin bar under the title
    Switch,    // bool: an on/off switch at the very end (the row's tap flips it)
};
}

// Text: the whole of LeadText (a short number) in the circle.
enum class CardLead { None, ProductBadge, Avatar, Icon, Text };

// The white rounded card of a list row, with its hairline border.
void paintCard(QPainter& p, const QRectF& card, double radius = 12);

// Paints one card per row from the roles above. `compact` draws a smaller card.
class CardDelegate final : public QStyledItemDelegate {
  public:
    CardDelegate(int rowHeight, QObject* parent = nullptr);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    int height_;
};

// A frameless list of uniform card rows over the model, scrolled by pixel, tapped by click.
QListView* makeCardList(QWidget* parent, QAbstractItemModel* model, int rowHeight, const QString& objectName);

// The list paints `color`, the solid colour of what lies behind it, under its rows itself. A list
// over a see-through parent (a sheet over its scrim) otherwise has every widget under it painted
// again, the screen beneath the sheet included, whenever one of its rows changes.
void setCardListBackdrop(QListView* list, const QColor& color);

// The extended floating button of a screen, kept at the bottom end corner of its parent.
class FloatingButton final : public QPushButton {
    Q_OBJECT
  public:
    FloatingButton(Icon icon, const QString& text, const Tint& color, QWidget* parent);
    void setColor(const Tint& color);

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    void place();
};

// A white rounded card (QFrame with the kit's card look) with a vertical layout.
QFrame* makeCard(QWidget* parent, QVBoxLayout** layout = nullptr, int margin = 14);

// A clickable card row: a tinted round icon, a bold title over a grey subtitle, a chevron.
class LinkCard final : public QFrame {
    Q_OBJECT
  public:
    LinkCard(Icon icon, const Tint& color, const QString& title, const QString& subtitle,
             QWidget* parent = nullptr);
    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    QString title() const;
    QString subtitle() const;
    // Title and subtitle in that colour (the sign-out card's red), the chevron left out.
    void setAccent(const QColor& color, bool chevron);
    // The icon and its circle in another colour.
    void setColor(const Tint& color);

  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    TintedIcon* circle_;
    QLabel* title_;
    QLabel* subtitle_;
    QLabel* chevron_;
};

// A colour stored as 32-bit ARGB.
QColor argbColor(qint64 v);

}  // namespace zv
