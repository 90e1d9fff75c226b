/*
 * Builds the form for one wallet and writes the result back to the store. The constructor fills
 * the fields from the given wallet, or from a default-built one when there is none, and that same
 * null test decides which fields exist: the opening balance for a new wallet, the active switch
 * for an existing one. A tap on a provider chip goes to setProvider(), which changes the pending
 * choice and the name's placeholder. Nothing reaches the store before save(), which reads the
 * fields, hands over a filled copy and leaves the page.
 */
#include "screens/money/wallet_form_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/app_store.h"
#include "ui/chips.h"
#include "ui/choices.h"
#include "ui/format.h"
#include "ui/navigator.h"
#include "ui/page_frame.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

namespace {

// A limit is written without grouping, a rate or fee with it (both read back the same).
QString plain(double v) {
    return qty(v).remove(u',');
}

}  // namespace

WalletFormScreen::WalletFormScreen(AppContext& ctx, std::shared_ptr<const Wallet> wallet, QWidget* parent)
    : QWidget(parent), ctx_(ctx), wallet_(std::move(wallet)) {
    const Wallet defaults;
    // The argument has been moved from by now, so the body has to read wallet_. Without a wallet,
    // w refers to defaults, whose limits and fees then become the starting values of a new one.
    const Wallet& w = wallet_ ? *wallet_ : defaults;
    provider_ = wallet_ ? wallet_->provider : WalletProvider::vodafone;

    const PageFrame page =
        makePageFrame(this, "walletFormScreen",
                      wallet_ ? QStringLiteral("تعديل ") + wallet_->name : QStringLiteral("محفظة جديدة"),
                      {.margins = {14, 14, 14, 14}});
    page.bar->setObjectName(QStringLiteral("bar"));
    QVBoxLayout* body = page.column;
    QWidget* content = page.body;

    providers_ = new ChoiceChips(content);
    providers_->setObjectName(QStringLiteral("providers"));
    for (WalletProvider p : kWalletProviders) {
        providers_->addChoice(providerName(p), providerLabel(p));
        if (auto* chip = providers_->findChild<QPushButton*>(QStringLiteral("chip_") + providerName(p))) {
            // fromRgba() takes the alpha from the number as well, so it is set to full below and
            // the dot is opaque whatever that byte holds.
            QColor c = QColor::fromRgba(providerColor(p));
            c.setAlpha(255);
            chip->setIcon(dotIcon(c));
        }
    }
    providers_->setValue(providerName(provider_));
    connect(providers_, &ChoiceChips::chosen, this,
            [this](const QString& name) { setProvider(providerFromName(name)); });
    body->addWidget(providers_);

    auto field = [content](const char* name, const QString& label, const QString& text) {
        auto* f = new TextField(label, content);
        f->setObjectName(QLatin1String(name));
        f->setText(text);
        return f;
    };
    auto num = [&](const char* name, const QString& label, const QString& text) {
        TextField* f = field(name, label, text);
        f->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        return f;
    };
    // Name and number start empty on a new wallet instead of showing what defaults holds.
    name_ = field("name", QStringLiteral("اسم المحفظة"), wallet_ ? w.name : QString());
    body->addWidget(name_);
    number_ = field("number", QStringLiteral("الرقم / عنوان الدفع"), wallet_ ? w.number : QString());
    number_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    body->addWidget(number_);
    // opening_ stays null when a wallet is edited; save() reads it for a new one alone.
    if (!wallet_) {
        opening_ = num("opening", QStringLiteral("الرصيد الحالي على الموبايل"), QString());
        body->addWidget(opening_);
    }
    auto heading = [&](const QString& text) {
        auto* l = new QLabel(text, content);
        l->setFont(appFont(13, QFont::Bold));
        l->setWordWrap(true);
        body->addWidget(l);
    };
    auto pair = [&](std::initializer_list<TextField*> fields) {
        auto* row = new QHBoxLayout();
        for (TextField* f : fields) row->addWidget(f, 1);
        body->addLayout(row);
    };
    heading(QStringLiteral("الحدود (على الخارج من المحفظة) — 0 يعني بدون حد"));
    daily_ = num("daily", QStringLiteral("الحد اليومي"), plain(w.dailyLimit));
    monthly_ = num("monthly", QStringLiteral("الحد الشهري"), plain(w.monthlyLimit));
    pair({daily_, monthly_});
    heading(QStringLiteral("عمولتك من العميل"));
    sendPct_ = num("sendPct", QStringLiteral("تحويل %"), qty(w.sendFeePct));
    recvPct_ = num("recvPct", QStringLiteral("سحب %"), qty(w.receiveFeePct));
    minFee_ = num("minFee", QStringLiteral("أقل عمولة"), qty(w.minFee));
    pair({sendPct_, recvPct_, minFee_});
    heading(QStringLiteral("رسوم الشركة على التحويل (لو بتتخصم منك)"));
    pfPct_ = num("pfPct", QStringLiteral("النسبة %"), qty(w.providerFeePct));
    pfMax_ = num("pfMax", QStringLiteral("أقصى رسوم"), qty(w.providerFeeMax));
    pair({pfPct_, pfMax_});
    auto* note = new QLabel(
        QStringLiteral("راجع الحدود والرسوم مع شركة المحفظة — بتختلف حسب نوع الخط وبتتغيّر."), content);
    note->setWordWrap(true);
    note->setFont(appFont(12));
    setTone(note, "grey");
    body->addWidget(note);
    if (wallet_) {
        auto* row = new QHBoxLayout();
        row->addWidget(new QLabel(QStringLiteral("المحفظة شغالة"), content), 1);
        active_ = new ToggleSwitch(content);
        active_->setObjectName(QStringLiteral("active"));
        active_->setChecked(w.active);
        row->addWidget(active_);
        body->addLayout(row);
    }
    auto* save = new QPushButton(makeIcon(Icon::Check, Qt::white), QStringLiteral("حفظ"), content);
    save->setObjectName(QStringLiteral("save"));
    save->setMinimumHeight(50);
    connect(save, &QPushButton::clicked, this, &WalletFormScreen::save);
    body->addWidget(save);
    body->addStretch(1);
    // Comes last because setProvider() writes to name_, which has to exist; it sets the
    // placeholder for the provider already chosen.
    setProvider(provider_);
}

