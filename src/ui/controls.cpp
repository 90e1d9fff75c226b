/*
 * Implements the shared form and navigation widgets: a text field with a floating label, a
 * wrapping layout, choosers, a count badge, a top bar, a bottom sheet and a navigation bar.
 * Leaving a form ties several of them together: askBeforeLeaving() hangs a guard with a snapshot
 * of the fields on the form, and both the top bar's back button and a sheet's dismissal go through
 * mayLeave(), which asks only when that guard finds a change. A sheet is opened, fits its panel to
 * its content as either changes, and ends through finish(), which reports the result once and
 * hands the focus back. Colours are mostly read from BrandContext while painting.
 */
#include "ui/controls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/dialogs.h"
#include "ui/navigator.h"
#include "ui/theme.h"

namespace zv {

// ---- TextField ----

TextField::TextField(QString label, QWidget* parent) : QLineEdit(parent), label_(std::move(label)) {
    setProperty("floating", true);
    setMinimumHeight(56);
    updateMargins();
}

void TextField::setLabel(const QString& label) {
    label_ = label;
    update();
}

void TextField::setLeadingIcon(Icon icon) {
    icon_ = icon;
    updateMargins();
    update();
}

// Turning the secret off clears the field's whole style sheet, so a style set on the field by
// other means does not survive this call.
void TextField::setSecret(bool secret) {
    setEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
    // The bullet, whatever the platform style would choose.
    setStyleSheet(secret ? QStringLiteral("lineedit-password-character: 8226;") : QString());
}

void TextField::setPinEntry() {
    setSecret(true);
    setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhHiddenText | Qt::ImhNoPredictiveText);
}

// The label and the icon follow the form around the field: a field typed left to right (an
// IMEI, a number) in an Arabic form keeps them at the form's start edge, where the other
// fields have theirs.
Qt::LayoutDirection TextField::formDirection() const {
    const QWidget* form = parentWidget();
    return form ? form->layoutDirection() : layoutDirection();
}

// Keeps the typed text clear of the icon, which paintEvent() draws at the form's start edge. Must
// run again whenever the icon, the parent or the direction changes.
void TextField::updateMargins() {
    const int iconRoom = icon_ ? 30 : 0;
    if (formDirection() == Qt::RightToLeft)
        setTextMargins(0, 0, iconRoom, 0);
    else
        setTextMargins(iconRoom, 0, 0, 0);
}

void TextField::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LayoutDirectionChange || e->type() == QEvent::ParentChange) updateMargins();
    QLineEdit::changeEvent(e);
}

void TextField::showEvent(QShowEvent* e) {
    updateMargins();  // the form's direction may have changed without the field hearing of it
    QLineEdit::showEvent(e);
}

void TextField::paintEvent(QPaintEvent* e) {
    // The base class paints the frame and the text first; the icon and the label go on top of it.
    QLineEdit::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setLayoutDirection(formDirection());
    const bool rtl = formDirection() == Qt::RightToLeft;
    const int pad = 14;
    int start = pad;
    if (icon_) {
        const QColor c = hasFocus() ? BrandContext::primary() : colors::grey;
        const QPixmap pm = iconPixmap(*icon_, c, 20, false, devicePixelRatioF());
        const int x = rtl ? width() - pad - 20 : pad;
        p.drawPixmap(x, (height() - 20) / 2, pm);
        start += 30;
    }
    if (label_.isEmpty()) return;
    // A hint sits where the label would: the label makes room for it.
    const bool floated = hasFocus() || !text().isEmpty() || !placeholderText().isEmpty();
    QFont f = appFont(floated ? 11 : 14, floated ? QFont::DemiBold : QFont::Normal);
    p.setFont(f);
    p.setPen(floated && hasFocus() ? BrandContext::primary() : colors::grey);
    // With an icon, start is 44, so a field 300 wide leaves the label 242. From left to right it
    // begins at 44; from right to left it begins at 14 and ends 44 short of the right edge, where
    // the icon is.
    const int w = width() - start - pad;
    // A floated label takes a 16 pixel strip at the top, above the text; otherwise it fills the
    // height and stands in the middle, where the text would be.
    QRect r = floated ? QRect(0, 4, w, 16) : QRect(0, 0, w, height());
    r.moveLeft(rtl ? pad : start);
    // Leading is mirrored by the painter in a right-to-left widget: the start edge either way.
    const Qt::Alignment align = Qt::AlignLeading | Qt::AlignVCenter;
    p.drawText(r, int(align), QFontMetrics(f).elidedText(label_, Qt::ElideRight, w));
}

