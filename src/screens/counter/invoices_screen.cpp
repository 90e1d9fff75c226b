/*
 * Draws the shop's invoices in two views: a list split over three tabs, and a page showing one
 * invoice as a receipt-like card with share, print and installment plan buttons. A tab's model
 * filters the store's invoices, a delegate paints the rows, and a click pushes the detail page
 * with the invoice of that row. The detail page builds its card once and then rewrites the texts
 * in place. Both views read the shared store again when it reports a change that concerns them.
 * The card paints its own texts at the places its layouts give them, so text changes need a
 * relayout afterwards.
 */
#include "screens/counter/invoices_screen.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "data/app_store.h"
#include "data/money.h"
#include "print/print_actions.h"
#include "ui/bidi.h"
#include "ui/card_list.h"
#include "ui/format.h"
#include "ui/messaging.h"
#include "ui/navigator.h"
#include "ui/page_frame.h"
#include "ui/store_follow.h"
#include "ui/tafqeet.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

namespace {

// Above 0.01, where a remainder of exactly 0.01 that subtraction left a bit over still counts as none.
bool owes(double remaining) {
    // The extra 1e-9 absorbs binary rounding: a difference such as 100.01 - 100 can come out
    // slightly above 0.01, and a bare comparison with that limit would then report a debt.
    return remaining > kMoneyEps + 1e-9;
}

// Card row: number badge, party and date, total over the pill.
class InvoiceTileDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex&) const override {
        // The fixed height is what lets the view treat its rows as uniform. The offsets in paint()
        // are worked out for it: 76 less the 4 pixel margins leaves a card 68 high.
        return {o.rect.width(), 76};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The view hands the same painter on to the next row, so pen, brush, font and render hint
        // are put back at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(option.rect).adjusted(10, 4, -10, -4);
        paintCard(*p, card);
        const bool rtl = option.direction == Qt::RightToLeft;
        const QColor badgeColor =
            index.data(InvoiceListModel::SaleRole).toBool() ? colors::blue : colors::purple;
        // The badge sits 10 pixels inside the card's leading edge: from the right that is 54,
        // being 44 of badge and 10 of gap. Taking 22 from the centre line, half of its height,
        // centres it vertically.
        const QRectF badge(rtl ? card.right() - 54 : card.left() + 10, card.center().y() - 22, 44, 44);
        QColor tint = badgeColor;
        tint.setAlphaF(0.12);
        p->setPen(Qt::NoPen);
        p->setBrush(tint);
        p->drawEllipse(badge);
        p->setPen(badgeColor);
        p->setFont(appFont(13, QFont::ExtraBold));
        p->drawText(badge, Qt::AlignCenter, index.data(InvoiceListModel::NumberRole).toString());

        // The text gets what the badge and the totals leave. 64 is the badge's 10 + 44 plus a gap
        // of 10, and 130 is the total's 120 plus its margin of 10. A row 360 wide has a card of
        // 340, which leaves 340 - 130 - 64 = 146 for the text.
        const QRectF text =
            rtl ? QRectF(card.left() + 130, card.top() + 8, card.width() - 130 - 64, card.height() - 16)
                : QRectF(card.left() + 64, card.top() + 8, card.width() - 130 - 64, card.height() - 16);
        p->setPen(colors::text);
        p->setFont(appFont(14, QFont::Bold));
        // The area is cut in half: the party's name in the upper part, the date in the lower one.
        p->drawText(text.adjusted(0, 0, 0, -text.height() / 2), Qt::AlignVCenter | Qt::AlignLeading,
                    index.data(InvoiceListModel::TitleRole).toString());
        p->setPen(colors::grey);
        p->setFont(appFont(12));
        p->drawText(text.adjusted(0, text.height() / 2, 0, 0), Qt::AlignVCenter | Qt::AlignLeading,
                    isolateLtrRuns(index.data(InvoiceListModel::DateRole).toString()));

        // The total's column mirrors with the direction: 120 wide and 10 from the trailing edge,
        // so it ends exactly where the text area begins.
        const QRectF end = rtl ? QRectF(card.left() + 10, card.top() + 8, 120, card.height() - 16)
                               : QRectF(card.right() - 130, card.top() + 8, 120, card.height() - 16);
        p->setPen(colors::text);
        p->setFont(appFont(14, QFont::ExtraBold));
        p->drawText(end.adjusted(0, 0, 0, -end.height() / 2), Qt::AlignCenter,
                    isolateLtrRuns(index.data(InvoiceListModel::TotalRole).toString()));
        const QColor pc = index.data(InvoiceListModel::PillColorRole).value<QColor>();
        // The direction marks are added before measuring, so the pill's width is taken from the
        // very string that is drawn in it.
        const QString pt = isolateLtrRuns(index.data(InvoiceListModel::PillRole).toString());
        p->setFont(appFont(11, QFont::Bold));
        // Measured with the painter's current font, so the font has to be set first. The 16 gives
        // 8 pixels on either side: a text 50 wide gets a pill of 66.
        const double w = p->fontMetrics().horizontalAdvance(pt) + 16;
        // The column is 52 high, so starting 4 below its centre with a height of 22 ends the pill
        // exactly on the column's lower edge, 26 below the centre.
        const QRectF pill(end.center().x() - w / 2, end.center().y() + 4, w, 22);
        QColor pbg = pc;
        pbg.setAlphaF(0.12);
        p->setPen(Qt::NoPen);
        p->setBrush(pbg);
        // A radius of 11 is half of the height, which makes the ends full half circles.
        p->drawRoundedRect(pill, 11, 11);
        p->setPen(pc);
        p->drawText(pill, Qt::AlignCenter, pt);
        p->restore();
    }
};

