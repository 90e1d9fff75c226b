/*
 * Builds the root widget, which picks the home screen from the store's state, applies the theme
 * and lays out the navigator below the save notice. Store changes to settings or cashiers run
 * applyPalette and then gate, and both return early when their result is unchanged. Resizes and
 * changes of the notice's placing go through placeFrame. An event filter on the top-level window
 * holds back closing while the last save is not ok.
 */
#include "app/birsa_app.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLibraryInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QTranslator>

#include "data/app_store.h"
#include "screens/shell/home_shell.h"
#include "screens/shell/login_screen.h"
#include "screens/shell/save_notice.h"
#include "screens/shell/setup_screen.h"
#include "screens/shell/tab_screens.h"
#include "ui/dialogs.h"
#include "ui/navigator.h"
#include "ui/store_follow.h"
#include "ui/theme.h"

namespace zv {

namespace {
constexpr int kFrameMinWindowWidth = 600;
constexpr int kFrameWidth = 420;
}  // namespace

// The static pointer makes later calls return true at once; after a failed load it stays null, so
// the next call tries again.
bool installQtArabic() {
    static QTranslator* translator = nullptr;
    if (translator) return true;
    auto* t = new QTranslator(qApp);
    if (!t->load(QStringLiteral("qtbase_ar"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    translator = t;
    return true;
}

BirsaApp::BirsaApp(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("birsaApp"));
    setWindowTitle(QStringLiteral("زرفيلا"));
    // Arabic, right to left. Numbers and dates stay Latin: every screen formats them itself.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    setLayoutDirection(Qt::RightToLeft);
    installQtArabic();
    registerFonts();
    nav_ = new Navigator(this);
    // Above every screen, so that no pushed screen hides it.
    notice_ = new SaveNotice(ctx_.store, this);
    connect(notice_, &SaveNotice::placingChanged, this, &BirsaApp::placeFrame);
    applyPalette();
    gate();
    placeFrame();
    // The palette and the setup follow the settings; the sign-in, the cashiers.
    followStore(
        this, ctx_.store, [](const StoreChange& c) { return c.settings() || c.touches<Cashier>(); },
        [this] { onStoreChanged(); });
    watchWindow();
}

// A reparented view can get a new top-level window, so the filter moves with it; while the window
// is the same, nothing happens.
void BirsaApp::watchWindow() {
    QWidget* top = window();
    if (top == watched_) return;
    if (watched_) watched_->removeEventFilter(this);
    watched_ = top;
    top->installEventFilter(this);
}

bool BirsaApp::event(QEvent* e) {
    if (e->type() == QEvent::ParentChange) watchWindow();
    return QWidget::event(e);
}

void BirsaApp::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    watchWindow();  // a window that took the view in after it was made
}

void BirsaApp::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    nav_->setFocus(e->reason());
}

bool BirsaApp::eventFilter(QObject* watched, QEvent* e) {
    if (watched != watched_ || e->type() != QEvent::Close || closeAgreed_)
        return QWidget::eventFilter(watched, e);
    if (ctx_.store.saveHealth().ok()) return false;
    // The answer comes later; the window stays until then.
    e->ignore();
    if (!asking_) askToClose();
    return true;
}

QCoro::Task<> BirsaApp::askToClose() {
    asking_ = true;
    // The view may be destroyed while the question is open, so no member may be touched after
    // co_await until self is checked.
    QPointer<BirsaApp> self(this);
    const QString title = QStringLiteral("بياناتك مش محفوظة");
    const QString message =
        QStringLiteral("آخر تغييراتك لسه ما اتحفظتش على الجهاز، ولو قفلت البرنامج دلوقتي هتضيع. تقفله برضه؟");
    const bool yes = co_await confirm(this, title, message);
    if (!self) co_return;
    asking_ = false;
    if (!yes || !watched_) co_return;
    closeAgreed_ = true;
    // close() comes back false when something else refuses it; the agreement is then withdrawn, so
    // the next attempt is checked afresh.
    if (!watched_->close()) closeAgreed_ = false;
}

void BirsaApp::onStoreChanged() {
    applyPalette();
    gate();
}

void BirsaApp::applyPalette() {
    // Only the palette index of the store matters to the theme.
    const int index = clampThemeIndex(int(std::clamp<qint64>(ctx_.store.settings.themeIndex, -1, 4)));
    if (index == palette_) return;
    // The new theme fades in over the old one's last picture.
    if (palette_ >= 0 && isVisible()) {
        auto* before = new QLabel(this);
        // The picture must be taken before applyTheme below, while the widgets still wear the old
        // theme.
        before->setPixmap(grab());
        before->setGeometry(rect());
        before->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* fade = new QGraphicsOpacityEffect(before);
        before->setGraphicsEffect(fade);
        before->show();
        before->raise();
        auto* anim = new QPropertyAnimation(fade, "opacity", before);
        anim->setDuration(200);
        anim->setStartValue(1.0);
        anim->setEndValue(0.0);
        // The effect and the animation are children of the label, so deleting it frees all three.
        connect(anim, &QPropertyAnimation::finished, before, &QObject::deleteLater);
        anim->start();
    }
    palette_ = index;
    applyTheme(buildTheme(appPalettes()[index]));
    update();
}

// Earlier conditions win: an unfinished setup shows SetupScreen even with a cashier signed in.
// home_ starts as None, which is never chosen here, so the first call builds a screen.
void BirsaApp::gate() {
    Home next;
    if (ctx_.demoShot == QStringLiteral("customer") && hasCustomerShopScreen())
        next = Home::Customer;
    else if (!ctx_.store.settings.setupDone)
        next = Home::Setup;
    else if (!ctx_.store.currentCashier)
        next = Home::Login;
    else
        next = Home::Shell;
    // The same home screen refreshes itself on the notification; only a change replaces it.
    if (next == home_) return;
    home_ = next;
    QWidget* screen = nullptr;
    switch (next) {
        case Home::Customer:
            screen = makeCustomerShopScreen(ctx_);
            if (!screen) screen = makePlaceholderScreen(false);
            break;
        case Home::Setup:
            screen = new SetupScreen(ctx_);
            break;
        case Home::Login:
            screen = new LoginScreen(ctx_);
            break;
        case Home::Shell:
        case Home::None:
            screen = new HomeShell(ctx_);
            break;
    }
    nav_->setHome(screen);
}

bool BirsaApp::framed() const {
    return ctx_.demoShot.has_value() && width() >= kFrameMinWindowWidth;
}

// A shown notice takes a band off the top of the box and the navigator gets the rest. In a framed
// view of 1000 by 800 the box is 420 by 768 at (290, 16).
void BirsaApp::placeFrame() {
    // Inside the frame every screen sees a phone-sized window.
    const QRect box =
        framed() ? QRect((width() - kFrameWidth) / 2, 16, kFrameWidth, std::max(0, height() - 32)) : rect();
    int band = 0;
    // isHidden() rather than isVisible(): before the window is shown isVisible() is false for its
    // children, and the notice would get no band.
    if (!notice_->isHidden()) {
        band = notice_->hasHeightForWidth() ? notice_->heightForWidth(box.width())
                                            : notice_->sizeHint().height();
        band = std::min(std::max(band, notice_->minimumSizeHint().height()), box.height());
        notice_->setGeometry(box.x(), box.y(), box.width(), band);
        notice_->raise();
    }
    nav_->setGeometry(box.adjusted(0, band, 0, 0));
    if (!framed()) {
        nav_->clearMask();
        notice_->clearMask();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, box.width(), box.height()), 28, 28);
    const QPolygon shape = path.toFillPolygon().toPolygon();
    // A mask is in the widget's own coordinates. With a band of 40 the navigator starts 40 pixels
    // below the top of the box, so the shape moves up by 40 and its top corners fall on the
    // notice.
    nav_->setMask(QRegion(shape.translated(0, -band)));
    notice_->setMask(QRegion(shape));
}

void BirsaApp::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeFrame();
}

void BirsaApp::paintEvent(QPaintEvent*) {
    if (!framed()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0xDD, 0xE3, 0xEE));
    // A soft shadow all round the phone.
    const QRectF box = QRectF(nav_->geometry());
    // Fifteen filled shapes reach 2 to 30 pixels beyond the phone and overlap, so the shade
    // deepens towards it. Alpha falls from about 0.041 at i = 1 to 0.003 at i = 15.
    for (int i = 15; i >= 1; --i) {
        QColor c(0, 0, 0);
        c.setAlphaF(float(0.26 * (1.0 - i / 16.0) / 6));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(box.adjusted(-2 * i, -2 * i, 2 * i, 2 * i), 28 + 2 * i, 28 + 2 * i);
    }
}

}  // namespace zv
