/*
 * Builds the first-run form and passes its values to the store in one call. The start button and
 * Enter in a text field both run finish, which checks the shop's name, the PIN's length and its
 * repetition in that order and stops at the first failure with a toast. Nothing is written to the
 * store before the checks have passed, so a rejected form can be corrected and sent again.
 */
#include "screens/shell/setup_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/app_store.h"
#include "ui/choices.h"
#include "ui/dialogs.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

SetupScreen::SetupScreen(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("setupScreen"));
    setProperty("page", true);
    setAttribute(Qt::WA_StyledBackground);
    QWidget* content = scrollPage(this);
    auto* centre = new QHBoxLayout(content);
    auto* column = new QWidget(content);
    // In a wider window the row centres the column, as a widget at its maximum width does not fill
    // its cell.
    column->setMaximumWidth(520);
    centre->addWidget(column);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(20, 28, 20, 28);
    col->setSpacing(10);

    auto* icon = new QLabel(column);
    setBrandPixmap(icon, Icon::Shop, 64);
    icon->setAlignment(Qt::AlignCenter);
    col->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("أهلًا بك في زرفيلا"), column);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(appFont(24, QFont::Bold));
    col->addWidget(title);
    auto* line = new QLabel(QStringLiteral("جهّز محلك في دقيقة."), column);
    line->setAlignment(Qt::AlignCenter);
    line->setFont(appFont(15));
    setTone(line, "grey");
    col->addWidget(line);
    col->addSpacing(10);

    // Adds the field to the column as it is made, so the order of the calls is the order on the
    // page. It captures local variables by reference and must not outlive the constructor.
    auto field = [&](const char* name, const QString& label, Icon ic) {
        auto* f = new TextField(label, column);
        f->setObjectName(QString::fromLatin1(name));
        f->setLeadingIcon(ic);
        col->addWidget(f);
        return f;
    };
    shopName_ = field("shopName", QStringLiteral("اسم المحل"), Icon::Shop);
    // Typing starts in the shop's name as soon as the screen shows.
    setFocusProxy(shopName_);
    phone_ = field("phone", QStringLiteral("رقم التليفون (اختياري)"), Icon::Phone);
    // A hint for on-screen keyboards only; it does not stop other characters from being typed.
    phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);

    col->addWidget(new SectionTitle(QStringLiteral("نوع المحل"), nullptr, column));
    shopType_ = new ChoiceChips(column);
    shopType_->setObjectName(QStringLiteral("shopType"));
    // The first part is the value handed to the store and the second the label on the chip, so a
    // label can be reworded without changing what is passed on.
    const std::pair<const char*, QString> types[] = {
        {"general", QStringLiteral("محل عام")},
        {"phones", QStringLiteral("موبايلات وإلكترونيات")},
        {"clothes", QStringLiteral("ملابس وأحذية")},
        {"grocery", QStringLiteral("بقالة وسوبر ماركت")},
        {"pharmacy", QStringLiteral("صيدلية ومستحضرات")},
        {"home", QStringLiteral("أدوات منزلية وخردوات")},
        {"other", QStringLiteral("نشاط آخر")},
    };
    for (const auto& [value, label] : types) shopType_->addChoice(QString::fromLatin1(value), label);
    // Preselected once the choices exist, so finish has a type to pass on even if no chip is
    // tapped.
    shopType_->setValue(QStringLiteral("general"));
    col->addWidget(shopType_);

    col->addWidget(new SectionTitle(QStringLiteral("حساب المدير"), nullptr, column));
    managerName_ = field("managerName", QStringLiteral("الاسم"), Icon::Person);
    pin_ = field("pin", QStringLiteral("رقم سري للدخول"), Icon::Lock);
    pinAgain_ = field("pinAgain", QStringLiteral("أعد كتابة الرقم السري"), Icon::Lock);
    pin_->setPinEntry();
    pinAgain_->setPinEntry();
    col->addSpacing(8);
    auto* start = new QPushButton(QStringLiteral("ابدأ"), column);
    start->setObjectName(QStringLiteral("start"));
    col->addWidget(start);
    col->addStretch(1);
    connect(start, &QPushButton::clicked, this, &SetupScreen::finish);
    // Enter in any field starts, as the button does.
    for (auto* f : {shopName_, phone_, managerName_, pin_, pinAgain_})
        connect(f, &QLineEdit::returnPressed, this, &SetupScreen::finish);
}

void SetupScreen::finish() {
    // Trimmed first, so a name made of blanks counts as empty.
    const QString shop = shopName_->text().trimmed();
    const QString pin = pin_->text().trimmed();
    if (shop.isEmpty()) return toast(this, QStringLiteral("اكتب اسم المحل"), true);
    // Measures the trimmed PIN: three digits and a blank are too short. If both fields hold the
    // same four digits and a trailing blank, the form passes and the PIN goes to the store without
    // the blank.
    if (pin.size() < 4) return toast(this, QStringLiteral("الرقم السري 4 أرقام على الأقل"), true);
    // As typed: a blank in one field and not in the other is a mismatch.
    if (pin_->text() != pinAgain_->text()) return toast(this, QStringLiteral("الرقم السري غير متطابق"), true);
    QString manager = managerName_->text().trimmed();
    // The manager's name is not required; an empty one becomes a general title instead of a toast.
    if (manager.isEmpty()) manager = QStringLiteral("المدير");
    // The phone number goes through unchecked and may be empty.
    ctx_.store.finishSetup(manager, phone_->text().trimmed(), pin, shop, shopType_->value());
}

}  // namespace zv
