/*
 * Shows the cash balance, today's flow and the latest moves, and records expenses and deposits. A
 * store change that touches a CashMove runs refresh(), which rewrites the two labels and resets
 * the model; the delegate then paints each row from the model's roles. The model keeps only a row
 * count and reads the moves from the store, so it has to be reset after each change. recordMove()
 * writes to the store and does not update the view itself. The sign of an amount carries its
 * direction throughout: below zero is money out.
 */
#include "screens/office/safe_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

#include "data/app_store.h"
#include "data/money.h"
#include "ui/dialogs.h"
#include "ui/flow_layout.h"
#include "ui/format.h"
#include "ui/navigator.h"
#include "ui/page_frame.h"
#include "ui/store_follow.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

namespace {
// Offered only for an expense. The position in this list becomes part of the chip's object name,
// so reordering the notes renames the chips.
const QStringList kQuickNotes{QStringLiteral("كهرباء"),     QStringLiteral("إيجار"), QStringLiteral("مرتبات"),
                              QStringLiteral("نقل وتوصيل"), QStringLiteral("صيانة"), QStringLiteral("ضيافة")};

// One compact card per move: the arrow circle, note over kind and date, the signed amount.
class CashMoveDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The height is the same for every row, which the list relies on through
    // setUniformItemSizes(). Of the 66 pixels, 3 above and 3 below are the gap, leaving a card of
    // 60.
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex&) const override {
        return {o.rect.width(), 66};
    }

    // All positions are computed by hand, so right-to-left is mirrored by hand too. In a
    // left-to-right row 400 wide, the card spans 12 to 388, the circle 22 to 62, the text 72 to
    // 240 and the amount 248 to 378.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The view uses one painter for many rows, so pen, brush and font are put back at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(option.rect).adjusted(12, 3, -12, -3);
        QPainterPath path;
        path.addRoundedRect(card, 12, 12);
        p->fillPath(path, colors::surface);
        p->setPen(colors::border);
        p->drawPath(path);

        const bool out = index.data(CashMoveModel::OutRole).toBool();
        const QColor color = out ? colors::error : colors::green;
        const bool rtl = option.direction == Qt::RightToLeft;
        const QRectF circle(rtl ? card.right() - 50 : card.left() + 10, card.center().y() - 20, 40, 40);
        QColor tint = color;
        // The disc uses the arrow's own colour at 12% opacity, so the two match for both
        // directions.
        tint.setAlphaF(0.12);
        p->setPen(Qt::NoPen);
        p->setBrush(tint);
        p->drawEllipse(circle);
        // An arrow of 18: up for money out, down for money in.
        const QPointF c = circle.center();
        // y grows downwards, so dir 1 puts the tip 9 below the centre with its wings at 3 below,
        // and dir -1 puts them at 9 and 3 above. The same two drawing calls serve both arrows.
        const double dir = out ? -1 : 1;
        QPen pen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        p->drawLine(QPointF(c.x(), c.y() - 9 * dir), QPointF(c.x(), c.y() + 9 * dir));
        p->drawPolyline(QPolygonF({QPointF(c.x() - 6, c.y() + 3 * dir), QPointF(c.x(), c.y() + 9 * dir),
                                   QPointF(c.x() + 6, c.y() + 3 * dir)}));

        // The amount has a fixed column of 130 at the end opposite the circle; the note gets
        // whatever is left between them.
        const QRectF end = rtl ? QRectF(card.left() + 10, card.top(), 130, card.height())
                               : QRectF(card.right() - 140, card.top(), 130, card.height());
        p->setPen(color);
        p->setFont(appFont(14, QFont::ExtraBold));
        p->drawText(end, Qt::AlignVCenter | Qt::AlignTrailing,
                    index.data(CashMoveModel::AmountRole).toString());

        // The 18 taken off the width is the gap of 10 next to the circle plus the gap of 8 next to
        // the amount.
        const QRectF text = rtl ? QRectF(end.right() + 8, card.top() + 8, circle.left() - end.right() - 18,
                                         card.height() - 16)
                                : QRectF(circle.right() + 10, card.top() + 8,
                                         end.left() - circle.right() - 18, card.height() - 16);
        // The text area is 60 - 16 = 44 high, so the note and the subtitle get 22 each.
        const QRectF top = text.adjusted(0, 0, 0, -text.height() / 2);
        const QRectF bottom = text.adjusted(0, text.height() / 2, 0, 0);
        p->setPen(colors::text);
        p->setFont(appFont(14, QFont::Bold));
        // The font is set before this, because fontMetrics() measures with the painter's current
        // font; a note too long for the column is cut with an ellipsis.
        p->drawText(top, Qt::AlignVCenter | Qt::AlignLeading,
                    p->fontMetrics().elidedText(index.data(CashMoveModel::NoteRole).toString(),
                                                Qt::ElideRight, int(top.width())));
        p->setPen(colors::grey);
        p->setFont(appFont(12));
        p->drawText(bottom, Qt::AlignVCenter | Qt::AlignLeading,
                    index.data(CashMoveModel::SubtitleRole).toString());
        p->restore();
    }
};

}  // namespace

