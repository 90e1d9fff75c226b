#include "ui/card_list.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/bidi.h"
#include "ui/choices.h"
#include "ui/paint_cache.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

namespace {
QColor tint(QColor c, double alpha) {
    c.setAlphaF(alpha);
    return c;
}

// How far a column's picture reaches past its texts' boxes, for glyphs that overhang them; the
// columns keep wider gaps between them.
constexpr double kSpill = 4;

// The advance of a text in a font on the painter's device, measured once for the texts painted
// lately: shaping a text again for its width costs as much as painting it.
int textAdvance(QPainter& p, const QFont& font, const QString& text) {
    static QHash<QString, int> advances;
    const QString key = font.key() + QString::number(p.device()->logicalDpiX()) + u'|' + text;
    if (const auto it = advances.constFind(key); it != advances.cend()) return *it;
    if (advances.size() >= 8192) advances.clear();
    const int w = QFontMetrics(font, p.device()).horizontalAdvance(text);
    advances.insert(key, w);
    return w;
}
}  // namespace

QColor argbColor(qint64 v) {
    return QColor::fromRgba(QRgb(quint32(v)));
}

void paintCard(QPainter& p, const QRectF& card, double radius) {
    QPainterPath path;
    path.addRoundedRect(card, radius, radius);
    p.fillPath(path, colors::surface);
    p.setPen(colors::border);
    p.drawPath(path);
}

CardDelegate::CardDelegate(int rowHeight, QObject* parent)
    : QStyledItemDelegate(parent), height_(rowHeight) {}

QSize CardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // The width is the list's: a row never asks for more than the view has.
    return {1, height_};
}

void CardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Texts take the row's direction, whatever their first letter.
    p->setLayoutDirection(option.direction);
    const QRectF card = QRectF(option.rect).adjusted(12, 4, -12, -4);
    // The antialiased frame, circle and pill are the dearest part of a row: drawn once, then copied.
    paintCached(*p, card, QStringLiteral("card"), [](QPainter& q, const QRectF& r) { paintCard(q, r); });
    const bool rtl = option.direction == Qt::RightToLeft;
    // Places a box of width w at the start (or the end) edge, `inset` from it.
    auto atStart = [&](double inset, double w, double h) {
        const double x = rtl ? card.right() - inset - w : card.left() + inset;
        return QRectF(x, card.center().y() - h / 2, w, h);
    };
    auto atEnd = [&](double inset, double w, double top, double h) {
        const double x = rtl ? card.left() + inset : card.right() - inset - w;
        return QRectF(x, top, w, h);
    };

    double startInset = 14;
    const auto lead = CardLead(index.data(CardRole::Lead).toInt());
    const QColor leadColor = index.data(CardRole::LeadColor).value<QColor>();
    const double leadSize = std::min(40.0, card.height() - 16);
    if (lead == CardLead::ProductBadge) {
        ProductBadge::paint(*p, atStart(startInset, leadSize, leadSize),
                            index.data(CardRole::LeadText).toString(), leadColor);
        startInset += leadSize + 12;
    } else if (lead == CardLead::Avatar || lead == CardLead::Icon || lead == CardLead::Text) {
        const QRectF circle = atStart(startInset, leadSize, leadSize);
        paintCached(*p, circle, QStringLiteral("lead|%1").arg(leadColor.rgba()),
                    [&leadColor](QPainter& q, const QRectF& r) {
                        q.setPen(Qt::NoPen);
                        q.setBrush(tint(leadColor, 0.12));
                        q.drawEllipse(r);
                    });
        if (lead == CardLead::Avatar || lead == CardLead::Text) {
            const QString text = index.data(CardRole::LeadText).toString();
            p->setPen(leadColor);
            p->setFont(appFont(16, QFont::Bold));
            p->drawText(circle, Qt::AlignCenter,
                        lead == CardLead::Text ? text : ProductBadge::firstGrapheme(text));
        } else {
            const int s = 18;
            p->drawPixmap(QPointF(circle.center().x() - s / 2.0, circle.center().y() - s / 2.0),
                          iconPixmap(Icon(index.data(CardRole::LeadIcon).toInt()), leadColor, s));
        }
        startInset += leadSize + 12;
    }

    double endInset = 14;
    const QVariant switchOn = index.data(CardRole::Switch);
    if (switchOn.isValid()) {
        const double w = 46, h = 28;
        ToggleSwitch::paint(*p, atEnd(endInset, w, card.center().y() - h / 2, h), switchOn.toBool(), rtl);
        endInset += w + 10;
    }
    const QVariant endIcon = index.data(CardRole::EndIcon);
    if (endIcon.isValid()) {
        const int s = 22;
        p->drawPixmap(
            atEnd(endInset, s, card.center().y() - s / 2.0, s).topLeft(),
            iconPixmap(Icon(endIcon.toInt()), index.data(CardRole::EndIconColor).value<QColor>(), s));
        endInset += s + 10;
    }

    // The end column: trailing text over the pill.
    // Dates, phones, signed amounts and Latin names keep their order inside the Arabic text.
    const QString trailing = isolateLtrRuns(index.data(CardRole::Trailing).toString());
    const QString pill = isolateLtrRuns(index.data(CardRole::Pill).toString());
    const QFont trailingFont = appFont(15, QFont::ExtraBold), pillFont = appFont(12, QFont::Bold);
    const double trailingW = trailing.isEmpty() ? 0 : textAdvance(*p, trailingFont, trailing);
    const double pillW = pill.isEmpty() ? 0 : textAdvance(*p, pillFont, pill) + 18;
    const double endW = std::max(trailingW, pillW);
    const double mid = card.center().y();
    // Shaping the texts is the dearest part of a row left: each column's texts are drawn once over
    // the card's colour and then copied, under a key naming all they show.
    const QRectF inside = card.adjusted(1, 1, -1, -1);
    if (endW > 0) {
        QColor trailingColor = index.data(CardRole::TrailingColor).value<QColor>();
        if (!trailingColor.isValid()) trailingColor = colors::text;
        const QColor pillColor = index.data(CardRole::PillColor).value<QColor>();
        const QRectF column = atEnd(endInset, endW, card.top(), card.height());
        const QString key = QStringLiteral("cardEnd|") + trailing + u'|' + pill + u'|' +
                            QString::number(trailingColor.rgba(), 16) + u'|' +
                            QString::number(pillColor.rgba(), 16) + u'|' + QString::number(endW) + u'|' +
                            QString::number(card.height()) + (rtl ? u'r' : u'l');
        const auto area = [&] {
            return QRectF(column.left() - kSpill, inside.top(), column.width() + 2 * kSpill, inside.height());
        };
        paintCachedOver(*p, key, column.topLeft(), colors::surface, area, [&](QPainter& q) {
            if (!trailing.isEmpty()) {
                q.setPen(trailingColor);
                q.setFont(trailingFont);
                const double h = pill.isEmpty() ? card.height() : card.height() / 2;
                const double top = pill.isEmpty() ? card.top() : mid - h + 2;
                q.drawText(atEnd(endInset, endW, top, h), Qt::AlignVCenter | Qt::AlignTrailing, trailing);
            }
            if (!pill.isEmpty()) {
                const double top = trailing.isEmpty() ? mid - 12 : mid + 2;
                QRectF box = atEnd(endInset, endW, top, 24);
                box = rtl ? QRectF(box.left(), box.top(), pillW, 24)
                          : QRectF(box.right() - pillW, box.top(), pillW, 24);
                q.setPen(Qt::NoPen);
                q.setBrush(tint(pillColor, 0.12));
                q.drawRoundedRect(box, 12, 12);
                q.setPen(pillColor);
                q.setFont(pillFont);
                q.drawText(box, Qt::AlignCenter, pill);
            }
        });
    }

    // Title and subtitle between the two.
    const double textW = card.width() - startInset - (endW > 0 ? endW + 12 : 0) - endInset;
    const double textX = rtl ? card.right() - startInset - textW : card.left() + startInset;
    const QString title = isolateLtrRuns(index.data(CardRole::Title).toString());
    const QString subtitle = index.data(CardRole::Subtitle).toString();
    const int subLines = subtitle.isEmpty() ? 0 : int(subtitle.count(u'\n')) + 1;
    const double lineH = 20;
    const QVariant progress = index.data(CardRole::Progress);
    const double blockH = lineH + (progress.isValid() ? 12 : 0) + subLines * 18;
    const bool marked = index.data(CardRole::Marked).toBool();
    const QRectF column(textX, card.top(), textW, card.height());
    const QFont titleFont = appFont(14, QFont::Bold), subtitleFont = appFont(12);
    const QString key = QStringLiteral("cardText|") + title + u'|' + subtitle + u'|' +
                        (progress.isValid() ? QString::number(progress.toDouble()) : QString()) + u'|' +
                        (marked ? u'm' : u'-') + QString::number(textW) + u'|' +
                        QString::number(card.height()) + u'|' +
                        QString::number(BrandContext::primary().rgba(), 16) + (rtl ? u'r' : u'l');
    // The picture is as wide as its texts, from the column's leading edge: a whole column's width
    // would take the room of several rows' pictures.
    const auto area = [&] {
        const QFontMetrics tfm(titleFont, p->device()), sfm(subtitleFont, p->device());
        const QString shownTitle = tfm.elidedText(title, Qt::ElideRight, int(textW - (marked ? 74 : 0)));
        double extent = tfm.horizontalAdvance(shownTitle) + (marked ? 6 + 68 : 0);
        if (progress.isValid()) extent = textW;
        if (subLines > 0)
            for (const QString& line : subtitle.split(u'\n'))
                extent = std::max<double>(
                    extent,
                    sfm.horizontalAdvance(isolateLtrRuns(sfm.elidedText(line, Qt::ElideRight, int(textW)))));
        extent = std::min(extent, textW);
        const double left = rtl ? column.right() - extent : column.left();
        return QRectF(left - kSpill, inside.top(), extent + 2 * kSpill, inside.height());
    };
    const auto drawTexts = [&](QPainter& q) {
        double y = mid - blockH / 2;
        q.setPen(colors::text);
        q.setFont(titleFont);
        const QFontMetrics tfm(q.font());
        const double markW = marked ? 74 : 0;
        const QString shownTitle = tfm.elidedText(title, Qt::ElideRight, int(textW - markW));
        q.drawText(QRectF(textX, y, textW, lineH), Qt::AlignVCenter | Qt::AlignLeading, shownTitle);
        if (marked) {
            const double tw = tfm.horizontalAdvance(shownTitle) + 6;
            // The online store's mark: a cloud with a tick and "أونلاين" in its blue.
            const double w = 68;
            const QRectF m =
                rtl ? QRectF(textX + textW - tw - w, y + 1, w, 18) : QRectF(textX + tw, y + 1, w, 18);
            const QColor blue(0x2F, 0x6B, 0xFF);
            q.setPen(Qt::NoPen);
            q.setBrush(tint(blue, 0.12));
            q.drawRoundedRect(m, 9, 9);
            const QRectF icon(rtl ? m.right() - 20 : m.left() + 8, m.top() + 3, 12, 12);
            q.drawPixmap(icon.topLeft(), iconPixmap(Icon::CloudCheck, blue, 12));
            q.setPen(blue);
            q.setFont(appFont(11, QFont::Bold));
            q.drawText(rtl ? m.adjusted(6, 0, -22, 0) : m.adjusted(22, 0, -6, 0), Qt::AlignCenter,
                       QStringLiteral("أونلاين"));
        }
        y += lineH;
        if (progress.isValid()) {
            q.setPen(Qt::NoPen);
            q.setBrush(colors::border);
            q.drawRoundedRect(QRectF(textX, y + 3, textW, 6), 3, 3);
            const double done = textW * std::clamp(progress.toDouble(), 0.0, 1.0);
            q.setBrush(BrandContext::primary());
            q.drawRoundedRect(QRectF(rtl ? textX + textW - done : textX, y + 3, done, 6), 3, 3);
            y += 12;
        }
        q.setPen(colors::grey);
        q.setFont(subtitleFont);
        const QFontMetrics sfm(q.font());
        for (const QString& line : subtitle.split(u'\n')) {
            if (subLines == 0) break;
            q.drawText(QRectF(textX, y, textW, 18), Qt::AlignVCenter | Qt::AlignLeading,
                       isolateLtrRuns(sfm.elidedText(line, Qt::ElideRight, int(textW))));
            y += 18;
        }
    };
    // A block taller than the card (a long subtitle) spills over its frame, drawn in place.
    if (mid - blockH / 2 - kSpill < inside.top() || mid + blockH / 2 + kSpill > inside.bottom())
        drawTexts(*p);
    else
        paintCachedOver(*p, key, column.topLeft(), colors::surface, area, drawTexts);
    p->restore();
}

