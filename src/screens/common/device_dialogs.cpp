/*
 * Offers two dialogs for serial numbers: one ticks registered devices of a product, the other
 * reads typed or scanned serials. In the first, clicks on a row and Enter in the search field both
 * end in DeviceChoiceModel, which keeps the chosen serials apart from the rows the search shows;
 * its chosenChanged signal brings the dialog's button up to date. In the second, an edit runs the
 * whole text through readSerialEntry, and the result decides whether it can be accepted. A
 * coroutine for each dialog shows it, waits and gives the serials, or nothing when it was not
 * accepted.
 */
#include "screens/common/device_dialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "data/app_store.h"
#include "data/serials.h"
#include "ui/bidi.h"
#include "ui/form_keys.h"
#include "ui/format.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

namespace {

QString usedMark() {
    return QStringLiteral("مستعمل");
}

QColor tint(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

// Check box, then the IMEI in bold over its intake date in grey; a used device carries the
// registry's mark at the row's end.
class DeviceRowDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The style draws the row's background and check box, and the texts are painted over it inside
    // the style's text rectangle. The IMEI's rectangle starts as the whole area and is cut for
    // each part present: to the upper half by a date, and at one end by the used mark.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        opt.text.clear();
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w).adjusted(6, 4, -6, -4);
        p->save();
        p->setPen(colors::text);
        p->setFont(appFont(14, QFont::Bold));
        const QString imei = index.data(DeviceChoiceModel::ImeiRole).toString();
        const QString intake = index.data(DeviceChoiceModel::IntakeRole).toString();
        QRect top = text;
        if (!intake.isEmpty()) top.setBottom(text.center().y());
        const bool rtl = opt.direction == Qt::RightToLeft;
        if (index.data(DeviceChoiceModel::UsedRole).toBool()) {
            const QString mark = usedMark();
            p->setFont(appFont(12, QFont::Bold));
            // Ten pixels of space on each side of the text: a mark 46 wide gets a pill of 66.
            const int w = p->fontMetrics().horizontalAdvance(mark) + 20;
            // The row's end is the left edge in a right-to-left layout and the right edge
            // otherwise. Starting 12 above the middle centres the 24-pixel height.
            const QRect pill(rtl ? text.left() : text.right() - w, text.center().y() - 12, w, 24);
            p->setPen(Qt::NoPen);
            p->setBrush(tint(colors::orange, 0.12));
            p->drawRoundedRect(pill, 12, 12);
            p->setPen(colors::orange);
            p->drawText(pill, Qt::AlignCenter, mark);
            (rtl ? top.setLeft(pill.right() + 8) : top.setRight(pill.left() - 8));
            // The IMEI is drawn after the pill, so its pen and font are set again.
            p->setPen(colors::text);
            p->setFont(appFont(14, QFont::Bold));
        }
        // Serials read left to right whatever the layout.
        p->drawText(top, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft), imei);
        if (!intake.isEmpty()) {
            QRect bottom = text;
            bottom.setTop(text.center().y());
            p->setPen(colors::grey);
            p->setFont(appFont(12));
            p->drawText(bottom, Qt::AlignVCenter | Qt::AlignLeading, isolateLtrRuns(intake));
        }
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        return {s.width(), std::max(s.height(), 56)};
    }

  protected:
    // The whole row ticks the device, not only its small box.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        // A row that is disabled or not checkable is left as it is.
        if (!(index.flags() & Qt::ItemIsUserCheckable) || !(index.flags() & Qt::ItemIsEnabled)) return false;
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                // The press is taken without a change; the tick flips on release. A double click
                // sends a press, a release, a double-click press and another release, so it flips
                // twice and ends where it began.
                return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
                       option.rect.contains(static_cast<QMouseEvent*>(event)->position().toPoint());
            case QEvent::MouseButtonRelease: {
                auto* me = static_cast<QMouseEvent*>(event);
                if (me->button() != Qt::LeftButton || !option.rect.contains(me->position().toPoint()))
                    return false;
                break;
            }
            case QEvent::KeyPress: {
                const int key = static_cast<QKeyEvent*>(event)->key();
                if (key != Qt::Key_Space && key != Qt::Key_Select) return false;
                break;
            }
            default:
                return false;
        }
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
};

}  // namespace

// ---- DeviceChoiceModel ----