// ---- CashMoveModel ----

CashMoveModel::CashMoveModel(const AppStore& store, QObject* parent)
    : QAbstractListModel(parent), store_(store) {
    // With 250 moves in the store this gives 100 rows, with 7 it gives 7. The comparison is made
    // in size_t and the result always fits an int.
    rows_ = int(std::min<size_t>(store_.cash.size(), kShown));
}

// The list is flat: an actual row has no children, so only the invalid root index reports rows.
int CashMoveModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

// Row i is entry i of the store's list, so the order shown is the store's own.
QVariant CashMoveModel::data(const QModelIndex& index, int role) const {
    // rows_ dates from the last refresh(), while the store may have become shorter since. The
    // check against the live size prevents a read past its end in between.
    if (!index.isValid() || index.row() >= rows_ || size_t(index.row()) >= store_.cash.size()) return {};
    const CashMove& m = *store_.cash[size_t(index.row())];
    switch (role) {
        case NoteRole:
            return m.note;
        case SubtitleRole:
            return m.kindLabel() + QStringLiteral("  •  ") + fmtDate(m.date);
        case AmountRole:
            return money(m.amount);
        case OutRole:
            // An amount of exactly zero counts as money in.
            return m.amount < 0;
        default:
            return {};
    }
}

// Until this is called, rowCount() keeps returning the old number even if the store has changed,
// so the view never sees the count move without a reset.
void CashMoveModel::refresh() {
    // The rows are read from the store when drawn; a reset is enough for any change.
    beginResetModel();
    // The count may change only between the begin and end calls; the view drops what it knew about
    // the rows and asks again afterwards.
    rows_ = int(std::min<size_t>(store_.cash.size(), kShown));
    endResetModel();
}

// ---- SafeScreen ----

SafeScreen::SafeScreen(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    // The page is asked for no body of its own; the content goes straight into the screen's
    // column, and the list at the bottom does the scrolling.
    QVBoxLayout* col =
        makePageFrame(this, "safeScreen", QStringLiteral("الخزنة والمصروفات"), {.body = PageBody::none})
            .screen;

    auto* body = new QVBoxLayout();
    body->setContentsMargins(14, 14, 14, 0);
    body->setSpacing(12);
    col->addLayout(body, 1);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("balancePanel"));
    // QLabel is a kind of QFrame, so a rule for plain QFrame would paint the gradient behind each
    // label as well. The object name limits it to the panel.
    panel->setStyleSheet(
        QStringLiteral("QFrame#balancePanel { border-radius: 20px; background: qlineargradient("
                       "x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2); }"
                       "QFrame#balancePanel QLabel { color: white; }")
            .arg(colors::cashGreen.name(), colors::cashGreenDeep.name()));
    auto* pc = new QVBoxLayout(panel);
    pc->setContentsMargins(18, 16, 18, 16);
    pc->setSpacing(4);
    auto* caption = new QLabel(QStringLiteral("رصيد الخزنة الحالي"), panel);
    caption->setFont(appFont(14));
    pc->addWidget(caption);
    balance_ = new QLabel(panel);
    balance_->setObjectName(QStringLiteral("balance"));
    balance_->setFont(appFont(30, QFont::ExtraBold));
    pc->addWidget(balance_);
    today_ = new QLabel(panel);
    today_->setObjectName(QStringLiteral("today"));
    today_->setFont(appFont(13, QFont::DemiBold));
    today_->setWordWrap(true);
    pc->addWidget(today_);
    body->addWidget(panel);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    auto* expense = new QPushButton(makeIcon(Icon::Money, Qt::white), QStringLiteral("تسجيل مصروف"), this);
    expense->setObjectName(QStringLiteral("expense"));
    expense->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; }").arg(colors::error.name()));
    auto* deposit = new QPushButton(brandIcon(Icon::Add), QStringLiteral("إيداع نقدي"), this);
    deposit->setObjectName(QStringLiteral("deposit"));
    deposit->setProperty("variant", QStringLiteral("outlined"));
    // Both buttons run the same coroutine and differ only in the flag; the returned task is
    // dropped and the dialog carries on by itself.
    connect(expense, &QPushButton::clicked, this, [this] { recordMove(true); });
    connect(deposit, &QPushButton::clicked, this, [this] { recordMove(false); });
    buttons->addWidget(expense, 1);
    buttons->addWidget(deposit, 1);
    body->addLayout(buttons);
    body->addWidget(new SectionTitle(QStringLiteral("حركة الخزنة"), nullptr, this));

    // Must exist before refresh() is called below, because refresh() resets it.
    model_ = new CashMoveModel(ctx_.store, this);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("moves"));
    list_->setModel(model_);
    // A view does not take ownership of its delegate; the list is passed as parent so that the two
    // are deleted together.
    list_->setItemDelegate(new CashMoveDelegate(list_));
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    body->addWidget(list_, 1);

    // Changes that touch no cash move are filtered out, so unrelated edits do not reset the list.
    followStore(
        this, ctx_.store, [](const StoreChange& c) { return c.touches<CashMove>(); }, [this] { refresh(); });
    refresh();
}