// Decides the tab from type and source. Sales takes a sale only when its source is "pos", Online a
// sale that counts as online, and Purchases whatever is not a sale, whatever its source.
bool inTab(const Invoice& inv, InvoiceListModel::Tab tab) {
    switch (tab) {
        case InvoiceListModel::Tab::Sales:
            return inv.type == u"sale" && inv.source == u"pos";
        case InvoiceListModel::Tab::Online:
            return inv.type == u"sale" && inv.isOnline();
        case InvoiceListModel::Tab::Purchases:
            return inv.type != u"sale";
    }
    // Reached only by a tab value outside the enum. The switch has no default, so a compiler that
    // warns about unhandled enum values can point out a newly added tab.
    return false;
}

}  // namespace

// The first matching state wins, so the order matters: a return is labelled as a return even with
// money outstanding, and an unpaid amount hides the source. The paid pill is what is left when no
// earlier test matched.
InvoicePill invoicePill(const Invoice& invoice) {
    const double remaining = invoiceRemaining(invoice);
    if (invoice.returnOf) return {QStringLiteral("مرتجع"), colors::orange};
    if (owes(remaining)) return {QStringLiteral("متبقي ") + money(remaining), colors::error};
    if (invoice.source == u"tovrix") return {QStringLiteral("Tovrix"), colors::blue};
    return {QStringLiteral("مدفوعة"), colors::green};
}

// Builds the message line by line, and the last line ends in a newline too. A null tradeIn leaves
// out the trade-in lines, and tradeInProductName is then not read.
QString invoiceShareText(const AppSettings& settings, const Invoice& inv, const UsedBuy* tradeIn,
                         const QString& tradeInProductName) {
    QString t;
    auto line = [&t](const QString& s) { t += s + u'\n'; };
    // WhatsApp shows text between asterisks in bold; the total below uses the same marks.
    line(u'*' + settings.storeName + u'*');
    line(inv.typeLabel() + QStringLiteral(" رقم ") + QString::number(inv.number));
    line(QStringLiteral("التاريخ: ") + fmtDate(inv.date));
    line(QStringLiteral("العميل: ") + inv.partyName);
    line(QStringLiteral("----------------"));
    for (const Line& l : inv.lines) {
        // The line total is worked out here from quantity and price: 2 at 150 gives 300. The
        // invoice's discount is not spread over the lines but has its own line below.
        line(QStringLiteral("• ") + l.name + QStringLiteral(" × ") + qty(l.qty) + QStringLiteral(" = ") +
             money(l.qty * l.price));
        for (const QString& s : l.serials) line(QStringLiteral("   IMEI ") + s);
    }
    line(QStringLiteral("----------------"));
    if (inv.discount > 0) line(QStringLiteral("الخصم: ") + money(inv.discount));
    line(QStringLiteral("*الإجمالي: ") + money(inv.total()) + u'*');
    line(QStringLiteral("المدفوع: ") + money(inv.paid));
    if (tradeIn) {
        line(QStringLiteral("منها استبدال جهاز ") + tradeInProductName + QStringLiteral(": ") +
             money(tradeIn->price));
        // The traded-in device counts as part of the paid amount, so the cash is the rest: 5000
        // paid with a device taken at 3000 gives 2000 in cash.
        line(QStringLiteral("والكاش: ") + money(inv.paid - tradeIn->price));
    }
    const double remaining = invoiceRemaining(inv);
    if (owes(remaining)) line(QStringLiteral("المتبقي: ") + money(remaining));
    line(settings.footer);
    return t;
}

// ---- InvoiceListModel ----

InvoiceListModel::InvoiceListModel(AppStore& store, Tab tab, QObject* parent)
    : RowListModel(parent), store_(store), tab_(tab) {
    // Filled at once, so a new model has its rows before a view is attached to it.
    refresh();
}

// Turns an invoice into the ready-made strings and colours that the delegate paints. Roles not
// handled here, the display role among them, give an invalid QVariant, so a view without the
// delegate would show blank rows.
QVariant InvoiceListModel::rowData(const std::shared_ptr<const Invoice>& invoice, int role) const {
    const Invoice& inv = *invoice;
    switch (role) {
        case NumberRole:
            return QString::number(inv.number);
        case TitleRole:
        case Qt::AccessibleTextRole:
            return inv.partyName;
        case DateRole:
            return fmtDate(inv.date);
        case TotalRole:
            return money(inv.total());
        case PillRole:
            // Text and colour come from the same function, so the two roles agree for a given
            // invoice.
            return invoicePill(inv).text;
        case PillColorRole:
            return invoicePill(inv).color;
        case SaleRole:
            return inv.type == u"sale";
        default:
            return {};
    }
}