// ---- FlowLayout ----

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent) {
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* FlowLayout::takeAt(int i) {
    return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr;
}

// The largest single item, not the sum: the layout can always narrow to one item per line. Margins
// are left out because the constructor sets them to zero.
QSize FlowLayout::minimumSize() const {
    QSize s;
    for (auto* item : items_) s = s.expandedTo(item->minimumSize());
    return s;
}

void FlowLayout::setGeometry(const QRect& r) {
    QLayout::setGeometry(r);
    arrange(r, true);
}

// Walks the items line by line and returns the total height. With apply false it only measures and
// moves nothing, so measuring and placing cannot disagree. Without items the height is 0.
int FlowLayout::arrange(const QRect& r, bool apply) const {
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    int x = 0, y = 0, lineHeight = 0;
    for (auto* item : items_) {
        const QSize hint = item->sizeHint();
        // The x > 0 test keeps an item wider than the row on the line it starts, instead of
        // leaving an empty line above it. With a width of 200 and a spacing of 8, items 80 wide
        // start at 0 and 88; the third would end at 256 and wraps.
        if (x > 0 && x + hint.width() > r.width()) {
            x = 0;
            y += lineHeight + spacing();
            lineHeight = 0;
        }
        if (apply) {
            // QRect::right() is the last pixel inside, hence the + 1. In a row 200 wide the first
            // item of 80 stands at 120 when read from right to left.
            const int left = rtl ? r.right() + 1 - x - hint.width() : r.left() + x;
            item->setGeometry(QRect(QPoint(left, r.top() + y), hint));
        }
        x += hint.width() + spacing();
        lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight;
}

// ---- ToggleSwitch ----

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(1, 1, width() - 2, height() - 2), isChecked(), layoutDirection() == Qt::RightToLeft);
    if (!isEnabled()) p.fillRect(rect(), QColor(255, 255, 255, 120));
}

// Leaves the painter as it found it, since list delegates call this with the painter they go on
// using.
void ToggleSwitch::paint(QPainter& p, const QRectF& track, bool on, bool rtl) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor primary = BrandContext::primary();
    p.setPen(on ? Qt::NoPen : QPen(colors::grey, 2));
    p.setBrush(on ? primary : QColor(0xE2, 0xE8, 0xF0));
    p.drawRoundedRect(track.adjusted(1, 1, -1, -1), track.height() / 2 - 1, track.height() / 2 - 1);
    // The knob's size depends on the state: a track 30 high gives 22 across when on and 16 when
    // off, both centred half a track height from the edge.
    const qreal d = on ? track.height() - 8 : track.height() - 14;
    // "On" sits at the end edge: the left in a right-to-left layout.
    const bool atRight = on != rtl;
    const qreal cx = atRight ? track.right() - track.height() / 2 : track.left() + track.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? QColor(Qt::white) : colors::grey);
    p.drawEllipse(QPointF(cx, track.center().y()), d / 2, d / 2);
    p.restore();
}

// ---- ChoiceChips ----

namespace {
// Bakes the current theme's colours into the text, so a style made before a theme change keeps the
// old ones until it is built again.
QString chipStyle() {
    return QStringLiteral(
               "QPushButton { min-height: 34px; border-radius: 10px; padding: 0 14px; font-size: 14px;"
               " font-weight: 600; background: white; color: %1; border: 1px solid %2; }"
               "QPushButton:checked { background: %3; color: %4; border: 1px solid %3; }")
        .arg(colors::text.name(), colors::border.name(), BrandContext::theme().scheme.primaryContainer.name(),
             BrandContext::theme().scheme.onPrimaryContainer.name());
}
}  // namespace

ChoiceChips::ChoiceChips(QWidget* parent) : QWidget(parent) {
    // Given a parent, the layout installs itself on it, which is why layout() finds it in
    // addChoice().
    new FlowLayout(this, 8);
}