void SafeScreen::refresh() {
    const AppStore& store = ctx_.store;
    // The balance is asked of the store and not summed from the rows, which stop at kShown.
    balance_->setText(money(store.cashBalance()));
    const AppStore::CashFlow flow = store.cashFlow(store.todayStart(), std::nullopt);
    today_->setText(QStringLiteral("وارد اليوم: ") + money(flow.in) + QStringLiteral("     منصرف اليوم: ") +
                    money(flow.out));
    model_->refresh();
}

// Runs as a coroutine across the dialog, so everything after the wait goes through guard and self
// instead of dlg and this.
QCoro::Task<> SafeScreen::recordMove(bool expense) {
    QPointer<SafeScreen> self(this);
    auto* dlg =
        new KitDialog(this, expense ? QStringLiteral("تسجيل مصروف") : QStringLiteral("إيداع نقدي في الخزنة"));
    dlg->setObjectName(QStringLiteral("cashMove"));
    auto* amount = new TextField(QStringLiteral("المبلغ"), dlg);
    amount->setObjectName(QStringLiteral("amount"));
    amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    dlg->body()->addWidget(amount);
    auto* note = new TextField(QStringLiteral("البيان"), dlg);
    note->setObjectName(QStringLiteral("note"));
    dlg->body()->addWidget(note);
    if (expense) {
        auto* chips = new QWidget(dlg);
        auto* flow = new FlowLayout(chips, 6);
        for (int i = 0; i < kQuickNotes.size(); ++i) {
            auto* chip = new QPushButton(kQuickNotes[i], chips);
            chip->setObjectName(QStringLiteral("quick_%1").arg(i));
            chip->setProperty("variant", QStringLiteral("tonal"));
            chip->setStyleSheet(
                QStringLiteral("QPushButton { min-height: 32px; padding: 0 12px; font-size: 13px; }"));
            // The chip replaces the whole note, which can still be edited afterwards. Passing note
            // as the context ends the connection when the field is deleted.
            connect(chip, &QPushButton::clicked, note,
                    [note, text = kQuickNotes[i]] { note->setText(text); });
            flow->addWidget(chip);
        }
        dlg->body()->addWidget(chips);
    }
    dlg->addNoAction(QStringLiteral("إلغاء"));
    dlg->addYesAction(QStringLiteral("حفظ"));
    amount->setFocus();
    // The dialog is a child of the screen and goes with it if the screen is closed during the
    // wait; the fields must not be read then.
    QPointer<QDialog> guard(dlg);
    const int answer = co_await runDialog(dlg);
    if (!guard) co_return;
    const double value = parseNum(amount->text());
    const QString typed = note->text().trimmed();
    // Comes after both fields were read and before the checks, so the dialog is also removed when
    // the user cancels or the amount is refused.
    guard->deleteLater();
    // Written as !(value > 0) so that a value that is not a number is refused too, along with zero
    // and negatives; value <= 0 would let it pass.
    if (answer != QDialog::Accepted || !(value > 0) || !self) co_return;

    AppStore& store = self->ctx_.store;
    // The balance is read now, after the dialog: other moves may have come in meanwhile.
    if (expense && value - store.cashBalance() > kDueEps) {
        toast(self, QStringLiteral("رصيد الخزنة غير كافٍ"), true);
        co_return;
    }
    // A note left blank, or made of spaces only, is replaced by the plain word for the kind of
    // move, so a row is never without text.
    const QString text = !typed.isEmpty() ? typed
                         : expense        ? QStringLiteral("مصروف")
                                          : QStringLiteral("إيداع");
    // The dialog takes a positive amount in both cases and the sign is added here: an expense of
    // 150 is stored as -150, which the list then shows with the upward arrow in the error colour.
    if (expense)
        store.addCash(QStringLiteral("expense"), text, -value);
    else
        store.addCash(QStringLiteral("deposit"), text, value);
    toast(self, QStringLiteral("تم التسجيل"));
}

}  // namespace zv