void InvoiceListModel::refresh() {
    // Rebuilds the tab's rows by scanning the store's list from front to back, which keeps the
    // store's order. The rows share the store's invoice objects rather than copying them.
    refill([this](std::vector<std::shared_ptr<const Invoice>>& shown) {
        for (const auto& inv : store_.invoices)
            if (inTab(*inv, tab_)) shown.push_back(inv);
    });
}

// ---- InvoicesScreen ----

InvoicesScreen::InvoicesScreen(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    QVBoxLayout* col =
        makePageFrame(this, "invoicesScreen", QStringLiteral("الفواتير"), {.body = PageBody::none}).screen;
    auto* tabRow = new QHBoxLayout();
    tabRow->setContentsMargins(12, 6, 12, 6);
    // The order must match InvoiceListModel::Tab, because setTab() casts the button's index to
    // that enum: 0 is Sales, 1 Online, 2 Purchases.
    const QStringList names{QStringLiteral("مبيعات"), QStringLiteral("أونلاين"), QStringLiteral("مشتريات")};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(names[i], this);
        b->setObjectName(QStringLiteral("tab_%1").arg(i));
        b->setCheckable(true);
        b->setProperty("variant", QStringLiteral("text"));
        // The open tab is underlined; the others are grey.
        setRole(b, "tab");
        connect(b, &QPushButton::clicked, this, [this, i] { setTab(i); });
        tabRow->addWidget(b);
        tabs_.push_back(b);
    }
    col->addLayout(tabRow);
    pages_ = new QStackedWidget(this);
    for (int i = 0; i < 3; ++i) {
        // The pages start out empty, with only a layout; setTab() puts the list and the empty
        // notice in when the tab is first opened.
        auto* page = new QWidget(pages_);
        new QVBoxLayout(page);
        page->layout()->setContentsMargins(0, 0, 0, 0);
        pages_->addWidget(page);
    }
    col->addWidget(pages_, 1);
    // A change that touches no invoice is ignored here. Otherwise the lists made so far are
    // refilled, including those of tabs not in front.
    followStore(
        this, ctx_.store, [](const StoreChange& c) { return c.touches<Invoice>(); }, [this] { refresh(); });
    // Comes last because it uses the buttons and pages made above. It also creates the first tab's
    // list.
    setTab(0);
}

// Opens a tab by its index, which must be 0 to 2, as it indexes the vectors unchecked.
void InvoicesScreen::setTab(int tab) {
    // A checkable button flips itself when clicked, so a click on the open tab would uncheck it.
    // Setting the state of the three buttons afterwards restores it. setChecked() does not emit
    // clicked, so this does not call itself again.
    for (int i = 0; i < 3; ++i) tabs_[i]->setChecked(i == tab);
    pages_->setCurrentIndex(tab);
    if (!models_[tab]) {  // each tab's list is made when first shown
        QWidget* page = pages_->widget(tab);
        // The screen owns the model, while the list and the notice belong to the page.
        models_[tab] = new InvoiceListModel(ctx_.store, InvoiceListModel::Tab(tab), this);
        auto* list = new QListView(page);
        list->setObjectName(QStringLiteral("list_%1").arg(tab));
        list->setModel(models_[tab]);
        list->setItemDelegate(new InvoiceTileDelegate(list));
        // Spares the view from measuring every row; it holds as long as the delegate gives rows
        // one height.
        list->setUniformItemSizes(true);
        list->setFrameShape(QFrame::NoFrame);
        list->setSelectionMode(QAbstractItemView::NoSelection);
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        // The invoice is looked up by row at the time of the click, because a refresh may have
        // moved the rows since. The detail screen takes a shared pointer, so it keeps its invoice
        // even if the list drops it. Without a navigator around the screen the click does nothing.
        connect(list, &QListView::clicked, this, [this, tab](const QModelIndex& i) {
            if (auto* nav = Navigator::of(this))
                nav->push(new InvoiceDetailScreen(ctx_, models_[tab]->invoiceAt(i.row())));
        });
        lists_[tab] = list;
        empties_[tab] = new EmptyState(Icon::Receipt, QStringLiteral("لا توجد فواتير"), page);
        page->layout()->addWidget(list);
        page->layout()->addWidget(empties_[tab]);
    }
    // Needed even though a new model is already filled, because this is what chooses between the
    // list and the empty notice.
    refresh();
}

