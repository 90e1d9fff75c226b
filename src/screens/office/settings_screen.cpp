/*
 * Builds the settings page once in the constructor and afterwards only updates it: refresh()
 * copies the store's settings and cashiers into the widgets, at the end of construction and again
 * when the store reports a change to either. User actions go the other way, straight into the
 * store, and do not adjust the switches or user cards themselves. Backup, restore and the two
 * cashier actions are coroutines that suspend on dialogs. The screen may be destroyed during such
 * a wait, so they hold a QPointer to it and test that before using its members or showing a
 * message.
 */
#include "screens/office/settings_screen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>

#include "data/app_store.h"
#include "platform/file_dialogs.h"
#include "screens/office/printer_settings_screen.h"
#include "screens/online/tovrix_screen.h"
#include "ui/choices.h"
#include "ui/color_picker.h"
#include "ui/dialogs.h"
#include "ui/form_keys.h"
#include "ui/messaging.h"
#include "ui/navigator.h"
#include "ui/page_frame.h"
#include "ui/tap_frame.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

namespace {

// Ties a switch on the screen to one bool of AppSettings through a pointer to member, so one table
// row serves both the building of the switch and its refresh. The key becomes the object name and
// the key in switches_, so it has to be unique across both tables.
struct SwitchEntry {
    const char* key;
    const char* label;
    bool AppSettings::*field;
};
// refresh() looks up each of these keys in switches_ without a null check, so the table must have
// gone through switchCard before the first refresh.
const SwitchEntry kModuleSwitches[] = {
    {"modDevices", "الأجهزة بالسيريال والمستعمل", &AppSettings::modDevices},
    {"modRepairs", "الصيانة", &AppSettings::modRepairs},
    {"modInstallments", "التقسيط", &AppSettings::modInstallments},
    {"modWallets", "المحافظ الإلكترونية", &AppSettings::modWallets},
};
// Kept apart from the modules because these switches get a card of their own further down; the
// same lookup rule applies.
const SwitchEntry kSaleSwitches[] = {
    {"showCost", "إظهار التكلفة وهامش الربح", &AppSettings::showCost},
    {"allowBelowCost", "السماح بالبيع بأقل من التكلفة", &AppSettings::allowBelowCost},
};

// Returns the frame and hands its layout back through the second argument. Widgets added to that
// layout are reparented to the frame by Qt, so callers may create them with another parent first.
QFrame* card(QWidget* parent, QVBoxLayout** layout) {
    auto* c = new QFrame(parent);
    c->setProperty("card", true);
    *layout = new QVBoxLayout(c);
    (*layout)->setContentsMargins(14, 10, 14, 10);
    (*layout)->setSpacing(6);
    return c;
}

QLabel* greyNote(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // Wrapping lets a long note grow in height instead of forcing the card wider.
    l->setWordWrap(true);
    l->setFont(appFont(12));
    setTone(l, "grey");
    return l;
}

// Title over a grey line, a chevron at the end; the tap pushes a screen.
TapFrame* linkEntry(QWidget* parent, const char* name, Icon icon, const QString& title, const QString& line) {
    // The row comes back without a tap handler; the caller sets onTap.
    auto* row = new TapFrame(parent);
    row->setObjectName(QLatin1String(name));
    auto* r = new QHBoxLayout(row);
    r->setContentsMargins(0, 4, 0, 4);
    auto* pic = new QLabel(row);
    setBrandPixmap(pic, icon, 24);
    r->addWidget(pic);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* t = new QLabel(title, row);
    t->setFont(appFont(15, QFont::Bold));
    texts->addWidget(t);
    texts->addWidget(greyNote(line, row));
    // The stretch gives the texts the spare width, which pushes the chevron to the far end.
    r->addLayout(texts, 1);
    auto* chevron = new QLabel(row);
    chevron->setPixmap(iconPixmap(Icon::Chevron, colors::grey, 18));
    r->addWidget(chevron);
    return row;
}

}  // namespace

