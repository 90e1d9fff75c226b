/*
 * Builds the page that connects the shop to its online store: address and token, the connection
 * test, the sync switches, the way to the product choice, the sync status and the log. The state
 * shown comes from TovrixSync; the constructor makes the widgets, and refresh() fills them again
 * on each changed signal, passing on to the status card, the token field and the log. Actions call
 * the engine and leave the display to that path, except for the address field, which test() and
 * disconnect() write themselves. Those two are coroutines that may outlast the screen, so they
 * keep the engine by reference and the screen by a guarded pointer.
 */
#include "screens/online/tovrix_screen.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "data/app_store.h"
#include "data/tovrix/tovrix_sync.h"
#include "platform/url_launcher.h"
#include "screens/common/page_kit.h"
#include "screens/online/tovrix_products_screen.h"
#include "ui/bidi.h"
#include "ui/card_list.h"
#include "ui/choices.h"
#include "ui/dialogs.h"
#include "ui/format.h"
#include "ui/messaging.h"
#include "ui/navigator.h"
#include "ui/page_frame.h"
#include "ui/spinner.h"
#include "ui/tap_frame.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {

using namespace kit;

namespace {

// Starts with the bracket that refreshToken() opens before the masked token, so the two pieces are
// only complete together.
const QString kKeepToken = QStringLiteral(") — سيبه فاضي عشان تفضل على نفس المفتاح");

// Makes a wrapping label. A null name leaves it without an object name, and an invalid colour
// leaves the colour to the theme. rtlText is applied to this first text only, so later setText
// calls on the label have to wrap their text themselves.
QLabel* text(const QString& s, QWidget* parent, const char* name, int px = 13, bool bold = false,
             const QColor& color = {}) {
    auto* l = new QLabel(rtlText(s), parent);
    if (name) l->setObjectName(QLatin1String(name));
    l->setWordWrap(true);
    l->setFont(appFont(px, bold ? QFont::Bold : QFont::Normal));
    if (color.isValid()) l->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    return l;
}

// An invalid colour is the brand colour of each theme.
QLabel* picture(Icon icon, const QColor& color, int size, QWidget* parent) {
    auto* l = new QLabel(parent);
    // A given colour is drawn once, at the pixel ratio the parent has now; the brand colour goes
    // through setBrandPixmap instead.
    if (color.isValid())
        l->setPixmap(iconPixmap(icon, color, size, false, parent->devicePixelRatioF()));
    else
        setBrandPixmap(l, icon, size);
    l->setAlignment(Qt::AlignTop);
    return l;
}

// An icon at the start, then a column of texts; the column is handed back.
QVBoxLayout* iconRow(QVBoxLayout* card, Icon icon, const QColor& color, QWidget* parent) {
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    row->addWidget(picture(icon, color, 26, parent), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(3);
    row->addLayout(texts, 1);
    card->addLayout(row);
    return texts;
}

// An invalid icon colour picks the brand icon, and without a variant the property is not set at
// all.
QPushButton* button(const QString& label, Icon icon, const QColor& iconColor, QWidget* parent,
                    const char* name, const char* variant = nullptr) {
    auto* b = new QPushButton(iconColor.isValid() ? makeIcon(icon, iconColor, 20) : brandIcon(icon, 20),
                              label, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    if (variant) b->setProperty("variant", QLatin1String(variant));
    return b;
}

}  // namespace

// Gives null when the context has no engine, so the caller has to check before using the page.
QWidget* makeTovrixScreen(AppContext& ctx) {
    if (!ctx.tovrix) return nullptr;
    return new TovrixScreen(ctx, *ctx.tovrix);
}

// No time at all reads as not yet. The difference in microseconds is cut down to whole minutes: 90
// seconds is 90,000,000 / 60,000,000 = 1 minute, and 59 minutes 59 seconds is still 59. From 60
// minutes on the date is shown. A time slightly ahead of now gives zero or less and reads as a
// moment ago.
QString agoText(const std::optional<DateTime>& time, const DateTime& now) {
    if (!time) return QStringLiteral("لسه");
    const qint64 minutes = (now.toEpochMicros() - time->toEpochMicros()) / 60'000'000;
    if (minutes < 1) return QStringLiteral("من لحظات");
    if (minutes < 60) return QStringLiteral("من ") + QString::number(minutes) + QStringLiteral(" دقيقة");
    return fmtDate(*time);
}

// ---- SyncStatusCard ----

SyncStatusCard::SyncStatusCard(TovrixSync& sync, QWidget* parent) : QFrame(parent), sync_(sync) {
    setObjectName(QStringLiteral("statusCard"));
    setProperty("card", true);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(14, 10, 14, 12);
    col->setSpacing(4);
    auto row = [&](const QString& key, const char* name) {
        auto* r = new RowKV(key, QString(), false, {}, this);
        r->setObjectName(QLatin1String(name));
        col->addWidget(r);
        return r;
    };
    lastSync_ = row(QStringLiteral("آخر مزامنة"), "lastSync");
    queue_ = row(QStringLiteral("تغييرات مستنية الرفع"), "queue");
    stockPush_ = row(QStringLiteral("رفع المخزون"), "stockPush");
    orders_ = row(QStringLiteral("إدارة الطلبات من زرفيلا"), "orderManagement");

    QVBoxLayout* eb = nullptr;
    // makeCard hands back the box and sets eb to its column, which is where the error label goes.
    errorBox_ = makeCard(this, &eb, 10);
    errorBox_->setObjectName(QStringLiteral("errorBox"));
    errorBox_->setStyleSheet(
        QStringLiteral("QFrame#errorBox { background: %1; border: none; border-radius: 10px; }")
            .arg(colors::errorTint.name()));
    error_ = text(QString(), errorBox_, "lastError", 13, false, colors::red);
    eb->addWidget(error_);
    col->addWidget(errorBox_);

    syncNow_ = button(QString(), Icon::Refresh, QColor(), this, "syncNow", "tonal");
    // Replaces the brand shade that button() chose with the one for a tonal fill, the same icon
    // refresh() passes to the spinner.
    syncNow_->setIcon(brandIcon(Icon::Refresh, 20, false, BrandShade::onContainer));
    spinner_ = new ButtonSpinner(syncNow_);
    // The turning arc is drawn in a colour of its own: it takes the tonal text colour of each theme.
    followTheme(spinner_, [this] { spinner_->setColor(BrandContext::theme().scheme.onPrimaryContainer); });
    connect(syncNow_, &QPushButton::clicked, this, [this] { syncNow(); });
    col->addWidget(syncNow_);
    refresh();
}

// Fills the card from the engine. The card does not listen to the engine itself:
// TovrixScreen::refresh() calls this, and a card used elsewhere would need its own caller.
void SyncStatusCard::refresh() {
    const bool connected = sync_.connected();
    lastSync_->setValue(agoText(sync_.lastSync, sync_.store().clock().now()));
    queue_->setValue(QString::number(sync_.queue.size()));
    // Orange marks waiting changes; an empty queue passes an invalid colour, so no warning colour
    // is given.
    queue_->setColor(sync_.queue.empty() ? QColor() : colors::orange);
    stockPush_->setVisible(connected);
    // supportsAdjust has three states: not known yet, by difference, and absolute stock. The empty
    // case is tested first, so the value is read only when there is one.
    stockPush_->setValue(!sync_.supportsAdjust   ? QStringLiteral("لسه هيتحدد")
                         : *sync_.supportsAdjust ? QStringLiteral("بالفرق (adjust)")
                                                 : QStringLiteral("رصيد مطلق مع فحص التعارض"));
    orders_->setVisible(connected);
    orders_->setValue(sync_.canWriteOrders() ? QStringLiteral("متاحة")
                                             : QStringLiteral("محتاجة صلاحية write_orders"));
    // The label is filled even while the box is hidden; value_or gives an empty text when there is
    // no error to read.
    errorBox_->setVisible(sync_.lastError.has_value());
    error_->setText(rtlText(QStringLiteral("آخر خطأ: ") + sync_.lastError.value_or(QString())));
    syncNow_->setText(sync_.busy ? QStringLiteral("جاري المزامنة…") : QStringLiteral("مزامنة الآن"));
    spinner_->setRunning(sync_.busy, brandIcon(Icon::Refresh, 20, false, BrandShade::onContainer));
    // Needs a connection and an idle engine, so a run started elsewhere also disables the button.
    syncNow_->setEnabled(connected && !sync_.busy);
}

// No member of the card is used after the await, so the card may be closed while the run goes on.
QCoro::Task<> SyncStatusCard::syncNow() {
    // The engine notifies as it goes; the card follows through the screen's refresh.
    co_await sync_.syncNow();
}

// ---- TovrixScreen ----

QUrl TovrixScreen::signUpUrl() {
    QUrl url(TovrixPlatform::adminSite);
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("lang"), QStringLiteral("ar"));
    q.addQueryItem(QStringLiteral("ref"), QStringLiteral("zarvela"));
    url.setQuery(q);
    // QUrl writes the fragment after the query whatever the order of these calls. lang and ref
    // therefore stay in the query that is sent to the server, while a browser keeps the fragment
    // to itself.
    url.setFragment(QStringLiteral("/signup"));
    return url;
}

QUrl TovrixScreen::homeUrl() {
    return QUrl(TovrixPlatform::homeSite);
}

// Makes the widgets once, from top to bottom. Cards that depend on the connection are made too and
// are shown or hidden by refresh(), so no part of the layout has to be inserted later except the
// log rows.
TovrixScreen::TovrixScreen(AppContext& ctx, TovrixSync& sync, QWidget* parent)
    : QWidget(parent), ctx_(ctx), sync_(sync) {
    const PageFrame page = makePageFrame(this, "tovrixScreen", QStringLiteral("ربط متجر Tovrix"));
    QWidget* body = page.body;
    QVBoxLayout* col = page.column;
    const QColor brand;  // invalid: the brand colour of each theme

    // Each namedCard call points c at the column of the new card, so lines using c must come
    // before the next such call.
    QVBoxLayout* c = nullptr;
    col->addWidget(namedCard(body, &c, "infoCard"));
    iconRow(c, Icon::Refresh, brand, body)
        ->addWidget(
            text(QStringLiteral("كتالوج واحد ومخزون واحد: اللي بيتباع في المحل بيقل من المتجر الأونلاين، "
                                "وطلبات الأونلاين بتخصم من مخزن المحل."),
                 body, "info"));

    newShop_ = namedCard(body, &c, "newShopCard");
    QVBoxLayout* ns = iconRow(c, Icon::Shop, brand, newShop_);
    ns->addWidget(text(QStringLiteral("ليس لديك متجر إلكتروني؟"), newShop_, "newShopTitle", 15, true));
    ns->addWidget(text(QStringLiteral("أنشئ متجرك على Tovrix، ثم ارجع هنا واربطه بمفتاح الوصول."), newShop_,
                       "newShopLine", 13, false, colors::grey));
    auto* signUp = button(QStringLiteral("أنشئ متجرًا"), Icon::Add, Qt::white, newShop_, "signUp");
    connect(signUp, &QPushButton::clicked, this, [this] { ctx_.urls.openExternal(signUpUrl()); });
    c->addWidget(signUp);
    col->addWidget(newShop_);

    col->addWidget(new SectionTitle(QStringLiteral("بيانات الاتصال"), nullptr, body));
    url_ = new TextField(QStringLiteral("رابط الـAPI"), body);
    url_->setObjectName(QStringLiteral("baseUrl"));
    url_->setPlaceholderText(TovrixPlatform::defaultBaseUrl);
    url_->setLeadingIcon(Icon::Link);
    // Addresses and keys read from left to right, also inside this Arabic page.
    url_->setLayoutDirection(Qt::LeftToRight);
    url_->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    // The address is set here, after a save in test() and after disconnect(), but not in
    // refresh(): a signal from the engine would otherwise wipe what the user is typing.
    url_->setText(sync_.baseUrl);
    col->addWidget(url_);

    token_ = new TextField(QStringLiteral("مفتاح الوصول (Access Token)"), body);
    token_->setObjectName(QStringLiteral("token"));
    token_->setLeadingIcon(Icon::Key);
    token_->setLayoutDirection(Qt::LeftToRight);
    // ImhSensitiveData asks the input method not to keep the typed key in its dictionaries.
    token_->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    // The icon is empty here because refreshToken() picks it to match showToken_.
    eye_ = token_->addAction(QIcon(), QLineEdit::TrailingPosition);
    eye_->setObjectName(QStringLiteral("showToken"));
    // Only the typed characters are shown or hidden. A saved token appears in its masked form
    // whichever way the eye is set.
    connect(eye_, &QAction::triggered, this, [this] {
        showToken_ = !showToken_;
        refreshToken();
    });
    col->addWidget(token_);
    tokenNote_ = text(QString(), body, "tokenNote", 12, false, colors::grey);
    col->addWidget(tokenNote_);

    test_ = button(QStringLiteral("اختبار الاتصال"), Icon::Signal, Qt::white, body, "test");
    testSpinner_ = new ButtonSpinner(test_);
    // A QCoro task starts at once and keeps running when the returned task is dropped, so the slot
    // does not have to wait for it.
    connect(test_, &QPushButton::clicked, this, [this] { test(); });
    col->addWidget(test_);

    shopCard_ = namedCard(body, &c, "shopCard");
    {
        auto* row = new QHBoxLayout();
        row->setSpacing(12);
        row->addWidget(picture(Icon::Shop, colors::green, 28, shopCard_), 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        shopName_ = text(QString(), shopCard_, "shopName", 15, true);
        shopLine_ = text(QString(), shopCard_, "shopLine", 13, false, colors::grey);
        texts->addWidget(shopName_);
        texts->addWidget(shopLine_);
        row->addLayout(texts, 1);
        row->addWidget(picture(Icon::Check, colors::green, 24, shopCard_), 0, Qt::AlignVCenter);
        c->addLayout(row);
    }
    col->addWidget(shopCard_);

    currencyCard_ = namedCard(body, &c, "currencyCard");
    QVBoxLayout* cc = iconRow(c, Icon::Swap, colors::orange, currencyCard_);
    cc->addWidget(text(QStringLiteral("عملة مختلفة"), currencyCard_, "currencyTitle", 14, true));
    currencyLine_ = text(QString(), currencyCard_, "currencyLine", 12, false, colors::grey);
    cc->addWidget(currencyLine_);
    col->addWidget(currencyCard_);

    openHome_ = button(QStringLiteral("مافيش متجر؟ افتح متجرك على ") + TovrixPlatform::siteName,
                       Icon::OpenInNew, brand, body, "openHome", "text");
    connect(openHome_, &QPushButton::clicked, this, [this] { ctx_.urls.openExternal(homeUrl()); });
    col->addWidget(openHome_);

    col->addWidget(new SectionTitle(QStringLiteral("المزامنة"), nullptr, body));
    col->addWidget(switchCard(body));

    linkTile_ = new TapFrame(body);
    linkTile_->setObjectName(QStringLiteral("linkProducts"));
    linkTile_->setProperty("card", true);
    {
        auto* row = new QHBoxLayout(linkTile_);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        row->addWidget(picture(Icon::Link, brand, 26, linkTile_), 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        texts->addWidget(text(QStringLiteral("ربط المنتجات"), linkTile_, "linkTitle", 15, true));
        linkLine_ = text(QString(), linkTile_, "linkLine", 12, false, colors::grey);
        texts->addWidget(linkLine_);
        row->addLayout(texts, 1);
        row->addWidget(picture(Icon::Chevron, colors::grey, 18, linkTile_), 0, Qt::AlignVCenter);
    }
    linkTile_->onTap = [this] {
        // refresh() already disables the tile without a connection; this checks the engine again
        // at the moment of the tap.
        if (!sync_.connected()) return;
        // The page may stand outside a navigator, and then nothing opens. The new page works on
        // the same engine, so changes it signals also update the counts on this tile.
        if (auto* nav = Navigator::of(this)) nav->push(new TovrixProductsScreen(ctx_, sync_));
    };
    col->addWidget(linkTile_);

    col->addWidget(new SectionTitle(QStringLiteral("حالة المزامنة"), nullptr, body));
    status_ = new SyncStatusCard(sync_, body);
    col->addWidget(status_);

    // The count is made before its section title because the title takes it as an argument.
    // Wrapping is turned off again so that the number stays on one line.
    logCount_ = text(QString(), body, "logCount", 13, false, colors::grey);
    logCount_->setWordWrap(false);
    col->addWidget(new SectionTitle(QStringLiteral("سجل المزامنة"), logCount_, body));
    logEmpty_ = text(QStringLiteral("لسه مفيش حاجة"), body, "logEmpty", 13, false, colors::grey);
    col->addWidget(logEmpty_);
    // Starts empty; refreshLog() adds rows as entries come.
    logList_ = new QVBoxLayout();
    logList_->setSpacing(4);
    col->addLayout(logList_);

    disconnect_ =
        button(QStringLiteral("فك الربط"), Icon::LinkOff, colors::red, body, "disconnect", "outlined");
    disconnect_->setStyleSheet(QStringLiteral("color: %1; border-color: %1;").arg(colors::red.name()));
    // Inside this class the name disconnect means the screen's own coroutine, which hides
    // QObject::disconnect. To cut a signal here, write the QObject name in full.
    connect(disconnect_, &QPushButton::clicked, this, [this] { disconnect(); });
    col->addWidget(disconnect_);
    col->addStretch(1);

    // The screen is the receiver, so Qt drops this connection when the screen is destroyed, while
    // the engine lives on.
    connect(&sync_, &TovrixSync::changed, this, &TovrixScreen::refresh);
    refresh();
}

// Builds the three switches from one table. Each entry names the member that receives its switch,
// so these pointers are set before the constructor's closing refresh() reads them.
QFrame* TovrixScreen::switchCard(QWidget* parent) {
    QVBoxLayout* c = nullptr;
    QFrame* card = namedCard(parent, &c, "switchCard");
    struct Entry {
        const char* name;
        QString title, line;
        ToggleSwitch** out;
        std::function<QCoro::Task<>(bool)> set;
    };
    // Each setter sends a value for its own switch and nullopt for the other two. The lambdas
    // return the engine's task and do not await it themselves, so no suspended coroutine depends
    // on what they captured.
    const Entry entries[] = {
        {"syncProducts", QStringLiteral("مزامنة المنتجات"), QStringLiteral("الاسم والسعر والظهور في المتجر"),
         &syncProducts_, [this](bool on) { return sync_.setToggles(on, std::nullopt, std::nullopt); }},
        {"syncStock", QStringLiteral("مزامنة المخزون"),
         QStringLiteral("رصيد المخزن الرئيسي بيترفع بعد كل حركة"), &syncStock_,
         [this](bool on) { return sync_.setToggles(std::nullopt, on, std::nullopt); }},
        {"syncOrders", QStringLiteral("مزامنة الطلبات"),
         QStringLiteral("سحب الطلبات كل دقيقة وخصمها من المخزون"), &syncOrders_,
         [this](bool on) { return sync_.setToggles(std::nullopt, std::nullopt, on); }},
    };
    bool first = true;
    for (const Entry& e : entries) {
        if (!first) c->addWidget(makeDivider(card));
        first = false;
        auto* row = new QHBoxLayout();
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        texts->addWidget(text(e.title, card, nullptr, 14, true));
        texts->addWidget(text(e.line, card, nullptr, 12, false, colors::grey));
        row->addLayout(texts, 1);
        auto* sw = new ToggleSwitch(card);
        sw->setObjectName(QLatin1String(e.name));
        // The setter is copied into the slot, because entries is a local array and is gone once
        // this function returns.
        connect(sw, &ToggleSwitch::clicked, this, [set = e.set](bool on) { set(on); });
        row->addWidget(sw, 0, Qt::AlignVCenter);
        c->addLayout(row);
        *e.out = sw;
    }
    return card;
}

// Reads the engine and writes the widgets, and can be called at any time after construction. It
// leaves the text typed into the address and token fields alone.
void TovrixScreen::refresh() {
    const bool connected = sync_.connected();
    newShop_->setVisible(!connected);
    refreshToken();

    shopCard_->setVisible(connected);
    shopName_->setText(rtlText(sync_.shopName.isEmpty() ? QStringLiteral("متجر Tovrix") : sync_.shopName));
    shopLine_->setText(rtlText(QStringLiteral("العملة: ") +
                               (sync_.currency.isEmpty() ? QStringLiteral("-") : sync_.currency) +
                               QStringLiteral("  •  متصل")));
    const int foreign = sync_.foreignCurrencyOrders();
    // Upper case makes "egp" equal to EGP, and an empty currency counts as unknown, not as
    // different. The card needs a connection and one of two causes: a shop in USD shows it even
    // with 0 foreign orders, and a shop in EGP shows it from the first foreign order.
    const bool otherCurrency = !sync_.currency.isEmpty() && sync_.currency.toUpper() != u"EGP";
    currencyCard_->setVisible(connected && (otherCurrency || foreign > 0));
    currencyLine_->setText(
        rtlText(QString::number(foreign) + QStringLiteral(" طلب بعملة غير ") + QStringLiteral("EGP") +
                QStringLiteral(" — بيتعرضوا بعملتهم، ومابيتعملهمش فاتورة تلقائي ولا بيدخلوا الخزنة")));
    openHome_->setVisible(!connected);

    // The switches show what the engine holds, which need not be the last click.
    syncProducts_->setChecked(sync_.syncProducts);
    syncStock_->setChecked(sync_.syncStock);
    syncOrders_->setChecked(sync_.syncOrders);

    linkTile_->setEnabled(connected);
    linkLine_->setText(rtlText(QString::number(sync_.selected.size()) +
                               QStringLiteral(" منتج معروض أونلاين • ") +
                               QString::number(sync_.links.size()) + QStringLiteral(" مربوط")));

    // The status card and the log have no connection of their own to the engine, so they are
    // brought up to date from here.
    status_->refresh();
    refreshLog();
    // This follows the token and not the connection, so a held token can be removed even while
    // connected() is false.
    disconnect_->setVisible(sync_.hasToken());
}

// Sets all that depends on the token or on the eye: masking, placeholder, icon and note. The eye
// calls it alone, without the rest of refresh().
void TovrixScreen::refreshToken() {
    const bool has = sync_.hasToken();
    token_->setSecret(!showToken_);
    // The saved token is shown as a masked placeholder and is never put into the field as text, so
    // an empty field means nothing new was typed.
    token_->setPlaceholderText(has ? sync_.maskedToken() : TovrixPlatform::tokenPrefix + QStringLiteral("…"));
    eye_->setIcon(makeIcon(showToken_ ? Icon::EyeOff : Icon::Eye, colors::grey, 20));
    QString note;
    // Three cases: no token tells where to get one, a token in secure storage says it is saved
    // there, and without secure storage it says the key lasts until the program closes.
    if (!has)
        note = QStringLiteral("من لوحة Tovrix ← الإعدادات ← مفاتيح الـAPI");
    else
        note = (sync_.vault.secureAvailable()
                    ? QStringLiteral("محفوظ في التخزين الآمن")
                    : QStringLiteral("التخزين الآمن مش متاح: المفتاح في الذاكرة لحد ما تقفل البرنامج بس")) +
               QStringLiteral(" (") + ltr(sync_.maskedToken()) + kKeepToken;
    // The bullets of the masked token would split it into runs read backwards: it goes as one.
    tokenNote_->setText(rtlText(note));
}

void TovrixScreen::refreshLog() {
    const auto& log = sync_.log;
    // The count is of the whole log, while the list below stops at kLogShown entries.
    logCount_->setText(QString::number(log.size()));
    logEmpty_->setVisible(log.empty());
    const size_t shown = std::min<size_t>(log.size(), kLogShown);
    // Rows are kept and refilled, so the list does not flicker on every notification.
    while (logRows_.size() < shown) {
        LogRow r;
        // The row belongs to the screen through its Qt parent; LogRow only holds pointers, so
        // copying it into the vector is enough.
        r.row = new QFrame(this);
        r.row->setObjectName(QStringLiteral("logRow"));
        r.row->setProperty("card", true);
        auto* h = new QHBoxLayout(r.row);
        h->setContentsMargins(10, 6, 10, 6);
        h->setSpacing(8);
        r.icon = new QLabel(r.row);
        r.icon->setObjectName(QStringLiteral("logIcon"));
        h->addWidget(r.icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(1);
        r.message = text(QString(), r.row, "logMessage", 13);
        r.time = text(QString(), r.row, "logTime", 11, false, colors::grey);
        texts->addWidget(r.message);
        texts->addWidget(r.time);
        h->addLayout(texts, 1);
        logList_->addWidget(r.row);
        logRows_.push_back(r);
    }
    // Goes over all rows made so far, not just the needed ones, so that spare rows get hidden.
    // With 5 rows and a log of 2 entries, rows 0 and 1 are refilled and rows 2 to 4 are hidden.
    for (size_t i = 0; i < logRows_.size(); ++i) {
        LogRow& r = logRows_[i];
        r.row->setVisible(i < shown);
        // This has to come before log[i], which has no entry for a spare row.
        if (i >= shown) continue;
        const SyncLogEntry& e = log[i];
        r.icon->setPixmap(iconPixmap(e.error ? Icon::Warning : Icon::Check,
                                     e.error ? colors::red : colors::green, 18, false, devicePixelRatioF()));
        r.icon->setProperty("error", e.error);
        r.message->setText(rtlText(e.message));
        r.time->setText(rtlText(fmtDate(e.at)));
    }
}

// busy_ covers the connection test and is separate from the engine's own busy flag, which drives
// the sync button in the status card.
void TovrixScreen::setBusy(bool busy) {
    busy_ = busy;
    test_->setEnabled(!busy);
    testSpinner_->setRunning(busy, makeIcon(Icon::Signal, Qt::white, 20));
}

QCoro::Task<> TovrixScreen::test() {
    // A second call while the first is waiting ends here, so two tests do not overlap.
    if (busy_) co_return;
    const QString typedUrl = url_->text();
    // A blank address is checked as the default one, but saveConnection() below gets the text as
    // it was typed.
    const QString checked = typedUrl.trimmed().isEmpty() ? TovrixPlatform::defaultBaseUrl : typedUrl;
    // The check comes before the save, so a refused address changes nothing in the engine and
    // leaves the typed text in place.
    if (const auto refused = TovrixClient::validateBaseUrl(checked)) {
        showRefusal(this, *refused);
        co_return;
    }
    // The engine outlives the screen, which may be closed at any await.
    TovrixSync& sync = sync_;
    QPointer<TovrixScreen> self(this);
    setBusy(true);
    // Holds an exception that is not a TovrixException until the button has been released; letting
    // it through at once would leave the screen busy.
    std::exception_ptr other;
    try {
        // The text is copied out of the field before the await, since the field goes away with the
        // screen.
        const QString typedToken = token_->text();
        co_await sync.saveConnection(typedToken, typedUrl);
        if (self) {
            // Reached only after the save has succeeded: if saving throws, the typed key stays in
            // the field for another try. The address is then shown in the form the engine holds.
            token_->clear();
            url_->setText(sync.baseUrl);
        }
        // The test runs after the save, and nothing here undoes the save when the test fails.
        co_await sync.testConnection();
        // Skipped when the test throws, but not when the screen has been closed: the engine starts
        // either way.
        sync.start();
        if (self) toast(self, QStringLiteral("تم الاتصال بمتجر ") + sync.shopName);
    } catch (const TovrixException& e) {
        if (self) showRefusal(self, e);
    } catch (...) {
        other = std::current_exception();
    }
    if (self) setBusy(false);
    // Passed on only after the cleanup, and also when the screen is gone.
    if (other) std::rethrow_exception(other);
}

// Asks first, then lets the engine drop the connection. The same guard is used twice, because the
// screen can be closed during the question as well as during the work.
QCoro::Task<> TovrixScreen::disconnect() {
    TovrixSync& sync = sync_;
    QPointer<TovrixScreen> self(this);
    const QString title = QStringLiteral("فك الربط");
    const QString question = QStringLiteral(
        "هيتمسح المفتاح وربط المنتجات من الجهاز ده. المنتجات "
        "والطلبات في زرفيلا مش هتتمسح.");
    const bool yes = co_await confirm(this, title, question);
    // A closed screen counts as a no, whatever the answer was.
    if (!self || !yes) co_return;
    co_await sync.disconnect();
    // refresh() does not write the address field, so the engine's address after the disconnect is
    // put in by hand.
    if (self) url_->setText(sync.baseUrl);
}

}  // namespace zv