void InvoicesScreen::refresh() {
    for (int i = 0; i < 3; ++i) {
        // A tab that has not been opened has no model, list or notice yet, and all three pointers
        // are null.
        if (!models_[i]) continue;
        models_[i]->refresh();
        const bool none = models_[i]->rowCount() == 0;
        // List and notice share one page, and exactly one of them is visible at a time.
        lists_[i]->setVisible(!none);
        empties_[i]->setVisible(none);
    }
}

// ---- InvoiceDetailScreen ----

// A text the invoice card paints in its layout's place for it, as a plain-text label of the card's
// look would show it: a label of its own for each of the card's dozens of texts would cost its own
// style-sheet pass, layout item and paint each time an invoice is shown.
class InvoiceCardItem final : public QLayoutItem {
  public:
    // `pixelSize` and `weight` 0 keep the card's; an invalid `color` is the card's text colour.
    InvoiceCardItem(const QWidget* card, Qt::Alignment align, int pixelSize = 0, int weight = 0,
                    const QColor& color = {})
        : card_(card), align_(align), pixelSize_(pixelSize), weight_(weight), color_(color) {}

    // Only stores the text and drops the measured size; it does not trigger a layout or a repaint.
    // The caller runs InvoiceCard::relayout() after its changes. An unchanged text keeps its
    // measured size.
    void setText(const QString& text) {
        if (text == text_) return;
        text_ = text;
        size_ = QSize();
    }
    // The measured size can stay, since sizeHint() checks the flag before using it.
    void setShown(bool shown) { shown_ = shown; }
    const QString& text() const { return text_; }
    bool shown() const { return shown_; }

    // Hidden, it takes no room, as a hidden widget would.
    QSize sizeHint() const override { return shown_ ? size() : QSize(0, 0); }
    // Equal to the size hint, so the layout cannot squeeze a text below its natural width; long
    // texts widen the card's minimum instead.
    QSize minimumSize() const override { return sizeHint(); }
    // The layout may give the item more room than its text needs. The alignment then places the
    // text within that room.
    QSize maximumSize() const override { return {QLAYOUTSIZE_MAX, QLAYOUTSIZE_MAX}; }
    Qt::Orientations expandingDirections() const override { return {}; }
    // Reporting a hidden text as empty makes the box layout skip it together with the spacing
    // around it.
    bool isEmpty() const override { return !shown_; }
    void setGeometry(const QRect& rect) override { rect_ = rect; }
    QRect geometry() const override { return rect_; }
    QSizePolicy::ControlTypes controlTypes() const override { return QSizePolicy::Label; }
    // The card's font may have changed since: it is read again.
    void invalidate() override {
        size_ = QSize();
        font_.reset();
    }

    // Called from the card's paint event, so rect_, given by the layout in the card's coordinates,
    // can be used as it is.
    void paint(QPainter& p) const {
        if (!shown_ || text_.isEmpty()) return;
        p.setFont(font());
        p.setPen(color_.isValid() ? color_ : card_->palette().color(QPalette::WindowText));
        // Held to its place, as a label's own surface would hold it.
        p.setClipRect(rect_);
        p.drawText(rect_, flags(), text_);
        // The painter is shared with the card's other texts, so this clip must not stay behind.
        p.setClipping(false);
    }

  private:
    // As a label sets plain text: aligned by the text's own direction, which holds for all of it.
    int flags() const {
        // visualAlignment() swaps left and right for right-to-left text, so an item set to
        // AlignLeft draws Arabic at the right edge and Latin text at the left. Centred items are
        // unaffected.
        const bool rtl = text_.isRightToLeft();
        return int(QStyle::visualAlignment(rtl ? Qt::RightToLeft : Qt::LeftToRight, align_)) |
               (rtl ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight);
    }
    const QFont& font() const {
        // Derived from the card's font on first use and then kept until invalidate() drops it.
        if (!font_) {
            QFont f = card_->font();
            if (pixelSize_) f.setPixelSize(pixelSize_);
            if (weight_) f.setWeight(QFont::Weight(weight_));
            font_ = f;
        }
        return *font_;
    }
    QSize size() const {
        if (!size_.isValid()) {
            // Only the size is wanted, and centring would merely shift the text within the 2000 by
            // 2000 measuring box. The direction flags stay, so the text is measured the way it is
            // drawn.
            const int f = flags() & ~(Qt::AlignVCenter | Qt::AlignHCenter);
            size_ = QFontMetrics(font(), card_).boundingRect(0, 0, 2000, 2000, f, text_).size();
        }
        return size_;
    }

    const QWidget* card_;
    Qt::Alignment align_;
    int pixelSize_;
    int weight_;
    QColor color_;
    QString text_;
    bool shown_ = true;
    QRect rect_;
    // Caches that the const size and paint calls fill on demand: an invalid size means not yet
    // measured, an empty optional means the font is not yet derived.
    mutable QSize size_;
    mutable std::optional<QFont> font_;
};