std::optional<QString> strictUtf8(const QByteArray& bytes) {
    // Stateless: a character cut off at the end is an error too, not a wait for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    // decode() returns a lazy object, and the bytes are converted when it is assigned to a
    // QString. With auto here, hasError() would be asked before a single byte had been read.
    QString text = decoder.decode(bytes);
    // A lone D8, the first half of a two-byte Arabic letter, ends here with no value. An empty
    // file has no error and gives an empty string, which is still a value.
    if (decoder.hasError()) return std::nullopt;
    return text;
}

SettingsScreen::SettingsScreen(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    AppStore& store = ctx_.store;
    const PageFrame page = makePageFrame(this, "settingsScreen", QStringLiteral("الإعدادات"),
                                         {.margins = {16, 16, 16, 16}, .spacing = 12});
    QVBoxLayout* list = page.column;
    QWidget* content = page.body;

    list->addWidget(new ThemeColorPicker(store, content));

    // Shop details: filled once; a change saved elsewhere meanwhile does not reach the fields.
    list->addWidget(new SectionTitle(QStringLiteral("بيانات المحل (تظهر في الفاتورة)"), nullptr, content));
    // Appends the field to the page as it creates it, so the order of the four calls below is the
    // order on screen. The labels are Arabic and need fromUtf8; the object names are plain ASCII,
    // for which Latin-1 is enough.
    auto field = [&](const char* name, const char* label, Icon icon, const QString& value) {
        auto* f = new TextField(QString::fromUtf8(label), content);
        f->setObjectName(QLatin1String(name));
        f->setLeadingIcon(icon);
        f->setText(value);
        list->addWidget(f);
        return f;
    };
    name_ = field("storeName", "اسم المحل", Icon::Shop, store.settings.storeName);
    phone_ = field("phone", "رقم التليفون", Icon::Phone, store.settings.phone);
    address_ = field("address", "العنوان", Icon::Location, store.settings.address);
    footer_ = field("footer", "نص أسفل الفاتورة", Icon::Edit, store.settings.footer);
    auto* save = new QPushButton(makeIcon(Icon::Check, Qt::white), QStringLiteral("حفظ البيانات"), content);
    save->setObjectName(QStringLiteral("saveDetails"));
    connect(save, &QPushButton::clicked, this, &SettingsScreen::saveDetails);
    list->addWidget(save);

    list->addWidget(new SectionTitle(QStringLiteral("النسخ الاحتياطي"), nullptr, content));
    // card() fills this pointer, so it is valid only after the call on the next line.
    QVBoxLayout* bc = nullptr;
    list->addWidget(card(content, &bc));
    backupStatus_ = new QLabel(content);
    backupStatus_->setObjectName(QStringLiteral("backupStatus"));
    backupStatus_->setWordWrap(true);
    backupStatus_->setFont(appFont(14, QFont::DemiBold));
    bc->addWidget(backupStatus_);
    auto* backup =
        new QPushButton(makeIcon(Icon::Download, Qt::white), QStringLiteral("حفظ نسخة احتياطية"), content);
    backup->setObjectName(QStringLiteral("saveBackup"));
    // The returned task is dropped, which does not cancel it: a QCoro coroutine keeps running
    // until its own end.
    connect(backup, &QPushButton::clicked, this, [this] { saveBackup(); });
    bc->addWidget(backup);
    auto* restore = new QPushButton(brandIcon(Icon::Upload), QStringLiteral("استرجاع من ملف"), content);
    restore->setObjectName(QStringLiteral("restoreBackup"));
    restore->setProperty("variant", QStringLiteral("outlined"));
    connect(restore, &QPushButton::clicked, this, [this] { restoreBackup(); });
    bc->addWidget(restore);
    bc->addWidget(
        greyNote(QStringLiteral("احفظ الملف خارج الجهاز، مثل فلاشة أو حسابك السحابي. الملف فيه بيانات "
                                "عملائك، فاحتفظ به في مكان آمن."),
                 content));

    // Takes the table as a generic reference so that its array type, and with it its length,
    // survives for the loop; tables of different lengths can both be passed.
    auto switchCard = [&](const QString& title, const auto& entries) {
        list->addWidget(new SectionTitle(title, nullptr, content));
        QVBoxLayout* sc = nullptr;
        list->addWidget(card(content, &sc));
        for (const SwitchEntry& e : entries) {
            auto* row = new QHBoxLayout();
            auto* label = new QLabel(QString::fromUtf8(e.label), content);
            label->setFont(appFont(14, QFont::DemiBold));
            row->addWidget(label, 1);
            auto* sw = new ToggleSwitch(content);
            sw->setObjectName(QLatin1String(e.key));
            // The handler needs just this pointer to know which bool of AppSettings it must write.
            const auto member = e.field;
            connect(sw, &ToggleSwitch::clicked, this,
                    [this, member](bool on) { ctx_.store.setSwitch(member, on); });
            row->addWidget(sw);
            sc->addLayout(row);
            // Registered by key so that refresh() can set the switch from the store later.
            switches_.insert(QLatin1String(e.key), sw);
        }
    };
    switchCard(QStringLiteral("أقسام التطبيق"), kModuleSwitches);

    list->addWidget(new SectionTitle(QStringLiteral("الطباعة"), nullptr, content));
    QVBoxLayout* pc = nullptr;
    list->addWidget(card(content, &pc));
    auto* printer = linkEntry(content, "printerEntry", Icon::Print, QStringLiteral("الطابعة"),
                              QStringLiteral("إيصال 58/80 مم • شبكة • بلوتوث • USB"));
    printer->onTap = [this] {
        // Outside a navigator there is nowhere to push to, so the tap does nothing and no screen
        // is created.
        if (auto* nav = Navigator::of(this)) nav->push(new PrinterSettingsScreen(ctx_));
    };
    pc->addWidget(printer);

    list->addWidget(new SectionTitle(QStringLiteral("المتجر الأونلاين"), nullptr, content));
    QVBoxLayout* oc = nullptr;
    list->addWidget(card(content, &oc));
    auto* online = linkEntry(content, "tovrixEntry", Icon::Shop, QStringLiteral("ربط متجر Tovrix"),
                             QStringLiteral("كتالوج ومخزون واحد بين المحل والأونلاين"));
    online->onTap = [this] {
        auto* nav = Navigator::of(this);
        // The screen is built only once a navigator is known, since otherwise nothing would take
        // it. A null result from the factory is not pushed either.
        if (QWidget* screen = nav ? makeTovrixScreen(ctx_) : nullptr) nav->push(screen);
    };
    oc->addWidget(online);

    switchCard(QStringLiteral("إعدادات البيع"), kSaleSwitches);

    auto* add = new QPushButton(brandIcon(Icon::Add), QStringLiteral("إضافة"), content);
    add->setObjectName(QStringLiteral("addCashier"));
    add->setProperty("variant", QStringLiteral("text"));
    connect(add, &QPushButton::clicked, this, [this] { addCashier(); });
    list->addWidget(new SectionTitle(QStringLiteral("المستخدمين والصلاحيات"), add, content));
    // Stays empty here; refreshUsers() fills it and keeps it in order, so it must exist before the
    // first refresh() below.
    users_ = new QVBoxLayout();
    users_->setSpacing(8);
    list->addLayout(users_);

    auto* footer = new QLabel(QStringLiteral("زرفيلا — الإصدار 1.0.0"), content);
    footer->setAlignment(Qt::AlignCenter);
    setTone(footer, "grey");
    list->addWidget(footer);
    // Takes up the spare height, so that a short page stays at the top instead of spreading out.
    list->addStretch(1);

    // The screen shows the settings and the cashiers only.
    connect(&store, &AppStore::changedWith, this, [this](const StoreChange& change) {
        if (change.settings() || change.touches<Cashier>()) refresh();
    });
    // Has to come after both switchCard calls and after the users layout and backup label exist,
    // because it uses them without checks.
    refresh();
}

