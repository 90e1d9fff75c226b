/*
 * Collects the details of one second-hand phone and passes them on as a UsedDraft. Edits of the
 * IMEI, price, checklist or model lead to sync(), which redraws the hint, the chips, the button
 * text and the error from the fields and members. submit() tests the input in a fixed order and
 * calls done_ when no error is left. Two hosts supply that callback: a bottom sheet that keeps the
 * draft for the coroutine awaiting it, and a screen that saves the draft and gives way to the page
 * of the new buy.
 */
#include "screens/devices/used_buy_form.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "data/app_store.h"
#include "data/serials.h"
#include "data/store_errors.h"
#include "screens/common/page_kit.h"
#include "screens/devices/used_screen.h"
#include "ui/bidi.h"
#include "ui/bottom_sheet.h"
#include "ui/dialogs.h"
#include "ui/flow_layout.h"
#include "ui/form_keys.h"
#include "ui/format.h"
#include "ui/messaging.h"
#include "ui/navigator.h"
#include "ui/page_frame.h"
#include "ui/store_follow.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

using namespace kit;

// The texts double as keys: setCheck() finds an item by comparing its text, so they must differ
// from one another. The order fixes the chip names, check_0 for the first item and so on.
const QStringList& usedChecklist() {
    static const QStringList items{
        QStringLiteral("الشاشة سليمة"),
        QStringLiteral("التاتش شغال"),
        QStringLiteral("الكاميرات شغالة"),
        QStringLiteral("الشحن شغال"),
        QStringLiteral("السماعة والمايك"),
        QStringLiteral("البصمة / Face ID"),
        QStringLiteral("الشبكة والواي فاي"),
        QStringLiteral("الجسم من غير كسر"),
        QStringLiteral("الحساب (iCloud/Google) متشال"),
    };
    return items;
}