DeviceChoiceModel::DeviceChoiceModel(std::vector<std::shared_ptr<const Device>> candidates,
                                     std::vector<QString> chosen, QObject* parent)
    : RowListModel(parent), candidates_(std::move(candidates)) {
    // Duplicates are dropped and the order is kept: A, B, A becomes A, B. Serials that match no
    // candidate stay chosen too.
    for (auto& s : chosen)
        if (!isChosen(s)) chosen_.push_back(std::move(s));
    setQuery({});
}

// The number is a position in candidates_, not a row: after a search, row 0 may stand for
// candidate 5.
QVariant DeviceChoiceModel::rowData(const int& candidate, int role) const {
    const Device& d = *candidates_[std::size_t(candidate)];
    switch (role) {
        case ImeiRole:
        case Qt::AccessibleTextRole:
            return d.imei;
        case IntakeRole:
            // A device always enters the registry with its first event; a hand-made document may
            // lack it, and then the row shows no date rather than an invented one.
            return d.history.empty() ? QString() : QStringLiteral("دخل ") + fmtDate(d.history.front().date);
        case UsedRole:
            return d.used;
        case Qt::CheckStateRole:
            return isChosen(d.imei) ? Qt::Checked : Qt::Unchecked;
        default:
            return {};
    }
}

bool DeviceChoiceModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !has(index)) return false;
    const QString imei = shownDevice(index.row()).imei;
    if (value.toInt() == Qt::Checked)
        choose(imei);
    else
        unchoose(imei);
    return true;
}

Qt::ItemFlags DeviceChoiceModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

// Matches any part of the IMEI, so 643809 finds 356938035643809. Only the shown rows change; a
// ticked device that the search hides stays chosen.
void DeviceChoiceModel::setQuery(const QString& text) {
    const QString q = normalizeSerial(text);
    refill([&](std::vector<int>& shown) {
        for (int i = 0; i < int(candidates_.size()); ++i)
            if (q.isEmpty() || candidates_[i]->imei.contains(q)) shown.push_back(i);
    });
}

bool DeviceChoiceModel::isChosen(const QString& serial) const {
    return std::find(chosen_.begin(), chosen_.end(), serial) != chosen_.end();
}

// Returns false and sends no signal when the serial is already chosen, so a second scan of one
// device changes nothing.
bool DeviceChoiceModel::choose(const QString& serial) {
    if (isChosen(serial)) return false;
    chosen_.push_back(serial);
    // The serial's row is not looked up, so all shown rows are refreshed. With no rows there is no
    // valid index to report, but chosenChanged is still sent.
    if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
    emit chosenChanged();
    return true;
}

// Does nothing for a serial that is not chosen; the others keep their order.
void DeviceChoiceModel::unchoose(const QString& serial) {
    auto it = std::find(chosen_.begin(), chosen_.end(), serial);
    if (it == chosen_.end()) return;
    chosen_.erase(it);
    if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
    emit chosenChanged();
}

// ---- PickDevicesDialog ----

PickDevicesDialog::PickDevicesDialog(QWidget* context, const QString& productName,
                                     std::vector<std::shared_ptr<const Device>> candidates,
                                     std::vector<QString> chosen)
    : KitDialog(context, QStringLiteral("اختار الجهاز")),
      model_(new DeviceChoiceModel(std::move(candidates), std::move(chosen), this)) {
    setObjectName(QStringLiteral("pickDevices"));
    auto* name = new QLabel(rtlText(productName), this);
    name->setObjectName(QStringLiteral("productName"));
    name->setFont(appFont(14));
    setTone(name, "grey");
    body()->addWidget(name);

    auto* content = new QWidget(this);
    // As wide as the dialog may be: inside the phone frame it is narrower than a desktop window.
    content->setMinimumSize(300, 380);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    search_ = new QLineEdit(content);
    search_->setObjectName(QStringLiteral("imeiSearch"));
    search_->setPlaceholderText(QStringLiteral("امسح أو اكتب الـIMEI"));
    search_->setLayoutDirection(Qt::LeftToRight);
    search_->addAction(makeIcon(Icon::Scanner, colors::grey), QLineEdit::LeadingPosition);
    col->addWidget(search_);
    list_ = new QListView(content);
    list_->setObjectName(QStringLiteral("deviceList"));
    list_->setModel(model_);
    list_->setItemDelegate(new DeviceRowDelegate(list_));
    // The view measures one row and uses it for all, so the delegate's height must not depend on
    // the row.
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    col->addWidget(list_, 1);
    empty_ = new QLabel(content);
    empty_->setObjectName(QStringLiteral("emptyText"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    setTone(empty_, "grey");
    // Shares the list's place: sync shows one of the two at a time.
    col->addWidget(empty_, 1);
    body()->addWidget(content);

    addNoAction(QStringLiteral("إلغاء"))->setObjectName(QStringLiteral("cancel"));
    add_ = addYesAction(QString());
    add_->setObjectName(QStringLiteral("add"));

    connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) {
        // A new query sends no chosenChanged, so sync has to be called here to swap the list and
        // the empty text.
        model_->setQuery(t);
        sync();
    });
    connect(search_, &QLineEdit::returnPressed, this, &PickDevicesDialog::submit);
    // A scanner's Enter ticks its device; only Enter elsewhere adds the ticked ones.
    keepOwnEnter(search_);
    connect(model_, &DeviceChoiceModel::chosenChanged, this, &PickDevicesDialog::sync);
    search_->setFocus();
    sync();
}

