/*
 * Builds the common widgets of the desk's screens and paints their list rows. makePage puts a top
 * bar over a body and hands back the body's column, which a screen then fills with cards, dividers
 * and notes, each owned by the parent passed in. makeRowList ties a model to a RowCardDelegate,
 * which asks the model for its RowRole values at each paint and keeps none of them. The delegate
 * places the badge from the start edge and the icon, pill and trailing text from the end edge,
 * then gives the title block what is left between.
 */
#include "screens/devices/desk_kit.h"

#include <QLabel>
#include <QLayoutItem>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "data/app_store.h"
#include "ui/controls.h"
#include "ui/navigator.h"
#include "ui/theme.h"

namespace zv::desk {

namespace {
QColor tint(QColor c, double alpha) {
    c.setAlphaF(alpha);
    return c;
}
}  // namespace

bool showsCosts(const AppStore& store) {
    return store.isAdmin() && store.settings.showCost;
}

Page makePage(QWidget* screen, const QString& title, const char* objectName, bool scroll) {
    screen->setObjectName(QLatin1String(objectName));
    screen->setProperty("page", true);
    // A QWidget subclass does not draw its stylesheet background unless this attribute is set.
    screen->setAttribute(Qt::WA_StyledBackground);
    auto* col = new QVBoxLayout(screen);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    Page page;
    page.bar = new TopBar(title, true, screen);
    // The navigator is looked up at the click, so the screen need not be inside one while it is
    // being built. With the screen as context object, the connection ends when the screen is
    // destroyed.
    QObject::connect(page.bar, &TopBar::backClicked, screen, [screen] {
        if (auto* nav = Navigator::of(screen)) nav->pop();
    });
    col->addWidget(page.bar);
    if (scroll) {
        auto* area = new QScrollArea(screen);
        // Makes the body follow the viewport's width; otherwise it would keep its own size and
        // wrapped labels would not adapt.
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        page.body = new QWidget(area);
        area->setWidget(page.body);
        col->addWidget(area, 1);
    } else {
        page.body = new QWidget(screen);
        col->addWidget(page.body, 1);
    }
    // The column belongs to the body in both cases, so callers add their content the same way
    // whether the page scrolls or not.
    page.column = new QVBoxLayout(page.body);
    page.column->setContentsMargins(14, 12, 14, 12);
    page.column->setSpacing(10);
    return page;
}

QFrame* makeCard(QWidget* parent, QVBoxLayout** layout, const char* objectName) {
    auto* card = new QFrame(parent);
    card->setObjectName(QLatin1String(objectName));
    // The selector names this one object because QLabel is itself a QFrame: a bare QFrame rule
    // would also give the labels inside the card a white, rounded background.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border-radius: 16px; }")
                            .arg(QLatin1String(objectName)));
    auto* lay = new QVBoxLayout(card);
    lay->setContentsMargins(16, 14, 16, 14);
    lay->setSpacing(6);
    if (layout) *layout = lay;
    return card;
}

QWidget* makeDivider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("divider"));
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(colors::border.name()));
    return line;
}

QLabel* makeNote(const QString& text, QWidget* parent, int pixelSize) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;").arg(colors::grey.name()).arg(pixelSize));
    return l;
}

void clearLayout(QVBoxLayout* layout) {
    // Taking index 0 moves the later items down one place, so the loop ends when takeAt finds
    // nothing and returns null.
    while (QLayoutItem* item = layout->takeAt(0)) {
        // A layout does not own its widgets, so deleting the item alone would leave the widget
        // showing on its parent. The delete is immediate, so a widget in the layout must not
        // trigger this from its own signal.
        if (QWidget* w = item->widget()) delete w;
        if (QLayout* l = item->layout()) delete l;
        delete item;
    }
}

RowCardDelegate::RowCardDelegate(int rowHeight, QObject* parent)
    : QStyledItemDelegate(parent), height_(rowHeight) {}

QSize RowCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), height_};
}