namespace {

// Every row of a card list has the delegate's one height, so new data in rows never moves a row:
// they are only painted again. (The list view would lay every row out again on the next paint, and
// find each changed row's place one by one.)
class CardListView final : public QListView {
  public:
    using QListView::QListView;

  protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles) override {
        if (topLeft == bottomRight) {
            QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
            return;
        }
        viewport()->update();
        if (QAccessible::isActive()) {
            QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::DataChanged);
            event.setFirstRow(topLeft.row());
            event.setFirstColumn(topLeft.column());
            event.setLastRow(bottomRight.row());
            event.setLastColumn(bottomRight.column());
            QAccessible::updateAccessibility(&event);
        }
    }
};

}  // namespace

QListView* makeCardList(QWidget* parent, QAbstractItemModel* model, int rowHeight,
                        const QString& objectName) {
    auto* list = new CardListView(parent);
    list->setObjectName(objectName);
    list->setModel(model);
    list->setItemDelegate(new CardDelegate(rowHeight, list));
    list->setUniformItemSizes(true);
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setResizeMode(QListView::Adjust);
    list->setFocusPolicy(Qt::NoFocus);
    list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    // The view lays its rows out again on a timer after the rows change, and then paints them a
    // second time; laid out at once, a keystroke's filter is painted once.
    const auto layOut = [list] { list->doItemsLayout(); };
    QObject::connect(model, &QAbstractItemModel::modelReset, list, layOut);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, list, layOut);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, list, layOut);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, list, layOut);
    return list;
}