void ChoiceChips::addChoice(const QString& value, const QString& label) {
    auto* chip = new QPushButton(label, this);
    chip->setObjectName(QStringLiteral("chip_") + value);
    chip->setCheckable(true);
    chip->setAutoDefault(false);
    chip->setProperty("value", value);
    // Builds the style afresh through followTheme(), because the colours in it are fixed when
    // chipStyle() runs.
    followTheme(chip, [chip] { chip->setStyleSheet(chipStyle()); });
    connect(chip, &QPushButton::clicked, this, [this, value] {
        // Taken before setValue() replaces value_, so that a tap on the chosen chip emits nothing.
        const bool changed = value_ != value;
        setValue(value);
        if (changed) emit chosen(value);
    });
    layout()->addWidget(chip);
    chips_.append(chip);
    // While nothing is chosen yet, the added chip takes the choice silently; chosen is emitted for
    // taps alone.
    if (value_.isEmpty()) value_ = value;
    sync();
}

void ChoiceChips::setValue(const QString& value) {
    value_ = value;
    sync();
}

// Also undoes the toggle Qt makes on a click: tapping the chosen chip unchecks it first, and this
// checks it again.
void ChoiceChips::sync() {
    for (auto* chip : chips_) chip->setChecked(chip->property("value").toString() == value_);
}

// ---- SegmentedButtons ----

namespace {
// One part of the joined strip. The first and last flags are set by SegmentedButtons::sync() and
// decide which ends are round.
class Segment final : public QAbstractButton {
  public:
    Segment(QString label, std::optional<Icon> icon, QWidget* parent) : QAbstractButton(parent), icon_(icon) {
        setText(label);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMinimumWidth(60);
    }
    bool first = false, last = false;
    QSize sizeHint() const override {
        const QFontMetrics fm(appFont(14, QFont::DemiBold));
        // At most 200 wide however long the label is; paintEvent() shortens what does not fit, and
        // the tooltip set in addSegment() has the full label.
        return {std::min(200, fm.horizontalAdvance(text()) + (icon_ ? 28 : 0) + 28), 44};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor primary = BrandContext::primary();
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Round only the outer ends of the row; which side is "first" follows the direction.
        const bool roundLeft = rtl ? last : first, roundRight = rtl ? first : last;
        // The half pixel inset puts the one pixel outline on pixel centres, so it stays sharp and
        // inside the widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal rad = r.height() / 2;
        QPainterPath path;
        path.moveTo(r.left() + (roundLeft ? rad : 0), r.top());
        path.lineTo(r.right() - (roundRight ? rad : 0), r.top());
        if (roundRight)
            path.arcTo(QRectF(r.right() - 2 * rad, r.top(), 2 * rad, 2 * rad), 90, -180);
        else
            path.lineTo(r.right(), r.bottom());
        path.lineTo(r.left() + (roundLeft ? rad : 0), r.bottom());
        if (roundLeft)
            path.arcTo(QRectF(r.left(), r.top(), 2 * rad, 2 * rad), 270, -180);
        else
            path.lineTo(r.left(), r.top());
        path.closeSubpath();
        p.setPen(QPen(BrandContext::theme().scheme.outlineVariant, 1));
        p.setBrush(isChecked() ? BrandContext::theme().scheme.primaryContainer : QColor(Qt::white));
        p.drawPath(path);
        const QColor fg = isChecked() ? BrandContext::theme().scheme.onPrimaryContainer : colors::text;
        QFont f = appFont(14, QFont::DemiBold);
        p.setFont(f);
        const int iconRoom = icon_ ? 24 : 0;
        const QFontMetrics fm(f);
        const QString shown = fm.elidedText(text(), Qt::ElideRight, width() - 20 - iconRoom);
        // The icon and the text are centred as one group: 18 pixels of icon and a gap of 6 make up
        // iconRoom.
        const int tw = fm.horizontalAdvance(shown) + iconRoom;
        int x = (width() - tw) / 2;
        if (icon_) {
            const QColor ic = isChecked() ? primary : colors::grey;
            const int ix = rtl ? x + tw - 18 : x;
            p.drawPixmap(ix, (height() - 18) / 2,
                         iconPixmap(*icon_, ic, 18, isChecked(), devicePixelRatioF()));
            // Only from left to right does the text start after the icon; from right to left it
            // starts at x and the icon closes the group on the right.
            if (!rtl) x += iconRoom;
        }
        p.setPen(fg);
        p.drawText(QRect(x, 0, tw - iconRoom, height()), Qt::AlignCenter, shown);
    }

  private:
    std::optional<Icon> icon_;
};
}  // namespace

SegmentedButtons::SegmentedButtons(QWidget* parent) : QWidget(parent) {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
}

// Sets the selection back to none without a signal; setSegments() therefore leaves the new row
// with nothing selected until setSelected() or a tap.
void SegmentedButtons::clear() {
    for (auto* b : buttons_) delete b;
    buttons_.clear();
    selected_ = -1;
}