// Reads everything from the store and can be run at any time with the same result. The four text
// fields are left out, so a refresh does not overwrite what is being typed.
void SettingsScreen::refresh() {
    const AppSettings& s = ctx_.store.settings;
    // An empty stamp means that no backup has been recorded. Otherwise the first ten characters
    // are shown, which is the length of the YYYY-MM-DD part of an ISO timestamp.
    backupStatus_->setText(s.lastBackup.isEmpty()
                               ? QStringLiteral("لم تحفظ نسخة احتياطية بعد. بياناتك على هذا الجهاز فقط.")
                               : QStringLiteral("آخر نسخة: ") + s.lastBackup.left(10));
    for (const SwitchEntry& e : kModuleSwitches)
        switches_.value(QLatin1String(e.key))->setChecked(s.*e.field);
    for (const SwitchEntry& e : kSaleSwitches) switches_.value(QLatin1String(e.key))->setChecked(s.*e.field);
    refreshUsers();
}

// Builds the card for one cashier object from its name and role as they are now. The card does not
// follow later changes: refreshUsers() matches by object, so a cashier replaced by a new object
// gets a new card.
QWidget* SettingsScreen::userCard(const std::shared_ptr<const Cashier>& cashier) {
    auto* c = new QFrame(this);
    c->setProperty("card", true);
    c->setObjectName(QStringLiteral("user_") + cashier->id);
    auto* r = new QHBoxLayout(c);
    r->setContentsMargins(14, 10, 10, 10);
    auto* pic = new QLabel(c);
    pic->setPixmap(cashier->admin ? iconPixmap(Icon::Shield, colors::orange, 26)
                                  : iconPixmap(Icon::Person, colors::blue, 26));
    r->addWidget(pic);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* name = new QLabel(cashier->name, c);
    name->setObjectName(QStringLiteral("name"));
    name->setFont(appFont(15, QFont::Bold));
    texts->addWidget(name);
    auto* role = greyNote(
        cashier->admin ? QStringLiteral("مدير — كل الصلاحيات") : QStringLiteral("كاشير — بيع وتحصيل"), c);
    role->setObjectName(QStringLiteral("role"));
    texts->addWidget(role);
    r->addLayout(texts, 1);
    auto* del = new QPushButton(makeIcon(Icon::Delete, colors::error), QString(), c);
    del->setObjectName(QStringLiteral("delete"));
    del->setProperty("variant", QStringLiteral("text"));
    del->setToolTip(QStringLiteral("حذف"));
    // The weak pointer keeps the button from prolonging the cashier's life; if the cashier is gone
    // by the time of the click, nothing happens. When it is still there, removeCashier() asks and
    // checks again.
    connect(del, &QPushButton::clicked, this, [this, w = std::weak_ptr<const Cashier>(cashier)] {
        if (auto who = w.lock()) removeCashier(who);
    });
    r->addWidget(del);
    return c;
}