void PickDevicesDialog::submit() {
    // A scanner ends every code with Enter: one match is taken, and the field is ready for the next.
    if (model_->rowCount() == 1) model_->choose(model_->shownDevice(0).imei);
    search_->clear();
}

// Runs at the start, after each search edit and after each change of the choice. The count covers
// all chosen serials, also those the search hides, so the button can read 3 while one row is
// shown.
void PickDevicesDialog::sync() {
    const bool none = model_->rowCount() == 0;
    list_->setVisible(!none);
    empty_->setVisible(none);
    empty_->setText(model_->candidateCount() == 0 ? QStringLiteral("مفيش أجهزة متاحة من الصنف ده في مخزنك")
                                                  : QStringLiteral("مفيش جهاز بالرقم ده في مخزنك"));
    const int n = int(model_->chosen().size());
    add_->setText(QStringLiteral("إضافة (") + QString::number(n) + QStringLiteral(")"));
    add_->setEnabled(n > 0);
}

QCoro::Task<std::optional<std::vector<QString>>> pickDevicesDialog(QWidget* context, AppStore& store,
                                                                   const Product& product, QString storeId,
                                                                   std::vector<QString> serials) {
    // The store and product are read only before the wait below, so this coroutine does not need
    // them after it.
    auto* dlg = new PickDevicesDialog(context, product.name, store.devicesOf(product.id, storeId),
                                      std::move(serials));
    // The dialog may be destroyed while this waits, for example with its parent; the guard then
    // turns null and the result is nothing.
    QPointer<PickDevicesDialog> guard(dlg);
    const int r = co_await runDialog(dlg);
    std::optional<std::vector<QString>> out;
    // Accepting with nothing chosen counts as a cancel.
    if (guard && r == QDialog::Accepted && !guard->selection().empty()) out = guard->selection();
    // Deleted later from the event loop, since code of the dialog may still be on the stack.
    if (guard) guard->deleteLater();
    co_return out;
}

// ---- Serial entry ----

SerialEntry readSerialEntry(const QString& text, const DeviceLookup& lookup) {
    // A serial ends at a new line, a comma or an Arabic comma.
    static const QRegularExpression separators(QStringLiteral("[\\n,\u060C]"));
    SerialEntry e;
    for (const QString& piece : text.split(separators)) {
        QString s = normalizeSerial(piece);
        // Drops the empty pieces left by a trailing new line or by a comma before a new line, so
        // they do not count as devices.
        if (!s.isEmpty()) e.serials.push_back(std::move(s));
    }
    std::set<QString> seen;
    for (const QString& s : e.serials) {
        // A repeat is reported but stays in serials: a number written three times gives two of
        // these problems.
        if (!seen.insert(s).second) e.problems << s + QStringLiteral(" مكتوب مرتين");
        if (lookup) {
            const auto device = lookup(s);
            // A sold device may come in again, so only one with another status is a problem.
            if (device && device->status != DeviceStatus::sold)
                e.problems << s + QStringLiteral(" متسجل عندك بالفعل");
        }
        // Counted apart from the problems, since a device may have a serial that is not an IMEI.
        if (!isValidImei(s)) ++e.warnings;
    }
    return e;
}