void SegmentedButtons::addSegment(const QString& label, std::optional<Icon> icon) {
    auto* seg = new Segment(label, icon, this);
    // The index is fixed when the segment is made. It stays right because segments are only
    // appended, and removed all together by clear().
    const int index = int(buttons_.size());
    seg->setObjectName(QStringLiteral("segment_%1").arg(index));
    seg->setToolTip(label);
    connect(seg, &QAbstractButton::clicked, this, [this, index] {
        const bool changed = selected_ != index;
        setSelected(index);
        if (changed) emit selectedChanged(index);
    });
    row_->addWidget(seg);
    buttons_.append(seg);
    sync();
}

void SegmentedButtons::setSegments(const QList<std::pair<QString, std::optional<Icon>>>& segments) {
    clear();
    for (const auto& [label, icon] : segments) addSegment(label, icon);
}

void SegmentedButtons::setSelected(int index) {
    selected_ = index;
    sync();
}

// Every segment is updated, not just the new one, because adding a segment turns the former last
// one into an inner one. update() is needed since first and last are plain fields that trigger no
// repaint.
void SegmentedButtons::sync() {
    for (int i = 0; i < buttons_.size(); ++i) {
        auto* seg = static_cast<Segment*>(buttons_[i]);
        seg->first = i == 0;
        seg->last = i == buttons_.size() - 1;
        seg->setChecked(i == selected_);
        seg->update();
    }
}

// ---- CountBadge ----

CountBadge::CountBadge(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("badge"));
    // Lets taps on the badge through to the button it lies on.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

// Zero or less hides the badge. It sizes itself here because it sits freely on its parent, with no
// layout to do that when the number of digits changes.
void CountBadge::setCount(int count) {
    count_ = count;
    setVisible(count > 0);
    resize(sizeHint());
    update();
}

QSize CountBadge::sizeHint() const {
    const QFontMetrics fm(appFont(11, QFont::Bold));
    // At least as wide as it is high, so a single digit gives a circle and longer text a pill:
    // text 12 wide gives 22 by 18.
    return {std::max(18, fm.horizontalAdvance(text()) + 10), 18};
}

void CountBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colors::error);
    p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    p.setPen(Qt::white);
    p.setFont(appFont(11, QFont::Bold));
    p.drawText(rect(), Qt::AlignCenter, text());
}

// ---- TopBar ----

namespace {

// What a form held when it was filled, to tell whether anything was typed since.
class LeaveGuard final : public QObject {
  public:
    LeaveGuard(QWidget* screen, std::function<bool()> unsaved)
        : QObject(screen), unsaved_(std::move(unsaved)) {
        setObjectName(QStringLiteral("leaveGuard"));
        // Takes in fields at any depth under the screen, but only those that exist now. Fields
        // added later, and choices that are not text, count only through the unsaved callback.
        for (auto* e : screen->findChildren<QLineEdit*>()) lines_.push_back({e, e->text()});
        for (auto* e : screen->findChildren<QPlainTextEdit*>()) plain_.push_back({e, e->toPlainText()});
    }
    // Compares with the starting text, so typing something and restoring it counts as no change.
    // The pointers turn null when a field is deleted, and such a field is skipped.
    bool typed() const {
        if (unsaved_ && unsaved_()) return true;
        for (const auto& [e, was] : lines_)
            if (e && e->text() != was) return true;
        for (const auto& [e, was] : plain_)
            if (e && e->toPlainText() != was) return true;
        return false;
    }

  private:
    std::function<bool()> unsaved_;
    std::vector<std::pair<QPointer<QLineEdit>, QString>> lines_;
    std::vector<std::pair<QPointer<QPlainTextEdit>, QString>> plain_;
};

QCoro::Task<> leave(QPointer<QWidget> screen) {
    const bool go = co_await mayLeave(screen);
    // The screen may have been destroyed while the question was open; the guarded pointer tells.
    if (!go || !screen) co_return;
    if (auto* nav = Navigator::of(screen)) nav->popTo(screen);
}

}  // namespace