// Only an optional sign and plain digits are taken once the ends are trimmed: " 87 " gives 87,
// "120" gives 100 and "-5" gives 0, while "85%", "85.5" and an empty field give none.
std::optional<qint64> readBattery(const QString& text) {
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = text.trimmed();
    if (!whole.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    // The pattern has let only digits through, so a failed conversion means overflow, and the sign
    // tells which end was passed: thirty nines give 100, the same with a minus gives 0.
    if (!ok) return t.startsWith(u'-') ? 0 : 100;  // too long to read: far outside the range
    return std::clamp<qint64>(v, 0, 100);
}

// tradeIn changes the price label, the button's icon and text, and whether submit() asks for the
// seller's name; the rest is the same for both uses. The store is kept by reference and must
// outlive the form.
UsedBuyForm::UsedBuyForm(AppStore& store, bool tradeIn, const QString& sellerName, const QString& sellerPhone,
                         std::function<void(UsedDraft)> done, QWidget* parent)
    : QWidget(parent), store_(store), tradeIn_(tradeIn), done_(std::move(done)) {
    setObjectName(QStringLiteral("usedBuyForm"));
    for (const QString& item : usedChecklist()) checks_.emplace_back(item, true);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto text = [this](const char* name, const QString& label, std::optional<Icon> icon = {}) {
        auto* f = new TextField(label, this);
        f->setObjectName(QLatin1String(name));
        if (icon) f->setLeadingIcon(*icon);
        return f;
    };

    model_ = new QComboBox(this);
    model_->setObjectName(QStringLiteral("model"));
    model_->setPlaceholderText(QStringLiteral("موديل الجهاز"));
    model_->setToolTip(QStringLiteral("موديل الجهاز"));
    // activated comes from a choice by the user, not from setCurrentIndex(), so the index that
    // syncProducts() sets does not lead back here.
    connect(model_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        const auto id = model_->itemData(i).toString();
        setProduct(store_.productById(id));
    });
    col->addWidget(model_);
    imei_ = text("imei", QStringLiteral("IMEI"));
    imei_->setLayoutDirection(Qt::LeftToRight);
    imei_->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(imei_, &QLineEdit::textChanged, this, &UsedBuyForm::sync);
    col->addWidget(imei_);
    hint_ = new QLabel(this);
    hint_->setObjectName(QStringLiteral("imeiHint"));
    col->addWidget(hint_);

    auto* heading = new QLabel(QStringLiteral("فحص الجهاز"), this);
    heading->setFont(appFont(15, QFont::ExtraBold));
    setTone(heading, "brand");
    col->addWidget(heading);
    auto* chipsBox = new QWidget(this);
    chipsBox->setObjectName(QStringLiteral("checks"));
    auto* flow = new FlowLayout(chipsBox);
    for (int i = 0; i < int(checks_.size()); ++i) {
        auto* chip = new QPushButton(chipsBox);
        chip->setObjectName(QStringLiteral("check_%1").arg(i));
        chip->setCheckable(true);
        chip->setAutoDefault(false);
        chip->setStyleSheet(
            QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 10px; padding: 6px 10px;"
                           " background: white; color: %2; }"
                           "QPushButton:checked { background: rgba(22,163,74,0.12); color: %3;"
                           " border-color: %3; }")
                .arg(colors::border.name(), colors::grey.name(), colors::green.name()));
        // The position is captured and the text looked up when the chip is toggled. That holds
        // because checks_ is filled once above and is neither resized nor reordered afterwards.
        connect(chip, &QPushButton::toggled, this, [this, i](bool on) { setCheck(checks_[i].first, on); });
        flow->addWidget(chip);
    }
    col->addWidget(chipsBox);
    col->addWidget(makeNote(QStringLiteral("شيل العلامة من أي حاجة فيها مشكلة."), this));

    battery_ = text("battery", QStringLiteral("صحة البطارية %"));
    battery_->setInputMethodHints(Qt::ImhDigitsOnly);
    price_ = text("price", tradeIn_ ? QStringLiteral("قيمة الاستبدال") : QStringLiteral("سعر الشراء"));
    price_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // sync() also writes to errorLabel_ and submit_, which are made further down, so this field
    // and the IMEI must stay untouched until the constructor has made them.
    connect(price_, &QLineEdit::textChanged, this, &UsedBuyForm::sync);
    auto* row = new QHBoxLayout();
    row->addWidget(battery_, 1);
    row->addWidget(price_, 1);
    col->addLayout(row);

    col->addWidget(new SectionTitle(QStringLiteral("بيانات البايع"), nullptr, this));
    name_ = text("sellerName", QStringLiteral("الاسم"), Icon::Person);
    name_->setText(sellerName);
    col->addWidget(name_);
    phone_ = text("sellerPhone", QStringLiteral("الموبايل"));
    phone_->setText(sellerPhone);
    phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    idNo_ = text("sellerIdNo", QStringLiteral("رقم البطاقة"));
    idNo_->setInputMethodHints(Qt::ImhDigitsOnly);
    auto* row2 = new QHBoxLayout();
    row2->addWidget(phone_, 1);
    row2->addWidget(idNo_, 1);
    col->addLayout(row2);
    col->addWidget(makeNote(QStringLiteral("رقم البطاقة بيحمي المحل لو الجهاز طلع مسروق."), this));
    notes_ = text("notes", QStringLiteral("ملاحظات (خدوش، إكسسوارات معاه، …)"));
    col->addWidget(notes_);

    errorLabel_ = makeErrorLabel(this);
    col->addWidget(errorLabel_);
    submit_ = new QPushButton(makeIcon(tradeIn_ ? Icon::Money : Icon::Check, Qt::white), QString(), this);
    submit_->setObjectName(QStringLiteral("submit"));
    submit_->setMinimumHeight(50);
    connect(submit_, &QPushButton::clicked, this, &UsedBuyForm::submit);
    col->addWidget(submit_);

    // A shown error speaks of what was typed: it goes as soon as a field is edited.
    for (auto* f : findChildren<TextField*>())
        connect(f, &QLineEdit::textChanged, this, [this] {
            // The IMEI and the price have their own earlier link to sync(), which runs first and
            // still shows the old error; this second pass takes it away. With no error shown there
            // is nothing to redraw.
            if (error_.isEmpty()) return;
            error_.clear();
            sync();
        });

    followStore(
        this, store_, [](const StoreChange& c) { return c.touches<Product>(); }, [this] { syncProducts(); });
    syncProducts();
    // The chips get their texts and ticks in sync() alone, so without this first call they would
    // be blank.
    sync();
}

