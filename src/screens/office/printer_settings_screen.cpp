/*
 * Builds a settings page around one working copy, s_. The paper, kind, drawer and device handlers
 * write to s_ and then call sync(), which redraws those controls from it, so no control is the
 * source of truth. The host and port fields are the exception: they are filled once in the
 * constructor and read back only in save(). Paired devices come on request, through loadPaired(),
 * then showPaired(), then sync(). testPrint() saves first and then opens the print sheet with a
 * made-up invoice.
 */
#include "screens/office/printer_settings_screen.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "data/app_store.h"
#include "print/print_actions.h"
#include "ui/bidi.h"
#include "ui/choices.h"
#include "ui/dialogs.h"
#include "ui/navigator.h"
#include "ui/page_frame.h"
#include "ui/tap_frame.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

namespace {

// The label is 8 pixels larger than its icon on both sides, so the default 24 gives a 32 by 32 box
// with the icon centred.
QLabel* iconLabel(Icon icon, const Tint& color, QWidget* parent, int size = 24) {
    auto* l = new QLabel(parent);
    // A brand tint is drawn by setBrandPixmap; only the other tints are turned into a single
    // colour here.
    if (color.isBrand())
        setBrandPixmap(l, icon, size);
    else
        l->setPixmap(iconPixmap(icon, color.color(), size));
    l->setFixedSize(size + 8, size + 8);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// Title in bold over a small subtitle; the subtitle is returned for refreshing.
QLabel* titled(QBoxLayout* row, QWidget* parent, const QString& title, const QString& subtitle,
               QLabel** titleOut = nullptr) {
    // The column has no parent until addLayout() below hands it to the row. Its stretch of 1 takes
    // the spare width, so whatever is added to the row afterwards ends up at the far edge.
    auto* col = new QVBoxLayout();
    col->setSpacing(2);
    auto* t = new QLabel(title, parent);
    // Every row built here uses the same two object names. A caller that needs to find its labels
    // on their own must rename them, as the bluetooth card does.
    t->setObjectName(QStringLiteral("title"));
    t->setFont(appFont(14, QFont::Bold));
    auto* s = new QLabel(subtitle, parent);
    s->setObjectName(QStringLiteral("subtitle"));
    s->setFont(appFont(12));
    setTone(s, "grey");
    s->setWordWrap(true);
    col->addWidget(t);
    col->addWidget(s);
    row->addLayout(col, 1);
    if (titleOut) *titleOut = t;
    return s;
}

// An address reads left to right inside the right-to-left page.
void leftToRight(QLabel* label) {
    // Qt mirrors AlignRight in a right-to-left widget. With the direction set to left-to-right it
    // means the real right edge, so the address lines up with the Arabic title above it.
    label->setLayoutDirection(Qt::LeftToRight);
    label->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
}

// One choice of printer kind as the page shows it; the texts are UTF-8 literals and are converted
// when the row is built.
struct KindEntry {
    PrinterKind kind;
    Icon icon;
    const char* title;
    const char* subtitle;
};
// The order here is the order of the rows, and sync() matches kinds_[i] with kKinds[i], so the
// radios must be appended in this same order.
const KindEntry kKinds[] = {
    {PrinterKind::system, Icon::Print, "طابعة النظام / USB",
     "أي طابعة متعرّفة على الجهاز (USB أو WiFi) + حفظ PDF"},
    {PrinterKind::network, Icon::Router, "حرارية على الشبكة", "ESC/POS على IP:9100 (WiFi/Ethernet)"},
    {PrinterKind::bluetooth, Icon::Bluetooth, "حرارية بلوتوث", "ESC/POS لطابعة متعملها pairing"},
};

}  // namespace

// Both patterns must match the whole trimmed text, so "80a" fits neither. Examples: " 8080 " gives
// 8080, "0x1F90" also gives 8080, "-0x10" gives -16, and an empty text gives 9100. A leading zero
// does not mean octal: "010" is 10.
qint64 parsePort(const QString& text) {
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    static const QRegularExpression hex(QStringLiteral("^([+-]?)0[xX]([0-9a-fA-F]+)$"));
    const QString t = text.trimmed();
    bool ok = false;
    if (decimal.match(t).hasMatch()) {
        const qint64 v = t.toLongLong(&ok);
        // Digits alone do not guarantee a value: a number too long for 64 bits leaves ok false and
        // falls through to the default.
        if (ok) return v;
    } else if (const auto m = hex.match(t); m.hasMatch()) {
        // The sign is captured apart from the digits, because the "0x" stands between them; it is
        // applied after the conversion.
        const qint64 v = m.captured(2).toLongLong(&ok, 16);
        if (ok) return m.captured(1) == u"-" ? -v : v;
    }
    return 9100;
}

// s_ has to be loaded before the widgets are built, since the host and port fields take their
// first text from it. Without a print service it keeps its default values.
PrinterSettingsScreen::PrinterSettingsScreen(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    // A copy by the stored form, so that nothing of it is shared with the service.
    if (ctx_.print) s_ = PrinterSettings::fromJson(ctx_.print->settings().toJson());

    const PageFrame page = makePageFrame(this, "printerSettingsScreen", QStringLiteral("الطابعة"),
                                         {.margins = {16, 16, 16, 16}, .spacing = 12});
    QVBoxLayout* list = page.column;
    QWidget* content = page.body;

    list->addWidget(new SectionTitle(QStringLiteral("عرض ورق الإيصال"), nullptr, content));
    paper_ = new SegmentedButtons(content);
    paper_->setObjectName(QStringLiteral("paper"));
    paper_->addSegment(QStringLiteral("58 مم"));
    paper_->addSegment(QStringLiteral("80 مم"));
    // Segment 0 stands for 58 and segment 1 for 80; sync() applies the same mapping in reverse.
    connect(paper_, &SegmentedButtons::selectedChanged, this, [this](int i) {
        s_.paperMm = i == 0 ? 58 : 80;
        sync();
    });
    list->addWidget(paper_);

    list->addWidget(new SectionTitle(QStringLiteral("نوع الطابعة"), nullptr, content));
    auto* kindCard = new QFrame(content);
    kindCard->setProperty("card", true);
    auto* kc = new QVBoxLayout(kindCard);
    kc->setContentsMargins(8, 8, 8, 8);
    // Each kind gets a row that can be tapped anywhere, with the radio inside it. Both ways of
    // choosing do the same thing: set s_.kind and let sync() update all the radios.
    for (const KindEntry& k : kKinds) {
        auto* row = new TapFrame(kindCard);
        row->setObjectName(QStringLiteral("kindRow_") + printerKindName(k.kind));
        auto* r = new QHBoxLayout(row);
        r->setContentsMargins(8, 8, 8, 8);
        auto* radio = new QRadioButton(row);
        radio->setObjectName(QStringLiteral("kind_") + printerKindName(k.kind));
        radio->setAutoExclusive(false);  // the settings decide which one is on
        r->addWidget(radio);
        QLabel* pic = iconLabel(k.icon, Tint::brand(), row);
        r->addWidget(pic);
        // A subtitle may start with Latin text ("ESC/POS ..."): it still reads from the right.
        titled(r, row, QString::fromUtf8(k.title), rtlText(QString::fromUtf8(k.subtitle)));
        const PrinterKind kind = k.kind;
        row->onTap = [this, kind] {
            s_.kind = kind;
            sync();
        };
        // With auto-exclusion off, a click on the radio that is already on would switch it off.
        // sync() turns it on again, so one kind stays chosen.
        connect(radio, &QRadioButton::clicked, this, [this, kind] {
            s_.kind = kind;
            sync();
        });
        kinds_.append(radio);
        kc->addWidget(row);
    }
    list->addWidget(kindCard);

    networkRow_ = new QWidget(content);
    // Laid out left to right even on the Arabic page, so the host stands left of the port, as in
    // host:port.
    networkRow_->setLayoutDirection(Qt::LeftToRight);
    auto* nr = new QHBoxLayout(networkRow_);
    nr->setContentsMargins(0, 0, 0, 0);
    nr->setSpacing(8);
    host_ = new TextField(QStringLiteral("IP الطابعة"), networkRow_);
    host_->setObjectName(QStringLiteral("host"));
    host_->setPlaceholderText(QStringLiteral("192.168.1.100"));
    host_->setLeadingIcon(Icon::Router);
    host_->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    // From here on the typed text lives only in the field. sync() never writes to it, so choosing
    // another kind does not discard an address that is half typed.
    host_->setText(s_.host);
    port_ = new TextField(QStringLiteral("البورت"), networkRow_);
    port_->setObjectName(QStringLiteral("port"));
    port_->setInputMethodHints(Qt::ImhDigitsOnly);
    port_->setText(QString::number(s_.port));
    nr->addWidget(host_, 3);
    nr->addWidget(port_, 1);
    list->addWidget(networkRow_);

    btCard_ = new QFrame(content);
    btCard_->setObjectName(QStringLiteral("bluetoothCard"));
    btCard_->setProperty("card", true);
    auto* bc = new QVBoxLayout(btCard_);
    bc->setContentsMargins(12, 10, 12, 10);
    auto* chosen = new QHBoxLayout();
    chosen->addWidget(iconLabel(Icon::Bluetooth, colors::blue, btCard_));
    // Both texts start empty and are filled by sync(), which also switches the subtitle between a
    // hint and an address.
    btAddress_ = titled(chosen, btCard_, QString(), QString(), &btName_);
    btName_->setObjectName(QStringLiteral("btName"));
    btAddress_->setObjectName(QStringLiteral("btAddress"));
    auto* load = new QPushButton(QStringLiteral("الأجهزة"), btCard_);
    load->setObjectName(QStringLiteral("loadPaired"));
    load->setProperty("variant", QStringLiteral("text"));
    // The returned task is dropped on purpose: the coroutine starts at once and carries on by
    // itself. The save and test buttons work the same way.
    connect(load, &QPushButton::clicked, this, [this] { loadPaired(); });
    chosen->addWidget(load);
    bc->addLayout(chosen);
    noDevices_ = new QLabel(QStringLiteral("مفيش أجهزة متعملها pairing (أو البلوتوث مقفول)"), btCard_);
    noDevices_->setObjectName(QStringLiteral("noDevices"));
    setTone(noDevices_, "grey");
    noDevices_->setWordWrap(true);
    bc->addWidget(noDevices_);
    // Holds device rows and nothing else, so that item i of this layout belongs to entry i of
    // paired_.
    devices_ = new QVBoxLayout();
    devices_->setSpacing(0);
    bc->addLayout(devices_);
    list->addWidget(btCard_);

    drawerRow_ = new QFrame(content);
    drawerRow_->setProperty("card", true);
    auto* dr = new QHBoxLayout(drawerRow_);
    dr->setContentsMargins(14, 8, 14, 8);
    auto* drawerLabel = new QLabel(QStringLiteral("فتح درج الكاش مع إيصال البيع"), drawerRow_);
    drawerLabel->setFont(appFont(14, QFont::DemiBold));
    dr->addWidget(drawerLabel, 1);
    drawer_ = new ToggleSwitch(drawerRow_);
    drawer_->setObjectName(QStringLiteral("drawer"));
    connect(drawer_, &ToggleSwitch::clicked, this, [this](bool on) {
        s_.openDrawer = on;
        sync();
    });
    dr->addWidget(drawer_);
    list->addWidget(drawerRow_);

    auto* note = new QLabel(
        QStringLiteral("العربي بيتطبع كصورة عشان الحروف تطلع متوصلة صح على أي طابعة حرارية."), content);
    note->setFont(appFont(12));
    setTone(note, "grey");
    note->setWordWrap(true);
    list->addWidget(note);

    auto* saveButton = new QPushButton(makeIcon(Icon::Check, Qt::white), QStringLiteral("حفظ"), content);
    saveButton->setObjectName(QStringLiteral("save"));
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    list->addWidget(saveButton);
    auto* test = new QPushButton(brandIcon(Icon::Print), QStringLiteral("طباعة تجربة"), content);
    test->setObjectName(QStringLiteral("testPrint"));
    test->setProperty("variant", QStringLiteral("outlined"));
    connect(test, &QPushButton::clicked, this, [this] { testPrint(); });
    list->addWidget(test);
    list->addStretch(1);

    // Fills the texts left empty above and hides the rows that do not fit the stored kind before
    // the page is first seen.
    sync();
}

// Brings the controls in line with s_ and can be called at any time after construction. Host and
// port are left out, so s_.host and s_.port may lag behind the fields until save().
void PrinterSettingsScreen::sync() {
    // A stored width other than 58 or 80, say 72, selects no segment and stays in s_ until the
    // user picks one.
    paper_->setSelected(s_.paperMm == 58 ? 0 : s_.paperMm == 80 ? 1 : -1);
    for (int i = 0; i < kinds_.size(); ++i) kinds_[i]->setChecked(kKinds[i].kind == s_.kind);
    // A network printer shows the address row and the drawer switch, a bluetooth one the device
    // card and the drawer switch, and the system printer neither. Hidden values are kept, not
    // cleared.
    networkRow_->setVisible(s_.kind == PrinterKind::network);
    btCard_->setVisible(s_.kind == PrinterKind::bluetooth);
    drawerRow_->setVisible(s_.kind != PrinterKind::system);
    drawer_->setChecked(s_.openDrawer);
    btName_->setText(s_.btName.isEmpty() ? QStringLiteral("مفيش طابعة مختارة") : s_.btName);
    // The direction is set in both branches because the label is reused: after an address was
    // shown, the Arabic hint would otherwise stay left to right.
    if (s_.btAddress.isEmpty()) {
        btAddress_->setLayoutDirection(Qt::RightToLeft);
        btAddress_->setAlignment(Qt::AlignVCenter | Qt::AlignLeading);
        btAddress_->setText(QStringLiteral("اعمل pairing للطابعة من إعدادات البلوتوث الأول"));
    } else {
        leftToRight(btAddress_);
        btAddress_->setText(s_.btAddress);
    }
    // An unset paired_ means nobody has asked yet, and the message stays hidden. Only a finished
    // search that found nothing shows it.
    noDevices_->setVisible(paired_ && paired_->isEmpty());
    // The printer icons follow the chosen address.
    for (int i = 0; i < devices_->count(); ++i) {
        QWidget* row = devices_->itemAt(i)->widget();
        if (!row || !paired_ || i >= paired_->size()) continue;
        const bool mine = paired_->at(i).address == s_.btAddress;
        QColor faint(0, 0, 0);
        faint.setAlphaF(0.38f);
        if (auto* icon = row->findChild<QLabel*>(QStringLiteral("deviceIcon")))
            icon->setPixmap(iconPixmap(Icon::Print, mine ? colors::green : faint, 22));
        row->setProperty("chosen", mine);
    }
}

// Rebuilds the device rows from paired_. The icons are created without a picture here; the sync()
// at the end draws them.
void PrinterSettingsScreen::showPaired() {
    // takeAt() passes the layout item to the caller but does not delete the widget it holds, so
    // both are deleted here. Without the first delete the old rows would stay visible on the card.
    while (QLayoutItem* item = devices_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; paired_ && i < paired_->size(); ++i) {
        // A copy, which the tap handler below captures by value, so it does not depend on paired_
        // staying unchanged.
        const BluetoothDevice device = paired_->at(i);
        auto* row = new TapFrame(btCard_);
        row->setObjectName(QStringLiteral("device_%1").arg(i));
        auto* r = new QHBoxLayout(row);
        r->setContentsMargins(4, 6, 4, 6);
        auto* icon = new QLabel(row);
        icon->setObjectName(QStringLiteral("deviceIcon"));
        icon->setFixedSize(30, 30);
        icon->setAlignment(Qt::AlignCenter);
        r->addWidget(icon);
        QLabel* address = titled(r, row, device.name, device.address);
        leftToRight(address);
        // Name and address are set together, as the card shows them as one choice. The device is
        // not stored in the service until save().
        row->onTap = [this, device] {
            s_.btName = device.name;
            s_.btAddress = device.address;
            sync();
        };
        devices_->addWidget(row);
    }
    sync();
}

QCoro::Task<> PrinterSettingsScreen::loadPaired() {
    if (!ctx_.print) co_return;
    // The screen may be closed while the search runs. After the wait, self is checked before any
    // member is touched.
    QPointer<PrinterSettingsScreen> self(this);
    QList<BluetoothDevice> found = co_await ctx_.print->pairedBluetooth();
    if (!self) co_return;
    paired_ = std::move(found);
    showPaired();
}

// Takes the typed host and port into s_ and hands the settings to the service. With quiet set no
// message appears, which testPrint() uses because it opens a sheet right after.
QCoro::Task<> PrinterSettingsScreen::save(bool quiet) {
    if (!ctx_.print) co_return;
    QPointer<PrinterSettingsScreen> self(this);
    s_.host = host_->text().trimmed();
    s_.port = parsePort(port_->text());
    PrintService& print = *ctx_.print;
    // The copy lives in the coroutine, so the service can go on using it during the wait even if
    // the screen and its s_ are gone.
    PrinterSettings copy = s_;
    co_await print.save(copy);
    // After the wait the screen may be deleted or hidden; the message then has nowhere to appear
    // and is skipped.
    if (!quiet && self && self->isVisible()) toast(self, QStringLiteral("تم حفظ إعدادات الطابعة"));
}

// Saves first, so that the test uses the settings now on the page and not the ones stored earlier.
// This also means a test print keeps the changes.
QCoro::Task<> PrinterSettingsScreen::testPrint() {
    QPointer<PrinterSettingsScreen> self(this);
    co_await save(true);
    // self must be tested first: ctx_ is a member and cannot be read once the screen is gone.
    if (!self || !self->isVisible() || !ctx_.print || !ctx_.files) co_return;
    // A sale that is never stored: the receipt shows what a real one would.
    auto invoice = std::make_shared<Invoice>();
    invoice->id = QStringLiteral("test");
    invoice->number = 0;
    invoice->type = QStringLiteral("sale");
    invoice->partyName = QStringLiteral("تجربة طباعة");
    invoice->lines.push_back(
        Line(QStringLiteral("t1"), QStringLiteral("شاحن سريع ٢٠ وات — تجربة العربي"), 1, 350, 0));
    invoice->lines.push_back(Line(QStringLiteral("t2"), QStringLiteral("جراب سيليكون"), 2, 75.5, 0));
    invoice->discount = 0;
    // Equal to the total of the two lines, 1 × 350 + 2 × 75.5 = 501 with no discount, so the test
    // receipt shows nothing left to pay.
    invoice->paid = 501;
    invoice->date = ctx_.store.clock().now();
    invoice->cashier = ctx_.store.currentCashier ? ctx_.store.currentCashier->name : QString();
    invoice->source = QStringLiteral("pos");
    invoice->storeId = QStringLiteral("main");
    // env and the invoice stay in this coroutine until the sheet is finished.
    const PrintEnv env{ctx_.store, *ctx_.print, *ctx_.files};
    co_await showInvoicePrintSheet(this, env, invoice);
}

}  // namespace zv
