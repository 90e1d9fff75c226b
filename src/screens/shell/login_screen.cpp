/*
 * Builds the sign-in page and keeps its cashier buttons in step with the store. A change to the
 * settings or the cashiers runs refresh, which settles chosen_ and rebuilds the buttons if the
 * list differs; a tap on a button runs choose. The button and Enter in the PIN field both run
 * login, which hands the chosen cashier and the typed PIN to the store. A refusal shows the error
 * line, and picking a cashier hides it again.
 */
#include "screens/shell/login_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/app_store.h"
#include "screens/shell/tab_screens.h"
#include "ui/choices.h"
#include "ui/navigator.h"
#include "ui/store_follow.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

LoginScreen::LoginScreen(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("loginScreen"));
    QWidget* content = scrollPage(this);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 32, 20, 32);
    col->setSpacing(10);
    // This stretch and the one at the end share the spare height, so the form sits in the middle
    // of a tall window and scrolls in a short one.
    col->addStretch(1);

    auto* logo = new AppLogo(110, content);
    col->addWidget(logo, 0, Qt::AlignHCenter);
    shopName_ = new QLabel(content);
    shopName_->setObjectName(QStringLiteral("shopName"));
    shopName_->setAlignment(Qt::AlignCenter);
    shopName_->setFont(appFont(28, QFont::Bold));
    shopName_->setStyleSheet(QStringLiteral("color: white;"));
    col->addWidget(shopName_);
    auto* tagline = new QLabel(QStringLiteral("بيع، صلّح، قسّط… من زرفيلا واحد"), content);
    tagline->setAlignment(Qt::AlignCenter);
    tagline->setFont(appFont(15));
    tagline->setStyleSheet(QStringLiteral("color: rgba(255,255,255,200);"));
    col->addWidget(tagline);
    col->addSpacing(12);

    auto* card = new QFrame(content);
    card->setProperty("card", true);
    // With the minimum of 320 set further down, the card stays between 320 and 460 wide whatever
    // the window's width.
    card->setMaximumWidth(460);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto* form = new QVBoxLayout(card);
    form->setContentsMargins(20, 20, 20, 20);
    form->setSpacing(12);
    auto* heading = new QLabel(QStringLiteral("تسجيل دخول الكاشير"), card);
    heading->setFont(appFont(18, QFont::Bold));
    form->addWidget(heading);
    cashiers_ = new SegmentedButtons(card);
    cashiers_->setObjectName(QStringLiteral("cashiers"));
    form->addWidget(cashiers_);
    pin_ = new TextField(QStringLiteral("الرقم السري"), card);
    pin_->setObjectName(QStringLiteral("pin"));
    pin_->setLeadingIcon(Icon::Lock);
    pin_->setAlignment(Qt::AlignCenter);
    pin_->setPinEntry();
    form->addWidget(pin_);
    // The screen's focus is the PIN's: typing starts there as soon as the screen shows.
    setFocusProxy(pin_);
    error_ = new QLabel(card);
    error_->setObjectName(QStringLiteral("pinError"));
    setTone(error_, "error");
    error_->setFont(appFont(12));
    // Hidden until the store refuses a sign-in; errorText relies on this to tell an old text from
    // a current one.
    error_->hide();
    form->addWidget(error_);
    auto* enter = new QPushButton(makeIcon(Icon::Login, Qt::white, 20), QStringLiteral("دخول"), card);
    enter->setObjectName(QStringLiteral("login"));
    form->addWidget(enter);
    hint_ = new QLabel(QStringLiteral("للتجربة: المدير 8536 — الكاشير 9274"), card);
    hint_->setObjectName(QStringLiteral("demoHint"));
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setFont(appFont(12));
    setTone(hint_, "grey");
    // The hint names the demonstration shop's PINs, so only a run that made that shop shows it.
    hint_->setVisible(ctx_.demoSeeded);
    form->addWidget(hint_);
    col->addWidget(card, 0, Qt::AlignHCenter);
    card->setMinimumWidth(320);

    auto* customer = new QPushButton(makeIcon(Icon::Shop, Qt::white, 20),
                                     QStringLiteral("تجربة تطبيق العميل (الطلب أونلاين)"), content);
    customer->setObjectName(QStringLiteral("customerShop"));
    customer->setProperty("variant", "outlined");
    customer->setStyleSheet(
        QStringLiteral("QPushButton { color: white; border-color: rgba(255,255,255,120); }"));
    col->addWidget(customer, 0, Qt::AlignHCenter);
    // The button is built in any case and only hidden when there is no customer screen to open.
    customer->setVisible(hasCustomerShopScreen());
    col->addStretch(1);

    connect(enter, &QPushButton::clicked, this, &LoginScreen::login);
    connect(pin_, &QLineEdit::returnPressed, this, &LoginScreen::login);
    connect(cashiers_, &SegmentedButtons::selectedChanged, this, &LoginScreen::choose);
    connect(customer, &QPushButton::clicked, this, [this] {
        QWidget* screen = makeCustomerShopScreen(ctx_);
        // A null screen is replaced by a placeholder, so the tap still leads somewhere.
        if (auto* nav = Navigator::of(this)) nav->push(screen ? screen : makePlaceholderScreen(true));
    });
    // The shop's name and the cashiers.
    followStore(
        this, ctx_.store, [](const StoreChange& c) { return c.settings() || c.touches<Cashier>(); },
        [this] { refresh(); });
    // followStore is given the later changes; this call fills the name and the buttons the first
    // time.
    refresh();
}