// Reuses the cards whose cashier is still listed instead of rebuilding the list. With cards A, B,
// C and a store holding C, A, D, the cards of C and A are kept, D gets a new one and B's is
// deleted.
void SettingsScreen::refreshUsers() {
    const AppStore& store = ctx_.store;
    // Cards of cashiers who left go; new cashiers get a card; the order follows the store's.
    std::vector<std::pair<std::shared_ptr<const Cashier>, QWidget*>> next;
    for (const auto& c : store.cashiers) {
        // Compared by pointer, not by id: the same object means the card still shows the right
        // data.
        auto found =
            std::find_if(userCards_.begin(), userCards_.end(), [&](const auto& e) { return e.first == c; });
        if (found != userCards_.end()) {
            next.push_back(*found);
            // Taking the match out leaves in userCards_ just the cards whose cashier is no longer
            // in the store.
            userCards_.erase(found);
        } else {
            next.emplace_back(c, userCard(c));
        }
    }
    // Deleting a widget also takes it out of its layout, so the positions compared below count
    // only the remaining cards.
    for (auto& [cashier, widget] : userCards_) delete widget;
    userCards_ = std::move(next);
    for (size_t i = 0; i < userCards_.size(); ++i) {
        QWidget* w = userCards_[i].second;
        // A new card is not in the layout yet and has index -1, so it is inserted as well. From
        // layout A, C to the order C, A, D: C moves from 1 to 0, A is then already at 1, and D
        // goes in at 2. After step i, positions 0 to i are final.
        if (users_->indexOf(w) != int(i)) {
            users_->removeWidget(w);
            users_->insertWidget(int(i), w);
        }
        // Nobody removes the one signed in, nor the shop's last user.
        const bool removable = userCards_[i].first != store.currentCashier && store.cashiers.size() != 1;
        // Finds the button by the object name given in userCard() and does not check for null, so
        // the two names must stay equal. Visibility is set on old cards too, because adding a
        // second cashier can make an existing card removable.
        w->findChild<QPushButton*>(QStringLiteral("delete"))->setVisible(removable);
    }
}