// A hairline across the card, painted by the card.
class InvoiceCardRule final : public QLayoutItem {
  public:
    // Asks for no width but allows any, so the column stretches it across the card, while the
    // height is held at one pixel.
    QSize sizeHint() const override { return {0, 1}; }
    QSize minimumSize() const override { return {0, 1}; }
    QSize maximumSize() const override { return {QLAYOUTSIZE_MAX, 1}; }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool isEmpty() const override { return false; }
    void setGeometry(const QRect& rect) override { rect_ = rect; }
    QRect geometry() const override { return rect_; }

  private:
    QRect rect_;
};

// The white card of the invoice. Its texts and hairlines are items of its layouts that it paints
// itself; only the logo, the amount in words (which wraps) and the names with serial numbers (rich
// text) are widgets of their own.
class InvoiceCard final : public QFrame {
  public:
    explicit InvoiceCard(QWidget* parent) : QFrame(parent) {}

    InvoiceCardItem* text(Qt::Alignment align, int pixelSize = 0, int weight = 0, const QColor& color = {}) {
        auto* t = new InvoiceCardItem(this, align, pixelSize, weight, color);
        // Kept here only for painting. The item has to be added to one of the card's layouts,
        // which places it and deletes it.
        texts_.push_back(t);
        return t;
    }
    InvoiceCardItem* text(const QString& name, Qt::Alignment align, int pixelSize = 0, int weight = 0,
                          const QColor& color = {}) {
        InvoiceCardItem* t = text(align, pixelSize, weight, color);
        // Names must be unique within the card: a second item with the same name would take over
        // the entry, though both would still be painted.
        named_.insert(name, t);
        return t;
    }
    InvoiceCardRule* rule() {
        auto* r = new InvoiceCardRule;
        rules_.push_back(r);
        return r;
    }
    // Gives null for an unknown name. cardText() relies on that, while setRow() and the screen's
    // refresh() use the result unchecked and so need names that were added before.
    InvoiceCardItem* named(const QString& name) const { return named_.value(name); }
    // A row: its key and value, in a box of their own, which sets them 2 pixels apart from the rows
    // around it while it shows.
    void addRow(QVBoxLayout* column, const QString& row, InvoiceCardItem* key, InvoiceCardItem* value,
                int spacing) {
        auto* box = new QHBoxLayout();
        box->setContentsMargins(0, 2, 0, 2);
        box->setSpacing(spacing);
        box->addItem(key);
        // The key takes the spare width, which pushes the value to the row's far end at its
        // natural width.
        box->setStretch(0, 1);
        box->addItem(value);
        column->addLayout(box);
        rows_.insert(row, box);
    }
    // Updates a row made earlier by addRow(). A null key keeps the present one; an empty but
    // non-null key would clear it.
    void setRow(const QString& row, const QString& value, bool shown, const QString& key) {
        InvoiceCardItem* v = named(row + QStringLiteral("/value"));
        InvoiceCardItem* k = named(row + QStringLiteral("/key"));
        v->setText(value);
        if (!key.isNull()) k->setText(key);
        v->setShown(shown);
        k->setShown(shown);
        // A hidden row's box takes no room either.
        rows_.value(row)->setContentsMargins(0, shown ? 2 : 0, 0, shown ? 2 : 0);
    }
    // The texts and hairlines are laid out again, the card's size with them.
    void relayout() {
        // The row boxes and the grid cache sizes of their own, which invalidating the outer layout
        // does not clear. findChildren() searches recursively and so reaches them.
        for (QLayout* l : findChildren<QLayout*>()) l->invalidate();
        if (layout()) layout()->invalidate();
        // Tells the layout around the card that its preferred size may have changed, for instance
        // after a row was hidden.
        updateGeometry();
        // Needed even if nothing moves: a new text of the same size changes no geometry, so no
        // other step would repaint it.
        update();
    }

  protected:
    void paintEvent(QPaintEvent* e) override {
        // The frame goes first, so that the hairlines and texts end up on top of its background.
        QFrame::paintEvent(e);
        QPainter p(this);
        for (const InvoiceCardRule* r : rules_) p.fillRect(r->geometry(), colors::border);
        for (const InvoiceCardItem* t : texts_) t->paint(p);
    }

  private:
    // Owned by the layouts they are in.
    std::vector<InvoiceCardItem*> texts_;
    std::vector<InvoiceCardRule*> rules_;
    QHash<QString, InvoiceCardItem*> named_;
    // The box of a row by its plain name, such as "r_paid"; named_ holds the two texts of that row
    // as "r_paid/key" and "r_paid/value".
    QHash<QString, QBoxLayout*> rows_;
};

namespace {

constexpr Qt::Alignment kCardLabelAlign = Qt::AlignLeft | Qt::AlignVCenter;  // a label's own

// A row of the card: its key at the start, the value at the end, both in the row's look.
void addCardRow(InvoiceCard* card, QVBoxLayout* column, int spacing, const char* name, const QString& key,
                bool bold = false, const QColor& tone = {}) {
    // The names built here are what setRow() and cardText() look up, so the "/key" and "/value"
    // endings must stay the same in all of them.
    const QString row = QLatin1String(name);
    const int weight = bold ? 700 : 0;
    InvoiceCardItem* k = card->text(row + QStringLiteral("/key"), kCardLabelAlign, 0, weight, tone);
    k->setText(key);
    InvoiceCardItem* v = card->text(row + QStringLiteral("/value"), kCardLabelAlign, 0, weight, tone);
    card->addRow(column, row, k, v, spacing);
}

}  // namespace