// Offers the serialized products in the store's order, with the id as item data. If the ids are
// unchanged only the names are rewritten; otherwise the box is filled anew. Either way the
// selection is set from product_, which is the form's record of the choice, not the box.
void UsedBuyForm::syncProducts() {
    QStringList ids;
    for (const auto& p : store_.products)
        if (p->serialized) ids << p->id;
    // Counts are compared first, then ids up to the first difference: a box holding a, b against
    // a, c stops at the second and is refilled.
    bool same = model_->count() == ids.size();
    for (int i = 0; same && i < ids.size(); ++i) same = model_->itemData(i).toString() == ids[i];
    if (!same) {
        model_->clear();
        for (const QString& id : ids) model_->addItem(store_.productById(id)->name, id);
    } else {
        for (int i = 0; i < ids.size(); ++i) model_->setItemText(i, store_.productById(ids[i])->name);
    }
    // Both no product and a product not in the list give -1, which makes the box show its
    // placeholder.
    const int at = product_ ? int(ids.indexOf(product_->id)) : -1;
    model_->setCurrentIndex(at);
}

// Also serves callers that choose a model by code; a null product empties the choice. The error is
// cleared here because the box is not a TextField, so the constructor's loop does not watch it.
// product_ has to be set before syncProducts() reads it.
void UsedBuyForm::setProduct(std::shared_ptr<const Product> product) {
    product_ = std::move(product);
    error_.clear();
    syncProducts();
    sync();
}

// A text that is not on the list changes nothing.
void UsedBuyForm::setCheck(const QString& item, bool passed) {
    for (auto& [label, ok] : checks_)
        if (label == item) ok = passed;
    sync();
}

// Reads the label back, so the answer is what the last sync() wrote. The marks are taken off
// because the text for a valid number goes through rtlText().
QString UsedBuyForm::imeiHint() const {
    return withoutBidiMarks(hint_->text());
}

// Works in one direction, from the fields and members to the display, and leaves error_ and the
// typed text alone. It can therefore run after any change, and repeated calls give the same
// picture.
void UsedBuyForm::sync() {
    const QString imei = normalizeSerial(imei_->text());
    // The hint informs but does not block: submit() asks for a number that is not empty and does
    // not call isValidImei(), so one shown in orange can still be submitted.
    if (imei.isEmpty()) {
        hint_->setText(QStringLiteral("اطلب *#06# على الجهاز عشان يظهر الـIMEI"));
        hint_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(colors::lightGrey.name()));
    } else if (isValidImei(imei)) {
        hint_->setText(rtlText(QStringLiteral("IMEI صحيح ✓")));
        hint_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(colors::green.name()));
    } else {
        hint_->setText(QStringLiteral("الرقم مش بصيغة IMEI (15 رقم) — اتأكد منه"));
        hint_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(colors::orange.name()));
    }
    for (int i = 0; i < int(checks_.size()); ++i) {
        auto* chip = findChild<QPushButton*>(QStringLiteral("check_%1").arg(i));
        // setChecked() would emit toggled and so enter setCheck() and this method again from
        // inside the loop.
        const QSignalBlocker block(chip);
        chip->setChecked(checks_[i].second);
        chip->setText((checks_[i].second ? QStringLiteral("✓ ") : QString()) + checks_[i].first);
    }
    const double price = parseNum(price_->text());
    submit_->setText(tradeIn_ ? QStringLiteral("خصم ") + money(price) + QStringLiteral(" من الفاتورة")
                              : QStringLiteral("حفظ واستلام الجهاز  •  ") + money(price));
    errorLabel_->setText(error_);
    errorLabel_->setVisible(!error_.isEmpty());
}