EnterSerialsDialog::EnterSerialsDialog(QWidget* context, const QString& productName, DeviceLookup lookup,
                                       const std::vector<QString>& start)
    : KitDialog(context, QStringLiteral("سيريالات ") + productName), lookup_(std::move(lookup)) {
    setObjectName(QStringLiteral("enterSerials"));
    setFixedWidth(420 + 48);
    auto* help =
        new QLabel(QStringLiteral("اكتب أو امسح IMEI كل جهاز في سطر لوحده. الكمية = عدد الأجهزة."), this);
    help->setWordWrap(true);
    help->setFont(appFont(12));
    setTone(help, "grey");
    body()->addWidget(help);

    field_ = new QPlainTextEdit(this);
    field_->setObjectName(QStringLiteral("serials"));
    field_->setLayoutDirection(Qt::LeftToRight);
    field_->setPlaceholderText(QStringLiteral("356938035643809\n356938035643817"));
    // The field is between four and eight lines tall: a spacing of 17 gives 84 to 152 pixels.
    const int line = field_->fontMetrics().lineSpacing();
    field_->setMinimumHeight(line * 4 + 16);
    field_->setMaximumHeight(line * 8 + 16);
    QStringList lines;
    for (const auto& s : start) lines << s;
    // Set before textChanged is connected, so the sync call further down is what reads these first
    // serials.
    field_->setPlainText(lines.join(u'\n'));
    body()->addWidget(field_);

    count_ = new Pill(QString(), Tint::brand(), this);
    count_->setObjectName(QStringLiteral("count"));
    body()->addWidget(count_, 0, Qt::AlignLeading);
    warning_ = new QLabel(this);
    warning_->setObjectName(QStringLiteral("warning"));
    warning_->setWordWrap(true);
    warning_->setFont(appFont(12));
    setTone(warning_, "orange");
    body()->addWidget(warning_);
    problems_ = new QLabel(this);
    problems_->setObjectName(QStringLiteral("problems"));
    problems_->setWordWrap(true);
    problems_->setFont(appFont(12, QFont::Bold));
    setTone(problems_, "error");
    body()->addWidget(problems_);

    addNoAction(QStringLiteral("إلغاء"))->setObjectName(QStringLiteral("cancel"));
    ok_ = addYesAction(QStringLiteral("تمام"));
    ok_->setObjectName(QStringLiteral("ok"));
    connect(field_, &QPlainTextEdit::textChanged, this, &EnterSerialsDialog::sync);
    field_->setFocus();
    sync();
    askBeforeLeaving(this);
}

void EnterSerialsDialog::sync() {
    // The entry is made anew from the whole text on each edit, so what the caller takes matches
    // what the field shows.
    entry_ = readSerialEntry(field_->toPlainText(), lookup_);
    count_->setText(QStringLiteral("عدد الأجهزة: ") + QString::number(entry_.serials.size()));
    warning_->setVisible(entry_.warnings > 0);
    warning_->setText(QStringLiteral("تنبيه: ") + QString::number(entry_.warnings) +
                      QStringLiteral(" رقم مش بصيغة IMEI (15 رقم). لو ده سيريال جهاز تاني تمام."));
    QStringList shown;
    // At most three problems are listed, so a long paste cannot stretch the dialog: five problems
    // give three lines.
    for (int i = 0; i < std::min<qsizetype>(3, entry_.problems.size()); ++i)
        shown << QStringLiteral("• ") + entry_.problems[i];
    problems_->setText(shown.join(u'\n'));
    problems_->setVisible(!shown.isEmpty());
    ok_->setEnabled(entry_.acceptable());
}

QCoro::Task<std::optional<std::vector<QString>>> enterSerialsDialog(QWidget* context, AppStore& store,
                                                                    const Product& product,
                                                                    std::vector<QString> start) {
    // The lookup keeps a reference to the store and runs on each edit, so the store has to outlive
    // the dialog.
    auto* dlg = new EnterSerialsDialog(
        context, product.name, [&store](const QString& s) { return store.deviceBySerial(s); }, start);
    QPointer<EnterSerialsDialog> guard(dlg);
    const int r = co_await runDialog(dlg);
    std::optional<std::vector<QString>> out;
    // Acceptance alone is not enough: the entry itself must be acceptable too.
    if (guard && r == QDialog::Accepted && guard->entry().acceptable()) out = guard->entry().serials;
    if (guard) guard->deleteLater();
    co_return out;
}

}  // namespace zv