InvoiceDetailScreen::InvoiceDetailScreen(AppContext& ctx, std::shared_ptr<const Invoice> invoice,
                                         QWidget* parent)
    : QWidget(parent), ctx_(ctx), store_(ctx.store), invoice_(std::move(invoice)) {
    const PageFrame page =
        makePageFrame(this, "invoiceDetailScreen", QString(), {.margins = {14, 14, 14, 14}, .spacing = -1});
    // The invoice stands the style's spacing below the bar.
    page.screen->setSpacing(-1);
    bar_ = page.bar;
    QWidget* body = page.body;
    QVBoxLayout* bodyCol = page.column;

    card_ = new InvoiceCard(body);
    card_->setObjectName(QStringLiteral("card"));
    // The rules select by object name, so the card must be called "card" and the label for the
    // amount in words "tafqeet". The card's style sheet also applies to its child widgets, which
    // is how it reaches that label.
    card_->setStyleSheet(QStringLiteral("QFrame#card { background: white; border-radius: 16px; }"
                                        "QLabel#tafqeet { color: %1; font-size: 12px; }")
                             .arg(colors::grey.name()));
    // A row spaces its key and value as a row widget's own layout would.
    const int spacing = card_->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, card_);
    auto* c = new QVBoxLayout(card_);
    c->setContentsMargins(16, 16, 16, 16);
    c->addWidget(new AppLogo(60, card_), 0, Qt::AlignHCenter);
    c->addItem(card_->text(QStringLiteral("shopName"), Qt::AlignCenter, 20, QFont::ExtraBold));
    c->addItem(card_->text(QStringLiteral("shopContact"), Qt::AlignCenter, 12, 0, colors::grey));
    c->addItem(card_->rule());
    addCardRow(card_, c, spacing, "r_number", QStringLiteral("رقم الفاتورة"));
    addCardRow(card_, c, spacing, "r_date", QStringLiteral("التاريخ"));
    addCardRow(card_, c, spacing, "r_cashier", QStringLiteral("الكاشير"));
    // No key yet: refresh() sets it to customer or supplier by the invoice's type. The key of
    // r_trade is filled in there too, as it contains the product's name.
    addCardRow(card_, c, spacing, "r_party", QString());
    addCardRow(card_, c, spacing, "r_method", QStringLiteral("طريقة الدفع"));
    addCardRow(card_, c, spacing, "r_store", QStringLiteral("المخزن"));
    addCardRow(card_, c, spacing, "r_source", QStringLiteral("المصدر"));
    c->addItem(card_->rule());

    // The lines never change once the invoice exists: they are laid out once.
    auto* grid = new QGridLayout();
    const QStringList heads{QStringLiteral("الصنف"), QStringLiteral("الكمية"), QStringLiteral("السعر"),
                            QStringLiteral("الإجمالي")};
    const Qt::Alignment cellAlign[] = {Qt::AlignLeading, Qt::AlignHCenter, Qt::AlignHCenter,
                                       Qt::AlignTrailing};
    for (int i = 0; i < 4; ++i) {
        InvoiceCardItem* h = card_->text(cellAlign[i], 12, QFont::ExtraBold, colors::grey);
        h->setText(heads[i]);
        grid->addItem(h, 0, i);
    }
    // Row 0 holds the headings, so the lines begin at 1. Their names count from 0: the line in
    // grid row 1 is "line0/".
    int r = 1;
    for (const Line& l : invoice_->lines) {
        const QString line = QStringLiteral("line%1/").arg(r - 1);
        if (l.serials.empty()) {
            // Names are shown as typed, even with "<" or "&" in them.
            InvoiceCardItem* name = card_->text(line + QStringLiteral("name"), kCardLabelAlign, 13);
            name->setText(rtlText(l.name));
            grid->addItem(name, r, 0);
        } else {
            // A line with serial numbers gets a real label, so it has no painted "name" text, and
            // cardText() finds none for it; its quantity, price and total are still there.
            auto* name = new QLabel(card_);
            name->setFont(appFont(13));
            QStringList serials;
            // The label reads HTML, so a serial is escaped before it goes in, as is the product
            // name below.
            for (const auto& s : l.serials) serials << ltr(QStringLiteral("IMEI ") + s.toHtmlEscaped());
            name->setTextFormat(Qt::RichText);
            // Only the span's literal goes through arg(), before the name is joined to it, so a
            // "%1" typed in a product name stays as it is.
            name->setText(rtlText(l.name).toHtmlEscaped() +
                          QStringLiteral("<br><span style='color:%1; font-size:10.5pt;'>%2</span>")
                              .arg(colors::grey.name(), serials.join(QStringLiteral("<br>"))));
            name->setObjectName(QStringLiteral("lineName"));
            grid->addWidget(name, r, 0);
        }
        const QString cells[] = {formatNumber(l.qty), formatNumber(l.price), formatNumber(l.qty * l.price)};
        const char* parts[] = {"qty", "price", "total"};
        for (int i = 0; i < 3; ++i) {
            // Column 0 is the name, so value i goes to column i + 1 and takes that heading's
            // alignment. Size 0 keeps the card's own font size, and only the line total is bold.
            InvoiceCardItem* cell =
                card_->text(line + QLatin1String(parts[i]), cellAlign[i + 1], 0, i == 2 ? 700 : 0);
            cell->setText(rtlText(cells[i]));
            grid->addItem(cell, r, i + 1);
        }
        ++r;
    }
    // Spare width is shared out as 5 : 2 : 3 : 3. If the contents fit and spacing is left aside,
    // 260 pixels become 100, 40, 60 and 60.
    grid->setColumnStretch(0, 5);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 3);
    grid->setColumnStretch(3, 3);
    c->addLayout(grid);
    c->addItem(card_->rule());

    addCardRow(card_, c, spacing, "r_subtotal", QStringLiteral("الإجمالي قبل الخصم"));
    addCardRow(card_, c, spacing, "r_discount", QStringLiteral("الخصم"));
    addCardRow(card_, c, spacing, "r_total", QStringLiteral("الإجمالي"), true);
    addCardRow(card_, c, spacing, "r_paid", QStringLiteral("المدفوع"), false, colors::green);
    addCardRow(card_, c, spacing, "r_trade", QString(), false, colors::purple);
    addCardRow(card_, c, spacing, "r_tradeCash", QStringLiteral("  والكاش"));
    addCardRow(card_, c, spacing, "r_settled", QStringLiteral("سُدد لاحقاً"), false, colors::green);
    addCardRow(card_, c, spacing, "r_remaining", QStringLiteral("المتبقي"), false, colors::error);
    words_ = new QLabel(card_);
    words_->setObjectName(QStringLiteral("tafqeet"));
    words_->setWordWrap(true);
    c->addWidget(words_);
    c->addItem(card_->text(QStringLiteral("footer"), Qt::AlignCenter, 0, 0, colors::grey));
    bodyCol->addWidget(card_);

    planButton_ = new QPushButton(body);
    planButton_->setObjectName(QStringLiteral("planButton"));
    planButton_->setProperty("variant", QStringLiteral("outlined"));
    planButton_->setIcon(brandIcon(Icon::Calendar));
    connect(planButton_, &QPushButton::clicked, this, [this] {
        // The plan is looked up again at the click rather than remembered from the last refresh.
        // Nothing happens if there is none or if the context has no handler to open it.
        if (auto p = plan(); p && ctx_.openPlan) ctx_.openPlan(this, p);
    });
    bodyCol->addWidget(planButton_);
    auto* buttons = new QHBoxLayout();
    auto* share = new QPushButton(makeIcon(Icon::Share, Qt::white), QStringLiteral("إرسال واتساب"), body);
    share->setObjectName(QStringLiteral("share"));
    share->setStyleSheet(
        QStringLiteral(
            "QPushButton#share { background: %1; color: white; border-radius: 12px; padding: 10px; }")
            .arg(colors::whatsApp.name()));
    connect(share, &QPushButton::clicked, this, [this] {
        // Looked up at the click, so the party's current phone number is used. An unknown party
        // passes an empty number on, along with the text.
        const auto party = store_.partyById(invoice_->partyId);
        openWhatsApp(this, ctx_.urls, party ? party->phone : QString(), shareText());
    });
    auto* print = new QPushButton(brandIcon(Icon::Print), QStringLiteral("طباعة"), body);
    print->setObjectName(QStringLiteral("print"));
    print->setProperty("variant", QStringLiteral("outlined"));
    connect(print, &QPushButton::clicked, this, [this] {
        // Without the printing service (tests of other screens) the button does nothing.
        if (ctx_.print && ctx_.files)
            showInvoicePrintSheet(this, PrintEnv{store_, *ctx_.print, *ctx_.files}, invoice_);
    });
    buttons->addWidget(share, 1);
    buttons->addWidget(print, 1);
    bodyCol->addLayout(buttons);
    bodyCol->addStretch(1);

    // The invoice, the shop's header, its store, its trade-in and its installment plan.
    followStore(
        this, store_,
        [this](const StoreChange& c) {
            return c.names(*invoice_) || c.listMoved<Invoice>() || c.settings() ||
                   c.touches<Product, Party, Cashier, UsedBuy, InstallmentPlan>();
        },
        [this] { refresh(); });
    // Comes last because it fills the rows, labels and buttons created above.
    refresh();
}

