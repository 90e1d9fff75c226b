#pragma once

// A wallet's transactions as a long list: one model row per transaction, with a day heading row
// before the first transaction of each day, painted by one delegate.

#include <QAbstractListModel>
#include <QColor>
#include <QStyledItemDelegate>
#include <memory>
#include <optional>
#include <vector>

#include "data/store_data.h"
#include "ui/icons.h"
#include "ui/row_model.h"

class QListView;

namespace zv {

class AppStore;

// What a transaction's row shows, worked out when the row is painted.
struct TxFace {
    std::optional<Icon> icon;
    QColor color;      // green for money into the wallet (or none), red for money out
    QString title;     // the kind's label
    QString subtitle;  // time • wallet • phone • note • cashier, the parts that exist
    QString amount;    // signed, written left to right
    QString profit;    // "عمولة " + the commission; empty when there is none
};
TxFace txFace(const AppStore& store, const WalletTx& tx, bool withWallet);

// A row of the list: a day heading or one transaction.
struct WalletTxRow {
    QString day;  // set on a heading row
    std::shared_ptr<const WalletTx> tx;
};

class WalletTxModel final : public RowListModel<WalletTxRow> {
    Q_OBJECT
  public:
    enum Role {
        HeadingRole = Qt::UserRole + 1,  // the day "yyyy/MM/dd" on a heading row; none on a transaction
        TitleRole,
        SubtitleRole,
        AmountRole,
        ColorRole,
        ProfitRole,
        IconRole,  // int(Icon), or none
        TxRole,    // the transaction's id
    };
    WalletTxModel(const AppStore& store, bool withWallet, QObject* parent = nullptr);
    // The first `limit` transactions of the list, in its order, under their day headings (or with
    // none, for a list of one day under a title of its own).
    void setTransactions(const std::vector<std::shared_ptr<const WalletTx>>& txs, std::size_t limit,
                         bool headings = true);
    int transactionRows() const;
    int headingRows() const;

  protected:
    QVariant rowData(const WalletTxRow& row, int role) const override;

  private:
    const AppStore& store_;
    bool withWallet_;
};

// Paints a day heading in grey bold and a transaction as a compact card.
class WalletTxDelegate final : public QStyledItemDelegate {
  public:
    static constexpr int kHeadingHeight = 30;
    static constexpr int kTileHeight = 64;
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A list that is as tall as its rows and does not scroll itself: it sits inside a scrolling page
// and paints only the rows in view.
QListView* makeWalletTxList(QWidget* parent, WalletTxModel* model);
// Makes the list as tall as its rows (after the model changed).
void fitWalletTxList(QListView* list);

}  // namespace zv