// True when the form may be left: at once if it has no guard or nothing changed, otherwise by the
// user's answer. Only a guard hung directly on this widget is looked for, so one on a form nested
// inside it does not count.
QCoro::Task<bool> mayLeave(QWidget* form) {
    QPointer<QWidget> self(form);
    const auto* guard =
        form->findChild<LeaveGuard*>(QStringLiteral("leaveGuard"), Qt::FindDirectChildrenOnly);
    if (!guard || !guard->typed()) co_return true;
    const QString title = QStringLiteral("تخرج من غير ما تحفظ؟");
    const QString message = QStringLiteral("اللي كتبته في الصفحة دي هيضيع.");
    const bool yes = co_await confirm(form, title, message);
    // A form that vanished during the question yields false, so that callers do not go on to close
    // it.
    if (!self) co_return false;
    co_return yes;
}

namespace {
// Lets the field take Enter as usual and then stops the key there, so that it never reaches the
// dialog or sheet around it.
class OwnEnter final : public QObject {
  public:
    explicit OwnEnter(QWidget* field) : QObject(field) { field->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || !isEnterKey(static_cast<QKeyEvent*>(e))) return false;
        // Calls the field directly, which bypasses the event filters and so does not come back
        // here.
        o->event(e);
        // Both the accept and the true result are needed: Qt passes a key on to the parent widget
        // unless it was both handled and accepted.
        e->accept();
        return true;
    }
};
}  // namespace

void keepOwnEnter(QWidget* field) {
    // The filter is a child of the field and is deleted with it.
    new OwnEnter(field);
}

// Plain Enter only. The keypad's key carries its own modifier, which is ignored; Shift or Ctrl
// with Enter does not count.
bool isEnterKey(const QKeyEvent* e) {
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
           (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

TopBar::TopBar(const QString& title, Back back, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("topBar"));
    setFixedHeight(56);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    auto* backButton = new QToolButton(this);
    backButton->setObjectName(QStringLiteral("back"));
    backButton->setIcon(makeIcon(Icon::Back, Qt::white, 22));
    backButton->setIconSize(QSize(22, 22));
    backButton->setFixedSize(40, 40);
    backButton->setVisible(back == Back::pops);
    connect(backButton, &QToolButton::clicked, this, &TopBar::backClicked);
    // Only a bar that pops is wired to leave its parent; otherwise backClicked has no handler from
    // here. The parent is also the connection's context, so the handler goes away with it.
    if (back == Back::pops && parent)
        connect(this, &TopBar::backClicked, parent, [screen = parent] { leave(screen); });
    row->addWidget(backButton);
    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("title"));
    title_->setAlignment(Qt::AlignCenter);
    title_->setFont(appFont(18, QFont::Bold));
    title_->setStyleSheet(QStringLiteral("color: white;"));
    row->addWidget(title_, 1);
    auto* actions = new QWidget(this);
    actions_ = new QHBoxLayout(actions);
    actions_->setContentsMargins(0, 0, 0, 0);
    // As wide as the back button, so the title stays centred between the two while there is at
    // most one action.
    actions->setMinimumWidth(40);
    row->addWidget(actions);
}

// Call this once the form is filled, because the guard records the texts at that moment. Calling
// it again, for instance after a save, replaces the old guard and takes the present texts as the
// new starting point.
void askBeforeLeaving(QWidget* screen, std::function<bool()> unsaved) {
    delete screen->findChild<LeaveGuard*>(QStringLiteral("leaveGuard"), Qt::FindDirectChildrenOnly);
    new LeaveGuard(screen, std::move(unsaved));
}

// Tries the earlier widget first, if it is still visible, then the top page of the host's
// navigator, then the host's window. With neither a usable widget nor a host it does nothing.
void returnFocus(QWidget* before, QWidget* host) {
    QWidget* target = before && before->isVisible() ? before : nullptr;
    if (!target && host) {
        if (Navigator* nav = Navigator::of(host)) target = nav->top();
        if (!target) target = host->window();
    }
    if (!target) return;
    if (QWidget* w = target->window(); w->isVisible() && !w->isActiveWindow()) w->activateWindow();
    target->setFocus(Qt::OtherFocusReason);
}

void TopBar::setTitle(const QString& title) {
    title_->setText(title);
}

// Returns the button for the caller to connect; the bar owns it.
QToolButton* TopBar::addAction(Icon icon, const QString& tooltip) {
    auto* b = new QToolButton(this);
    b->setIcon(makeIcon(icon, Qt::white, 22));
    b->setIconSize(QSize(22, 22));
    b->setFixedSize(40, 40);
    b->setToolTip(tooltip);
    actions_->addWidget(b);
    return b;
}

// The bar takes over ownership of the view.
void TopBar::addTrailing(QWidget* view) {
    view->setParent(this);
    actions_->addWidget(view);
}

void TopBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), BrandContext::primary());
}

// ---- BottomSheet ----

namespace {
// The panel's rounded top: the handle stands in it, the page begins below it.
constexpr int kSheetRadius = 24;
constexpr int kHandleTop = 12;
constexpr int kHandleHeight = 4;
constexpr int kSheetSpacing = 10;

// The page of a sheet: its content, inside the scroll area below the panel's rounded top.
QScrollArea* sheetScroll(const QWidget* panel) {
    return panel->findChild<QScrollArea*>(QStringLiteral("sheetScroll"), Qt::FindDirectChildrenOnly);
}

// A sheet that scrolls a part of its content itself (a list, a scrolled column with its buttons
// kept below it) lets that part give way instead.
bool scrollsItself(QWidget* page) {
    for (auto* area : page->findChildren<QAbstractScrollArea*>())
        if (area->window() == page->window() &&
            (qobject_cast<QScrollArea*>(area) || qobject_cast<QAbstractItemView*>(area)))
            return true;
    return false;
}
}  // namespace

// The sheet covers the whole overlay host and paints the shade; panel_ is the white part at the
// bottom. It starts hidden, so content can be added before open().
BottomSheet::BottomSheet(QWidget* context, const QString& title) : QWidget(Navigator::overlayHost(context)) {
    setObjectName(QStringLiteral("bottomSheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("sheetPanel"));
    panel_->setAttribute(Qt::WA_StyledBackground);
    panel_->setStyleSheet(
        QStringLiteral("QWidget#sheetPanel { background: white; border-top-left-radius: %1px;"
                       " border-top-right-radius: %1px; }")
            .arg(kSheetRadius));
    // The page keeps its full height and scrolls when the window is too short for it: a layout
    // squeezed below its height shrinks its rows and pushes wrapped content out of reach.
    // The handle sits in the panel's rounded top, above the page: from the page down the panel is a
    // plain white rectangle that paints itself whole, so a change inside the sheet repaints only the
    // sheet and not the screen beneath its shade.
    auto* frame = new QVBoxLayout(panel_);
    frame->setContentsMargins(0, kHandleTop, 0, 0);
    frame->setSpacing(0);
    auto* handle = new QWidget(panel_);
    handle->setFixedSize(36, kHandleHeight);
    handle->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 2px;").arg(colors::lightGrey.name()));
    frame->addWidget(handle, 0, Qt::AlignHCenter);
    // Fills the rounded top up to its full height: 12 above the handle, 4 of handle and 8 here
    // make 24.
    frame->addSpacing(kSheetRadius - kHandleTop - kHandleHeight);
    auto* scroll = new QScrollArea(panel_);
    scroll->setObjectName(QStringLiteral("sheetScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget(scroll);
    page->setObjectName(QStringLiteral("sheetPage"));
    // Minimum makes the preferred height the least height, so the scroll area scrolls the page
    // instead of squeezing it. place() changes this for sheets that scroll a part themselves.
    page->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    frame->addWidget(scroll);
    content_ = new QVBoxLayout(page);
    // The first row stands where it stood under the handle, one spacing below it.
    content_->setContentsMargins(20, kHandleTop + kHandleHeight + kSheetSpacing - kSheetRadius, 20, 20);
    content_->setSpacing(kSheetSpacing);
    scroll->setWidget(page);
    // The event filter paints the page white and keeps it marked opaque: applying a style takes
    // the mark away.
    page->ensurePolished();
    page->setAttribute(Qt::WA_OpaquePaintEvent);
    if (!title.isEmpty()) {
        auto* t = new QLabel(title, panel_);
        t->setObjectName(QStringLiteral("sheetTitle"));
        t->setFont(appFont(17, QFont::Bold));
        content_->addWidget(t);
    }
    // The host is watched for its size, the page for layout, style and paint events; eventFilter()
    // handles both.
    if (parentWidget()) parentWidget()->installEventFilter(this);
    page->installEventFilter(this);
    hide();
}

// Fits the sheet to its host and the panel to its content. It runs on opening and again whenever
// the host is resized or the content asks for a new layout.
void BottomSheet::place() {
    if (!parentWidget()) return;
    setGeometry(parentWidget()->rect());
    const int w = std::min(width(), 640);
    QScrollArea* scroll = sheetScroll(panel_);
    QWidget* page = scroll->widget();
    const bool own = scrollsItself(page);
    scroll->setVerticalScrollBarPolicy(own ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // With a scrolling part of its own, the page may shrink to the panel's height, so that part
    // gives way and the buttons around it stay in view.
    page->setSizePolicy(QSizePolicy::Preferred, own ? QSizePolicy::Preferred : QSizePolicy::Minimum);
    // The page's height at the panel's width: wrapped rows take more of it on a narrow panel.
    const int need = !own && page->hasHeightForWidth() ? page->heightForWidth(w) : page->sizeHint().height();
    // At most nine tenths of the height, so some shade stays visible to tap. In a host of 1000 by
    // 800, content 900 high gives a panel of 640 by 720 at (180, 80).
    const int h = std::min(kSheetRadius + need, int(height() * 0.9));
    panel_->setGeometry((width() - w) / 2, height() - h, w, h);
}

void BottomSheet::open() {
    // Must be read before setFocus() below moves the focus. While the application is not active
    // there is no focus widget, so the one the window remembers is used.
    focusBefore_ = QApplication::focusWidget();
    if (!focusBefore_ && parentWidget()) focusBefore_ = parentWidget()->window()->focusWidget();
    place();
    show();
    raise();
    setFocus();
}

// The single way to a result: done_ makes later calls do nothing, so finished is emitted once. The
// sheet deletes itself on close, but only when control is back in the event loop, so the members
// are still there for the last line. An explicit returnTo_ wins over the widget that had the focus
// before.
void BottomSheet::finish(int result) {
    if (done_) return;
    done_ = true;
    emit finished(result);
    close();
    returnFocus(returnTo_ ? returnTo_ : focusBefore_, parentWidget());
}

QCoro::Task<> BottomSheet::dismissAsking() {
    // The question suspends this coroutine, and the sheet may be gone when it resumes.
    QPointer<BottomSheet> self(this);
    const bool go = co_await mayLeave(this);
    if (self && go) dismiss();
}

// Opens the sheet and resumes with the number passed to finish().
QCoro::Task<int> BottomSheet::run() {
    QPointer<BottomSheet> self(this);
    open();
    const int r = co_await qCoro(this, &BottomSheet::finished);
    co_return r;
}

bool BottomSheet::eventFilter(QObject* o, QEvent* e) {
    if (o == parentWidget() && e->type() == QEvent::Resize) place();
    // Content that grows or shrinks while the sheet is open keeps the panel fitted to it.
    if (o == content_->parentWidget() && e->type() == QEvent::LayoutRequest && isVisible()) place();
    if (o == content_->parentWidget()) {
        auto* page = content_->parentWidget();
        if (e->type() == QEvent::Polish || e->type() == QEvent::StyleChange)
            page->setAttribute(Qt::WA_OpaquePaintEvent);
        // Runs before the page's own painting, which still follows because the filter does not
        // consume the event. The opaque mark tells Qt not to paint what lies beneath, so this fill
        // has to cover the whole update area.
        if (e->type() == QEvent::Paint)
            QPainter(page).fillRect(static_cast<QPaintEvent*>(e)->rect(), Qt::white);
    }

    return QWidget::eventFilter(o, e);
}

// Presses the panel's widgets do not use also arrive here; only those outside the panel, on the
// shade, dismiss the sheet.
void BottomSheet::mousePressEvent(QMouseEvent* e) {
    if (!panel_->geometry().contains(e->position().toPoint())) dismissAsking();
}

void BottomSheet::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        dismissAsking();
        return;
    }
    // A field that does not take Enter itself hands it on to here.
    if (isEnterKey(e) && main_) {
        // While the main button is hidden or disabled Enter does nothing, but it is still taken
        // here and does not travel on to the page beneath.
        if (main_->isVisible() && main_->isEnabled()) main_->click();
        return;
    }
    QWidget::keyPressEvent(e);
}

void BottomSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 82));
}