// Finds the used device that was taken in against this invoice, by the invoice's id. The first
// match counts, and null means no trade-in.
std::shared_ptr<const UsedBuy> InvoiceDetailScreen::tradeIn() const {
    for (const auto& u : store_.usedBuys)
        if (u->tradeInInvoiceId == invoice_->id) return u;
    return nullptr;
}

std::shared_ptr<const InstallmentPlan> InvoiceDetailScreen::plan() const {
    for (const auto& p : store_.plans)
        if (p->invoiceId == invoice_->id) return p;
    return nullptr;
}

QWidget* InvoiceDetailScreen::card() const {
    return card_;
}

// Joins row and part with a slash, so "r_paid" and "value" look up "r_paid/value". The rectangle
// is the one from the last layout pass, and a hidden text is still returned, with shown set to
// false.
std::optional<InvoiceCardText> InvoiceDetailScreen::cardText(const char* row, const char* part) const {
    const QString name = QLatin1String(row) + u'/' + QLatin1String(part);
    if (const InvoiceCardItem* t = card_->named(name))
        return InvoiceCardText{t->text(), t->geometry(), t->shown()};
    return std::nullopt;
}

// A plan takes precedence over the amounts. Otherwise what was paid on the invoice itself decides,
// and later settlements are left out: with 1000 in total, 400 paid and 600 settled later, the
// method stays "آجل".
QString InvoiceDetailScreen::paymentMethod() const {
    if (auto p = plan()) return QStringLiteral("تقسيط ") + p->code();
    return owes(invoice_->total() - invoice_->paid) ? QStringLiteral("آجل") : QStringLiteral("نقدي");
}

