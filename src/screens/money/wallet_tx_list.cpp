/*
 * Shows wallet transactions as painted rows instead of a widget for each. setTransactions()
 * flattens a list into heading and transaction rows; rowData() turns a transaction into text,
 * colour and icon through txFace() when a role is asked for, and the delegate paints from those
 * roles. Whether HeadingRole holds a valid value is the test that tells the two kinds of row
 * apart, in sizing, painting and fitting alike. The list view has a fixed height, so
 * fitWalletTxList() has to run again after the model's rows change.
 */
#include "screens/money/wallet_tx_list.h"

#include <QListView>
#include <QPainter>

#include "data/app_store.h"
#include "screens/money/wallet_kit.h"
#include "ui/bidi.h"
#include "ui/card_list.h"
#include "ui/format.h"
#include "ui/theme.h"

namespace zv {

TxFace txFace(const AppStore& store, const WalletTx& tx, bool withWallet) {
    TxFace f;
    const double delta = tx.walletDelta();
    f.icon = walletKindIcon(tx.kind);
    // Zero counts as money in: a delta of 0 is green and its amount gets a plus sign, while a
    // negative delta brings its own minus from qty().
    f.color = delta >= 0 ? colors::green : colors::red;
    f.title = tx.label();
    QStringList parts{ltr(fmtTime(tx.date))};
    if (withWallet)
        if (auto w = store.walletById(tx.walletId)) parts << w->name;
    if (!tx.phone.isEmpty()) parts << ltr(tx.phone);
    if (!tx.note.isEmpty()) parts << tx.note;
    if (!tx.by.isEmpty()) parts << tx.by;
    f.subtitle = parts.join(QStringLiteral(" • "));
    f.amount = ltr(delta >= 0 ? QStringLiteral("+") + qty(delta) : qty(delta));
    if (const double profit = tx.feeProfit(); profit > 0) f.profit = QStringLiteral("عمولة ") + qty(profit);
    return f;
}

// ---- WalletTxModel ----

WalletTxModel::WalletTxModel(const AppStore& store, bool withWallet, QObject* parent)
    : RowListModel(parent), store_(store), withWallet_(withWallet) {}

// The headings compare neighbours, so transactions of one day have to stand together: days A, A, B
// give the rows A, tx, tx, B, tx, but A, B, A would give A two headings. The limit counts
// transactions, not headings.
void WalletTxModel::setTransactions(const std::vector<std::shared_ptr<const WalletTx>>& txs,
                                    std::size_t limit, bool headings) {
    refill([&](std::vector<WalletTxRow>& list) {
        const std::size_t shown = std::min(txs.size(), limit);
        // An estimate of one heading per four transactions, to save reallocations: 20 shown
        // reserve room for 26 rows. More headings than that still fit, as the vector grows.
        list.reserve(shown + (headings ? shown / 4 + 1 : 0));
        QString lastDay;
        for (std::size_t i = 0; i < shown; ++i) {
            // A heading before the first transaction and wherever the day differs from the one before.
            if (headings) {
                const QString day = fmtDay(txs[i]->date);
                if (i == 0 || day != lastDay) list.push_back(WalletTxRow{day, nullptr});
                lastDay = day;
            }
            list.push_back(WalletTxRow{QString(), txs[i]});
        }
    });
}

int WalletTxModel::transactionRows() const {
    return int(
        std::count_if(rows().begin(), rows().end(), [](const WalletTxRow& r) { return r.tx != nullptr; }));
}

int WalletTxModel::headingRows() const {
    return rowCount() - transactionRows();
}

QVariant WalletTxModel::rowData(const WalletTxRow& row, int role) const {
    if (!row.tx) return role == HeadingRole ? QVariant(row.day) : QVariant();
    // The id and the heading test are answered before txFace() is called, so measuring the rows
    // builds no texts.
    if (role == TxRole) return row.tx->id;
    if (role == HeadingRole) return {};
    // Worked out when drawn: only the rows in view cost anything.
    const TxFace f = txFace(store_, *row.tx, withWallet_);
    switch (role) {
        case TitleRole:
            return f.title;
        case SubtitleRole:
            return f.subtitle;
        case AmountRole:
            return f.amount;
        case ColorRole:
            return f.color;
        case ProfitRole:
            return f.profit;
        case IconRole:
            return f.icon ? QVariant(int(*f.icon)) : QVariant();
        default:
            return {};
    }
}

// ---- WalletTxDelegate ----

QSize WalletTxDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const bool heading = index.data(WalletTxModel::HeadingRole).isValid();
    return {1, heading ? kHeadingHeight : kTileHeight};
}

void WalletTxDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // AlignLeading and AlignTrailing below follow the painter's direction, so without this the
    // text would not mirror along with the circle and the amount, which are placed by rtl.
    p->setLayoutDirection(option.direction);
    const bool rtl = option.direction == Qt::RightToLeft;
    const QVariant heading = index.data(WalletTxModel::HeadingRole);
    if (heading.isValid()) {
        p->setPen(colors::grey);
        p->setFont(appFont(13, QFont::Bold));
        p->drawText(QRectF(option.rect).adjusted(4, 6, -4, 0), Qt::AlignLeading | Qt::AlignVCenter,
                    ltr(heading.toString()));
        p->restore();
        return;
    }
    const QRectF card = QRectF(option.rect).adjusted(0, 3, 0, -3);
    paintCard(*p, card);
    const QColor color = index.data(WalletTxModel::ColorRole).value<QColor>();

    // The kind's icon in a circle of radius 18 at the start edge.
    const QRectF circle(rtl ? card.right() - 10 - 36 : card.left() + 10, card.center().y() - 18, 36, 36);
    QColor tint = color;
    tint.setAlphaF(0.10);
    p->setPen(Qt::NoPen);
    p->setBrush(tint);
    p->drawEllipse(circle);
    if (const QVariant icon = index.data(WalletTxModel::IconRole); icon.isValid())
        p->drawPixmap(QPointF(circle.center().x() - 9, circle.center().y() - 9),
                      iconPixmap(Icon(icon.toInt()), color, 18));

    // The signed amount at the end edge, the commission under it.
    const QString amount = index.data(WalletTxModel::AmountRole).toString();
    const QString profit = index.data(WalletTxModel::ProfitRole).toString();
    const QFont amountFont = appFont(15, QFont::ExtraBold), profitFont = appFont(11);
    const double endW = std::max(QFontMetrics(amountFont).horizontalAdvance(amount),
                                 profit.isEmpty() ? 0 : QFontMetrics(profitFont).horizontalAdvance(profit)) +
                        4;
    const QRectF end(rtl ? card.left() + 10 : card.right() - 10 - endW, card.top(), endW, card.height());
    p->setPen(color);
    p->setFont(amountFont);
    if (profit.isEmpty()) {
        p->drawText(end, Qt::AlignTrailing | Qt::AlignVCenter, amount);
    } else {
        // A 64-pixel row leaves a card of 58. In it the amount takes 8 to 29 and the commission 29
        // to 50, the same bands as title and subtitle, so the lines sit level.
        p->drawText(end.adjusted(0, 8, 0, -end.height() / 2), Qt::AlignTrailing | Qt::AlignVCenter, amount);
        p->setPen(colors::purple);
        p->setFont(profitFont);
        p->drawText(end.adjusted(0, end.height() / 2, 0, -8), Qt::AlignTrailing | Qt::AlignVCenter, profit);
    }

    // Title over subtitle between the two.
    const double textL = rtl ? end.right() + 10 : circle.right() + 10;
    const double textR = rtl ? circle.left() - 10 : end.left() - 10;
    // Left to right, in a card from 0 to 360 with endW 84, the amount starts at 266 and the text
    // runs from 56 to 256. On a very narrow card the width stops at 0 instead of turning negative.
    const QRectF text(textL, card.top() + 8, std::max(0.0, textR - textL), card.height() - 16);
    p->setPen(colors::text);
    p->setFont(appFont(14, QFont::Bold));
    p->drawText(text.adjusted(0, 0, 0, -text.height() / 2), Qt::AlignLeading | Qt::AlignVCenter,
                p->fontMetrics().elidedText(index.data(WalletTxModel::TitleRole).toString(), Qt::ElideRight,
                                            int(text.width())));
    p->setPen(colors::grey);
    p->setFont(appFont(12));
    p->drawText(text.adjusted(0, text.height() / 2, 0, 0), Qt::AlignLeading | Qt::AlignVCenter,
                isolateLtrRuns(p->fontMetrics().elidedText(index.data(WalletTxModel::SubtitleRole).toString(),
                                                           Qt::ElideRight, int(text.width()))));
    p->restore();
}

QListView* makeWalletTxList(QWidget* parent, WalletTxModel* model) {
    auto* list = new QListView(parent);
    list->setObjectName(QStringLiteral("txList"));
    list->setModel(model);
    // setItemDelegate() does not take ownership, so the delegate gets the list as its parent. The
    // list does not own the model either.
    list->setItemDelegate(new WalletTxDelegate(list));
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setResizeMode(QListView::Adjust);
    list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return list;
}

void fitWalletTxList(QListView* list) {
    // Two headings and five transactions make 2 * 30 + 5 * 64 = 380; an empty model adds nothing
    // to the frame and padding. The heights must agree with sizeHint(), or rows would be cut off
    // or space left below.
    const int rows = list->model()->rowCount();
    int height = 0;
    for (int i = 0; i < rows; ++i)
        height += list->model()->index(i, 0).data(WalletTxModel::HeadingRole).isValid()
                      ? WalletTxDelegate::kHeadingHeight
                      : WalletTxDelegate::kTileHeight;
    // And the room the theme's frame and padding take above and below the rows.
    list->ensurePolished();
    // Height minus contents height is the frame and padding, whatever height the list has now. The
    // style is polished first so that contentsRect() already counts the padding.
    list->setFixedHeight(height + list->height() - list->contentsRect().height());
}

}  // namespace zv