// ---- NavigationBar ----

namespace {
// One destination: an icon in a tinted pill, its label below, and a badge over the icon. The badge
// is a child widget placed by hand.
class NavItem final : public QAbstractButton {
  public:
    NavItem(const NavDestination& d, Qt::Orientation o, QWidget* parent)
        : QAbstractButton(parent), dest_(d), orientation_(o), badge_(new CountBadge(this)) {
        setText(d.label);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(o == Qt::Horizontal ? QSizePolicy::Expanding : QSizePolicy::Preferred,
                      QSizePolicy::Fixed);
    }
    CountBadge* badge() const { return badge_; }
    QSize sizeHint() const override {
        return {orientation_ == Qt::Vertical ? 88 : 72, orientation_ == Qt::Vertical ? 72 : 64};
    }

  protected:
    void resizeEvent(QResizeEvent*) override { placeBadge(); }
    void paintEvent(QPaintEvent*) override {
        // Repeated here because a new count can change the badge's width without resizing the
        // item, and from right to left the position depends on that width.
        placeBadge();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor primary = BrandContext::primary();
        const QRectF pill(width() / 2.0 - 28, 8, 56, 30);
        if (isChecked()) {
            QColor tint = primary;
            tint.setAlphaF(0.14f);
            p.setPen(Qt::NoPen);
            p.setBrush(tint);
            p.drawRoundedRect(pill, 15, 15);
        }
        const QColor fg = isChecked() ? primary : colors::grey;
        p.drawPixmap(QPointF(pill.center().x() - 12, pill.center().y() - 12),
                     iconPixmap(dest_.icon, fg, 24, isChecked(), devicePixelRatioF()));
        p.setPen(isChecked() ? colors::text : colors::grey);
        p.setFont(appFont(12, QFont::DemiBold));
        // The pill ends at 38, so the label takes 42 to 60 and fits the 64 of a bottom bar item.
        p.drawText(
            QRect(2, int(pill.bottom()) + 4, width() - 4, 18), Qt::AlignCenter,
            QFontMetrics(appFont(12, QFont::DemiBold)).elidedText(text(), Qt::ElideRight, width() - 4));
    }