// Hands the four texts to the store together, exactly as typed, without trimming or checking them
// here.
void SettingsScreen::saveDetails() {
    ctx_.store.saveShopDetails(name_->text(), phone_->text(), address_->text(), footer_->text());
    toast(this, QStringLiteral("تم حفظ الإعدادات"));
}

// Exports first and asks for a place afterwards, so the file holds the data as it was at the click
// even if the dialog stays open for long. Without file dialogs in the context it does nothing.
QCoro::Task<> SettingsScreen::saveBackup() {
    if (!ctx_.files) co_return;
    QPointer<SettingsScreen> self(this);
    // Both references are taken before the first wait, so the code after it can reach the store
    // without going through a screen that may be gone.
    AppStore& store = ctx_.store;
    FileDialogs& files = *ctx_.files;
    const BackupFile backup = store.exportBackup();
    const QString name = QStringLiteral("zarvela-backup-") + backup.at.left(10) + QStringLiteral(".json");
    const QString title = QStringLiteral("حفظ نسخة احتياطية");
    const QByteArray bytes = backup.text.toUtf8();
    // Three outcomes are told apart: a value means the file was written, no value without failure
    // means no file and no message, and an exception sets the flag.
    std::optional<QString> written;
    bool failed = false;
    try {
        // Only its owner may read it, as with the data files: it holds every record and the PINs' hashes.
        const FileAccess access = FileAccess::OwnerOnly;
        written = co_await files.saveFile(title, name, bytes, access);
    } catch (...) {
        // The failure is only noted here; the message waits until the screen is known to exist.
        failed = true;
    }
    // The stamp names only a file that is on disk.
    if (written) store.backupWritten(backup.at);
    // The stamp has been recorded by now, whether or not the screen is still there to show a
    // message.
    if (!self || !self->isVisible()) co_return;
    if (failed)
        toast(self, QStringLiteral("تعذّر حفظ الملف"), true);
    else if (written)
        toast(self, QStringLiteral("تم حفظ النسخة الاحتياطية"));
}

// Asks, picks a file, decodes it and imports it, stopping at the first step that does not succeed.
// The store is not touched before importBackup(), so leaving earlier changes nothing.
QCoro::Task<> SettingsScreen::restoreBackup() {
    if (!ctx_.files) co_return;
    QPointer<SettingsScreen> self(this);
    AppStore& store = ctx_.store;
    FileDialogs& files = *ctx_.files;
    const QString title = QStringLiteral("استرجاع من ملف");
    const QString question =
        QStringLiteral("ستُستبدل كل بيانات هذا الجهاز ببيانات الملف، ثم تسجل الدخول من جديد.");
    const bool yes = co_await confirm(this, title, question);
    // The pointer is tested before the answer counts, since the later steps show their messages on
    // this screen.
    if (!self || !yes) co_return;
    std::optional<QByteArray> bytes;
    bool unreadable = false;
    try {
        const QString extension = QStringLiteral("json");
        bytes = co_await files.openFile(title, extension);
    } catch (...) {
        // A handler cannot contain co_await, and the screen has to be checked first anyway, so
        // only the flag is set.
        unreadable = true;
    }
    if (!self) co_return;
    if (unreadable) {
        toast(self, QStringLiteral("تعذّر قراءة الملف"), true);
        co_return;
    }
    // No bytes and no error means that no file was opened, which ends the restore without a
    // message.
    if (!bytes) co_return;
    // Bytes that are not UTF-8 could still read as a backup once replaced; such a file is refused.
    const std::optional<QString> text = strictUtf8(*bytes);
    if (!text) {
        // Goes through the same display as the refusals that the import returns, so both kinds
        // look alike to the user.
        showRefusal(self, ReadError("the file is not UTF-8 text"));
        co_return;
    }
    // A value is the reason why the import was refused; no value means it succeeded. The screen is
    // checked again afterwards, as this is another wait.
    const std::optional<Refusal> refused = co_await store.importBackup(*text);
    if (!self || !self->isVisible()) co_return;
    if (refused) {
        showRefusal(self, *refused);
        co_return;
    }
    if (auto* nav = Navigator::of(self)) nav->popAll();
}