QString InvoiceDetailScreen::shareText() const {
    const auto t = tradeIn();
    QString name;
    // The name stays empty if there is no trade-in or its product cannot be found.
    if (t)
        if (auto p = store_.productById(t->productId)) name = p->name;
    return invoiceShareText(store_.settings, *invoice_, t.get(), name);
}

// Rewrites the changeable texts from the invoice and the store, then lays the card out once. The
// rows of invoice lines are left as the constructor made them.
void InvoiceDetailScreen::refresh() {
    // invoice_ is set only in the constructor, so a refresh reads the same object again, while
    // trade-in and plan are searched for by its id.
    const Invoice& inv = *invoice_;
    const AppSettings& s = store_.settings;
    bar_->setTitle(inv.typeLabel() + QStringLiteral(" #") + QString::number(inv.number));
    card_->named(QStringLiteral("shopName"))->setText(rtlText(s.storeName));
    card_->named(QStringLiteral("shopContact"))
        ->setText(rtlText(s.address + QStringLiteral("  •  ") + s.phone));
    auto set = [this](const char* name, const QString& value, bool shown = true, const QString& key = {}) {
        // A null key has to reach setRow() as null, because that is its sign to keep the present
        // key; hence it bypasses rtlText().
        card_->setRow(QLatin1String(name), rtlText(value), shown, key.isNull() ? key : rtlText(key));
    };
    set("r_number", QString::number(inv.number));
    set("r_date", fmtDate(inv.date));
    set("r_cashier", inv.cashier);
    set("r_party", inv.partyName, true,
        inv.type == u"sale" ? QStringLiteral("العميل") : QStringLiteral("المورد"));
    set("r_method", paymentMethod());
    set("r_store", store_.storeName(inv.storeId));
    set("r_source", inv.sourceLabel(), inv.isOnline());
    set("r_subtotal", money(inv.subtotal()));
    set("r_discount", money(inv.discount), inv.discount > 0);
    set("r_total", money(inv.total()));
    set("r_paid", money(inv.paid));
    // Both trade-in rows are shown only when there is one. If its product is not found, the
    // brackets in the key stay empty.
    const auto t = tradeIn();
    QString tradeName;
    if (t)
        if (auto p = store_.productById(t->productId)) tradeName = p->name;
    set("r_trade", t ? money(t->price) : QString(), bool(t),
        QStringLiteral("  منها جهاز استبدال (") + tradeName + QStringLiteral(")"));
    set("r_tradeCash", t ? money(inv.paid - t->price) : QString(), bool(t));
    set("r_settled", money(inv.settled), owes(inv.settled));
    const double remaining = invoiceRemaining(inv);
    set("r_remaining", money(remaining), owes(remaining));
    words_->setText(tafqeet(inv.total()));
    card_->named(QStringLiteral("footer"))->setText(s.footer);
    // The setters above only store their values; this single call makes sizes, positions and
    // painting follow, after the last of them.
    card_->relayout();
    const auto p = plan();
    // An invoice without a plan shows no plan button. Otherwise its caption gives the paid
    // installments out of the schedule's length, such as 3/12.
    planButton_->setVisible(bool(p));
    if (p)
        planButton_->setText(isolateLtrRuns(QStringLiteral("خطة التقسيط ") + p->code() +
                                            QStringLiteral(" • ") + QString::number(p->paidCount()) +
                                            QStringLiteral("/") + QString::number(p->schedule.size()) +
                                            QStringLiteral(" قسط")));
}

}  // namespace zv