void UsedBuyForm::submit() {
    const QString imei = normalizeSerial(imei_->text());
    const double price = parseNum(price_->text());
    // A number already on record stops the form unless that device is marked sold: a phone the
    // shop once sold may come back. An empty number is not looked up.
    const auto known = imei.isEmpty() ? nullptr : store_.deviceBySerial(imei);
    // One chain sets error_, and its last branch clears what an earlier try left, so the test
    // after sync() speaks of this run alone. The price test is written as "not above zero" so that
    // a value that is not a number fails too. A trade-in may go without a seller's name.
    if (!product_)
        error_ = QStringLiteral("اختار موديل الجهاز");
    else if (imei.isEmpty())
        error_ = QStringLiteral("اكتب الـIMEI");
    else if (!(price > 0))
        error_ = QStringLiteral("اكتب السعر");
    else if (!tradeIn_ && name_->text().trimmed().isEmpty())
        error_ = QStringLiteral("اكتب اسم البايع");
    else if (known && known->status != DeviceStatus::sold)
        error_ = QStringLiteral("الجهاز ده متسجل عندك بالفعل (") + DeviceStatus::label(known->status) + u')';
    else
        error_.clear();
    // Comes before the return so that a new error appears, or an old one goes, in both outcomes.
    sync();
    if (!error_.isEmpty()) return;
    UsedDraft d;
    d.product = product_;
    d.imei = imei;
    d.price = price;
    d.sellerName = name_->text();
    d.sellerPhone = phone_->text();
    d.sellerIdNo = idNo_->text();
    d.checks = checks_;
    // A battery text that cannot be read goes over as none and does not hold up the form.
    d.battery = readBattery(battery_->text());
    d.notes = notes_->text();
    // Stays last: the host may close the form from inside this call, so no member is used after
    // it.
    done_(std::move(d));
}

// ---- The trade-in sheet ----

namespace {
// Holds the form's draft until the sheet ends. draft stays empty unless the form was submitted,
// which is how a sheet closed in another way gives nothing.
class TradeInSheet final : public BottomSheet {
  public:
    TradeInSheet(QWidget* context, AppStore& store, const QString& name, const QString& phone)
        : BottomSheet(context, QStringLiteral("استبدال جهاز قديم")) {
        setObjectName(QStringLiteral("tradeInSheet"));
        content()->addWidget(new UsedBuyForm(store, true, name, phone, [this](UsedDraft d) {
            draft = std::move(d);
            finish(1);
        }));
        askBeforeLeaving(this);
    }
    std::optional<UsedDraft> draft;
};
}  // namespace

QCoro::Task<std::optional<UsedDraft>> showTradeInSheet(QWidget* context, AppStore& store, QString sellerName,
                                                       QString sellerPhone) {
    auto* sheet = new TradeInSheet(context, store, sellerName, sellerPhone);
    // Lives in the coroutine's frame, so the handler's reference to it stays good while the
    // coroutine waits in run().
    std::optional<UsedDraft> out;
    // The sheet deletes itself once finished; the draft is taken out before that.
    QObject::connect(sheet, &BottomSheet::finished, sheet, [sheet, &out](int) { out = sheet->draft; });
    co_await sheet->run();
    co_return out;
}

// ---- UsedBuyScreen ----

UsedBuyScreen::UsedBuyScreen(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    const PageFrame page = makePageFrame(this, "usedBuyScreen", QStringLiteral("شراء جهاز مستعمل"));
    // No seller is known beforehand, and with tradeIn false submit() insists on a name.
    form_ = new UsedBuyForm(
        ctx_.store, false, QString(), QString(), [this](UsedDraft d) { save(d); }, page.body);
    page.column->addWidget(form_);
    page.column->addStretch(1);
}

// If goesAhead() returns false the method ends here and the form stays open with what was typed.
// buy is filled inside the lambda and used only after success.
void UsedBuyScreen::save(const UsedDraft& draft) {
    std::shared_ptr<const UsedBuy> buy;
    if (!goesAhead<SerialError>(this, [&] { buy = draft.save(ctx_.store, true); })) return;
    Navigator* nav = Navigator::of(this);
    if (!nav) return;
    // Taken out of the member first, because this screen may be gone after pop(); from there on
    // only locals are used.
    AppContext& ctx = ctx_;
    nav->pop();  // the form goes; the buy takes its place
    nav->push(new UsedBuyDetailScreen(ctx, buy));
}

}  // namespace zv