// Works with two cursors, `start` and `end`, that close in on each other as parts are drawn.
// Positions are computed as if left to right and mirrored only when a rectangle is drawn, so the
// cursor arithmetic is the same for both directions.
void RowCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Neighbouring cards end up 8 px apart, 4 from each row. A row of 76 px holds a card of 68.
    const QRectF card = QRectF(option.rect).adjusted(10, 4, -10, -4);
    QPainterPath path;
    path.addRoundedRect(card, 12, 12);
    p->fillPath(path, colors::surface);
    p->setPen(colors::border);
    p->drawPath(path);
    const bool rtl = option.direction == Qt::RightToLeft;
    // Rectangles are laid out from the start edge; `flip` mirrors them for right to left.
    auto flip = [&](const QRectF& r) {
        // With a card from x 10 to 310, a badge at 22 to 62 moves to 10 + 310 - 62 = 258 and ends
        // at 298, still 12 px from its edge of the card.
        return rtl ? QRectF(card.left() + card.right() - r.right(), r.top(), r.width(), r.height()) : r;
    };

    double start = card.left() + 12;
    // The colour decides whether there is a badge: without it, LeadIcon and LeadText are ignored
    // and the text starts at the card's margin.
    const QVariant leadColor = index.data(RowRole::LeadColor);
    if (leadColor.isValid()) {
        const QColor c = leadColor.value<QColor>();
        const QRectF badge = flip(QRectF(start, card.center().y() - 20, 40, 40));
        p->setPen(Qt::NoPen);
        p->setBrush(tint(c, 0.12));
        p->drawEllipse(badge);
        const QVariant icon = index.data(RowRole::LeadIcon);
        if (icon.isValid()) {
            // The 40 px badge less 9 px on each side leaves 22, the size asked of the pixmap, so
            // it is drawn unscaled.
            p->drawPixmap(badge.adjusted(9, 9, -9, -9).toRect(), iconPixmap(Icon(icon.toInt()), c, 22));
        } else {
            p->setPen(c);
            p->setFont(appFont(14, QFont::ExtraBold));
            p->drawText(badge, Qt::AlignCenter, index.data(RowRole::LeadText).toString());
        }
        start += 52;
    }

    double end = card.right() - 12;
    const QVariant endIcon = index.data(RowRole::EndIcon);
    if (endIcon.isValid()) {
        const QRectF r = flip(QRectF(end - 22, card.center().y() - 11, 22, 22));
        p->drawPixmap(r.toRect(), iconPixmap(Icon(endIcon.toInt()),
                                             index.data(RowRole::EndIconColor).value<QColor>(), 22));
        end -= 30;
    }
    const QString pill = index.data(RowRole::Pill).toString();
    const QString trailing = index.data(RowRole::Trailing).toString();
    if (!pill.isEmpty() || !trailing.isEmpty()) {
        double w = 0;
        // fontMetrics measures with the painter's current font, so each text's font is set before
        // its width is taken. The trailing font is measured last and is therefore still set when
        // the trailing text is drawn below; the pill has to set its own again.
        p->setFont(appFont(11, QFont::Bold));
        const double pillW = pill.isEmpty() ? 0 : p->fontMetrics().horizontalAdvance(pill) + 18;
        p->setFont(appFont(14, QFont::ExtraBold));
        const double trailW = trailing.isEmpty() ? 0 : p->fontMetrics().horizontalAdvance(trailing) + 4;
        // Pill and trailing text share one column as wide as the wider of them. Alone, either is
        // centred vertically; together, the trailing text takes the upper half and the pill starts
        // 2 px below the middle. In a 76 px row the column is 52 high, so the text has 0 to 26 and
        // the pill 28 to 50.
        w = std::max(pillW, trailW);
        const QRectF area(end - w, card.top() + 8, w, card.height() - 16);
        if (!trailing.isEmpty()) {
            const QVariant tc = index.data(RowRole::TrailingColor);
            p->setPen(tc.isValid() ? tc.value<QColor>() : colors::text);
            const QRectF tr = pill.isEmpty() ? area : area.adjusted(0, 0, 0, -area.height() / 2);
            p->drawText(flip(tr), Qt::AlignCenter, trailing);
        }
        if (!pill.isEmpty()) {
            const QColor pc = index.data(RowRole::PillColor).value<QColor>();
            const double top = trailing.isEmpty() ? area.center().y() - 11 : area.center().y() + 2;
            const QRectF pr = flip(QRectF(end - pillW, top, pillW, 22));
            p->setPen(Qt::NoPen);
            p->setBrush(tint(pc, 0.12));
            p->drawRoundedRect(pr, 11, 11);
            p->setPen(pc);
            p->setFont(appFont(11, QFont::Bold));
            p->drawText(pr, Qt::AlignCenter, pill);
        }
        end -= w + 10;
    }

    // A long pill or trailing text can push `end` past `start`; the width then stops at zero
    // rather than going negative.
    const QRectF text(start, card.top() + 8, std::max(0.0, end - start), card.height() - 16);
    const Qt::Alignment lead = Qt::AlignLeading | Qt::AlignVCenter;
    const QVariant progress = index.data(RowRole::Progress);
    const QString subtitle = index.data(RowRole::Subtitle).toString();
    const int subLines = subtitle.isEmpty() ? 0 : int(subtitle.count(u'\n')) + 1;
    const double titleH = 22;
    p->setFont(appFont(14, QFont::Bold));
    p->setPen(colors::text);
    // The height is summed first so that the block can be centred as a whole. Title, bar and one
    // subtitle line make 22 + 12 + 18 = 52, which just fills the text area of a 76 px row.
    const double blockH = titleH + (progress.isValid() ? 12 : 0) + subLines * 18;
    double y = text.center().y() - blockH / 2;
    const QString title =
        p->fontMetrics().elidedText(index.data(RowRole::Title).toString(), Qt::ElideRight, int(text.width()));
    p->drawText(flip(QRectF(text.left(), y, text.width(), titleH)), lead, title);
    y += titleH;
    if (progress.isValid()) {
        const QRectF track = flip(QRectF(text.left(), y + 3, text.width(), 6));
        p->setPen(Qt::NoPen);
        p->setBrush(colors::border);
        p->drawRoundedRect(track, 3, 3);
        // A ratio outside the range, such as 1.2, would otherwise draw the bar beyond its track.
        const double f = std::clamp(progress.toDouble(), 0.0, 1.0);
        // Measured from the start edge and then mirrored, so the bar fills from the right in a
        // right-to-left list.
        const QRectF done = flip(QRectF(text.left(), y + 3, text.width() * f, 6));
        p->setBrush(BrandContext::primary());
        p->drawRoundedRect(done, 3, 3);
        y += 12;
    }
    p->setFont(appFont(12));
    p->setPen(colors::grey);
    for (const QString& line : subtitle.split(u'\n')) {
        // Splitting an empty string still yields one empty entry, which is skipped here.
        if (subtitle.isEmpty()) break;
        const QString shown = p->fontMetrics().elidedText(line, Qt::ElideRight, int(text.width()));
        p->drawText(flip(QRectF(text.left(), y, text.width(), 18)), lead, shown);
        y += 18;
    }
    p->restore();
}

QListView* makeRowList(QWidget* parent, QAbstractItemModel* model, int rowHeight, const char* objectName) {
    auto* list = new QListView(parent);
    list->setObjectName(QLatin1String(objectName));
    list->setModel(model);
    // The view does not take ownership of a delegate, so the list is made its parent to have it
    // deleted along with the list.
    list->setItemDelegate(new RowCardDelegate(rowHeight, list));
    // Lets the view measure one row and reuse the result, which holds because the delegate's
    // sizeHint gives the same height for each index.
    list->setUniformItemSizes(true);
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    return list;
}

}  // namespace zv::desk