  private:
    void placeBadge() {
        // Over the icon's top end corner.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const int cx = width() / 2 + (rtl ? -10 : 10);
        // In an item 72 wide the badge starts at 46 from left to right; from right to left it ends
        // at 26, so one 18 wide starts at 8.
        badge_->move(rtl ? cx - badge_->width() : cx, 6);
    }
    NavDestination dest_;
    Qt::Orientation orientation_;
    CountBadge* badge_;
};
}  // namespace

NavigationBar::NavigationBar(Qt::Orientation orientation, const QList<NavDestination>& destinations,
                             QWidget* parent)
    : QWidget(parent), orientation_(orientation) {
    setObjectName(orientation == Qt::Vertical ? QStringLiteral("rail") : QStringLiteral("bottomBar"));
    QBoxLayout* box = orientation == Qt::Vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(this))
                                                  : static_cast<QBoxLayout*>(new QHBoxLayout(this));
    box->setContentsMargins(orientation == Qt::Vertical ? QMargins(4, 12, 4, 12) : QMargins(4, 4, 4, 4));
    box->setSpacing(orientation == Qt::Vertical ? 6 : 0);
    for (int i = 0; i < destinations.size(); ++i) {
        auto* item = new NavItem(destinations[i], orientation, this);
        item->setObjectName(QStringLiteral("nav_%1").arg(i));
        connect(item, &QAbstractButton::clicked, this, [this, i] {
            setSelected(i);
            // Emitted on every tap, also on the destination already selected, unlike the segments
            // above.
            emit selectedChanged(i);
        });
        box->addWidget(item);
        items_.append(item);
    }
    if (orientation == Qt::Vertical) {
        box->addStretch(1);
        // The item's width or height plus the margins of 4 on both sides: 88 + 8 here, 64 + 8 for
        // the bottom bar.
        setFixedWidth(96);
    } else {
        setFixedHeight(72);
    }
    setSelected(0);
}

// Emits nothing. It also checks the current item again after a tap has toggled it off.
void NavigationBar::setSelected(int index) {
    selected_ = index;
    for (int i = 0; i < items_.size(); ++i) items_[i]->setChecked(i == index);
}

// An index outside the bar is ignored, since value() returns null for it.
void NavigationBar::setBadge(int index, int count) {
    if (auto* item = static_cast<NavItem*>(items_.value(index))) item->badge()->setCount(count);
}

int NavigationBar::badge(int index) const {
    auto* item = static_cast<NavItem*>(items_.value(index));
    // isVisibleTo() asks whether the badge would show within its item, so the count is right even
    // while the bar itself is hidden. A hidden badge or an unknown index gives 0.
    return item && item->badge()->isVisibleTo(item) ? item->badge()->count() : 0;
}

void NavigationBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (orientation_ == Qt::Horizontal) {
        p.setPen(colors::border);
        p.drawLine(0, 0, width(), 0);
    }
}

}  // namespace zv