QString LoginScreen::errorText() const {
    return error_->isHidden() ? QString() : error_->text();
}

// Works out the selection first, then the buttons, then marks the selected one, since the index
// passed at the end must fit the rebuilt row.
void LoginScreen::refresh() {
    shopName_->setText(ctx_.store.settings.storeName);
    const auto& list = ctx_.store.cashiers;
    // The chosen cashier must still be in the store's list; otherwise the first one is.
    if (!chosen_ || std::find(list.begin(), list.end(), chosen_) == list.end())
        chosen_ = list.empty() ? nullptr : list.front();
    QList<std::shared_ptr<const Cashier>> now(list.begin(), list.end());
    // The sizes are compared first, so the loop can index shownCashiers_ and the segments without
    // running past either. Pointers tell whether the list holds the same objects; the segment's
    // text is compared too, because a cashier renamed in place keeps its pointer.
    bool same = now.size() == shownCashiers_.size();
    for (int i = 0; same && i < now.size(); ++i)
        same = now[i] == shownCashiers_[i] && cashiers_->segment(i)->text() == now[i]->name;
    if (!same) {
        cashiers_->clear();
        for (const auto& c : now) cashiers_->addSegment(c->name, c->admin ? Icon::Star : Icon::Person);
        shownCashiers_ = now;
    }
    // With no cashiers chosen_ is null and indexOf gives -1, so no segment is selected.
    cashiers_->setSelected(int(now.indexOf(chosen_)));
}

void LoginScreen::choose(int index) {
    // shownCashiers_ mirrors the segments, so a segment's index picks the cashier; -1 or an index
    // past the end leaves the choice as it was.
    if (index < 0 || index >= shownCashiers_.size()) return;
    chosen_ = shownCashiers_[index];
    error_->clear();
    error_->hide();
}

void LoginScreen::login() {
    // Null only while the store has no cashiers; there is then nobody to check the PIN against.
    if (!chosen_) return;
    if (ctx_.store.login(chosen_, pin_->text())) return;  // the gate takes it from here
    error_->setText(QStringLiteral("الرقم السري غير صحيح"));
    error_->show();
}

void LoginScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The gradient runs over the current height, so both end colours stay at the edges after a
    // resize.
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, colors::navy);
    g.setColorAt(1, colors::navyLight);
    p.fillRect(rect(), g);
}

}  // namespace zv