namespace {

class Backdrop final : public QObject {
  public:
    Backdrop(QWidget* viewport, const QColor& color) : QObject(viewport), color_(color) {
        viewport->setAttribute(Qt::WA_OpaquePaintEvent);
        viewport->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            QPainter p(static_cast<QWidget*>(o));
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region()) p.fillRect(r, color_);
        }
        return false;
    }

  private:
    QColor color_;
};

}  // namespace

void setCardListBackdrop(QListView* list, const QColor& color) {
    new Backdrop(list->viewport(), color);
}

FloatingButton::FloatingButton(Icon icon, const QString& text, const Tint& color, QWidget* parent)
    : QPushButton(makeIcon(icon, Qt::white), text, parent) {
    setObjectName(QStringLiteral("fab"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(52);
    setColor(color);
    parent->installEventFilter(this);
    place();
    raise();
}

void FloatingButton::setColor(const Tint& color) {
    // In the brand colour the ground is the application sheet's, which follows the theme.
    setRole(this, color.isBrand() ? "solid" : nullptr);
    const QString ground =
        color.isBrand() ? QString() : QStringLiteral("background: %1; ").arg(color.color().name());
    setStyleSheetOnce(this, QStringLiteral("QPushButton#fab { %1color: white; border-radius: 16px;"
                                           " padding: 0 20px; font-weight: 700; }")
                                .arg(ground));
}

bool FloatingButton::eventFilter(QObject* o, QEvent* e) {
    if (o == parentWidget() && (e->type() == QEvent::Resize || e->type() == QEvent::Show)) place();
    return QPushButton::eventFilter(o, e);
}

void FloatingButton::place() {
    adjustSize();
    const QWidget* p = parentWidget();
    const bool rtl = p->layoutDirection() == Qt::RightToLeft;
    // The end corner: bottom left in a right-to-left layout.
    const int x = rtl ? 16 : p->width() - width() - 16;
    move(x, p->height() - height() - 16);
    raise();
}

QFrame* makeCard(QWidget* parent, QVBoxLayout** layout, int margin) {
    auto* card = new QFrame(parent);
    card->setProperty("card", true);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(margin, margin, margin, margin);
    col->setSpacing(6);
    if (layout) *layout = col;
    return card;
}

LinkCard::LinkCard(Icon icon, const Tint& color, const QString& title, const QString& subtitle,
                   QWidget* parent)
    : QFrame(parent) {
    setProperty("card", true);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    circle_ = new TintedIcon(icon, 44, 22, 22, color, this);
    row->addWidget(circle_);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    title_ = new QLabel(rtlText(title), this);
    title_->setObjectName(QStringLiteral("title"));
    title_->setFont(appFont(15, QFont::Bold));
    subtitle_ = new QLabel(rtlText(subtitle), this);
    subtitle_->setObjectName(QStringLiteral("subtitle"));
    setTone(subtitle_, "grey");
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    chevron_ = new QLabel(this);
    chevron_->setPixmap(iconPixmap(Icon::Chevron, colors::lightGrey, 20));
    row->addWidget(chevron_);
}

// A title or subtitle that starts with a Latin name or a number still sits at the start edge,
// and its runs keep their order.
void LinkCard::setTitle(const QString& title) {
    title_->setText(rtlText(title));
}
void LinkCard::setSubtitle(const QString& subtitle) {
    subtitle_->setText(rtlText(subtitle));
}
QString LinkCard::title() const {
    return withoutBidiMarks(title_->text());
}
QString LinkCard::subtitle() const {
    return withoutBidiMarks(subtitle_->text());
}

void LinkCard::setAccent(const QColor& color, bool chevron) {
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    chevron_->setVisible(chevron);
}

void LinkCard::setColor(const Tint& color) {
    circle_->setTint(color);
}

void LinkCard::mouseReleaseEvent(QMouseEvent* e) {
    QFrame::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

}  // namespace zv