// Collects name, PIN and role in a dialog and passes them to the store. It adds no card itself;
// refreshUsers() does that when the store reports the change.
QCoro::Task<> SettingsScreen::addCashier() {
    QPointer<SettingsScreen> self(this);
    auto* dlg = new KitDialog(this, QStringLiteral("إضافة كاشير"));
    dlg->setObjectName(QStringLiteral("addCashierDialog"));
    auto* name = new TextField(QStringLiteral("الاسم"), dlg);
    name->setObjectName(QStringLiteral("name"));
    dlg->body()->addWidget(name);
    auto* pin = new TextField(QStringLiteral("الرقم السري (4 أرقام على الأقل)"), dlg);
    pin->setObjectName(QStringLiteral("pin"));
    pin->setPinEntry();
    dlg->body()->addWidget(pin);
    auto* admin = new QCheckBox(QStringLiteral("صلاحيات مدير"), dlg);
    admin->setObjectName(QStringLiteral("admin"));
    dlg->body()->addWidget(admin);
    dlg->addNoAction(QStringLiteral("إلغاء"));
    dlg->addYesAction(QStringLiteral("إضافة"));
    // Checked before the dialog closes, so that a refusal keeps what was typed.
    dlg->setAcceptCheck([self, name, pin] {
        if (!name->text().trimmed().isEmpty() && pin->text().trimmed().size() >= 4) return true;
        toast(self, QStringLiteral("اكتب الاسم ورقم سري 4 أرقام على الأقل"), true);
        return false;
    });
    askBeforeLeaving(dlg);
    name->setFocus();
    // The dialog is a child of this screen and would be destroyed with it during the wait,
    // together with the fields read below.
    QPointer<QDialog> guard(dlg);
    const int answer = co_await runDialog(dlg);
    if (!guard) co_return;
    // Trimmed just as in the check, so what is stored is what was measured, and copied out before
    // the dialog is scheduled for deletion.
    const QString n = name->text().trimmed();
    const QString p = pin->text().trimmed();
    const bool manager = admin->isChecked();
    guard->deleteLater();
    if (answer != QDialog::Accepted || !self) co_return;
    ctx_.store.addCashier(n, p, manager);
}

// Takes the shared pointer by value so that the coroutine frame owns a share. A reference could
// dangle once the card or the store lets the cashier go while the question is open.
QCoro::Task<> SettingsScreen::removeCashier(std::shared_ptr<const Cashier> cashier) {
    QPointer<SettingsScreen> self(this);
    const QString title = QStringLiteral("حذف مستخدم");
    const QString question = QStringLiteral("هل تريد حذف ") + cashier->name +
                             QStringLiteral("؟ مخزنه وأجهزته هترجع للمخزن الرئيسي.");
    const bool yes = co_await confirm(this, title, question);
    if (!self || !yes) co_return;
    AppStore& store = ctx_.store;
    // The list may have changed while the question was open.
    const bool listed =
        std::find(store.cashiers.begin(), store.cashiers.end(), cashier) != store.cashiers.end();
    // Repeats the rule that hides the delete button, since the state may have moved on. If the
    // other of two cashiers was removed meanwhile, one is left and nothing is deleted.
    if (!listed || cashier == store.currentCashier || store.cashiers.size() == 1) co_return;
    store.removeCashier(cashier);
}

}  // namespace zv