void WalletFormScreen::setProvider(WalletProvider p) {
    provider_ = p;
    // A placeholder leaves the field's text empty, so the provider can be changed freely and
    // save() still sees that no name was typed.
    name_->setPlaceholderText(providerLabel(p) + QStringLiteral(" ١"));
}

void WalletFormScreen::save() {
    // A name of spaces counts as none and becomes the provider's label. The field itself is
    // filled, so the read of name_ below picks the label up; the placeholder's text with its
    // number is not what gets saved.
    if (name_->text().trimmed().isEmpty()) name_->setText(providerLabel(provider_));
    const bool isNew = !wallet_;
    // The form fills a copy: the store puts it in place in one step.
    Wallet w = wallet_ ? *wallet_ : Wallet(ctx_.store.newId(), QString(), provider_);
    w.name = name_->text().trimmed();
    w.provider = provider_;
    w.number = number_->text().trimmed();
    w.dailyLimit = parseNum(daily_->text());
    w.monthlyLimit = parseNum(monthly_->text());
    w.sendFeePct = parseNum(sendPct_->text());
    w.receiveFeePct = parseNum(recvPct_->text());
    w.minFee = parseNum(minFee_->text());
    w.providerFeePct = parseNum(pfPct_->text());
    w.providerFeeMax = parseNum(pfMax_->text());
    // The switch exists on the edit form alone, so a new wallet starts out active.
    w.active = active_ ? active_->isChecked() : true;
    // opening_ is null on an edit, and the test on isNew keeps it from being read there.
    const double opening = isNew ? parseNum(opening_->text()) : 0;
    // wallet_ goes along as the state before the edit, null for a new wallet; w carries the new
    // values.
    ctx_.store.saveWallet(wallet_, w, opening);
    if (auto* nav = Navigator::of(this)) nav->pop();
}

}  // namespace zv
