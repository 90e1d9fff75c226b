#include "ui/views.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/bidi.h"
#include "ui/paint_cache.h"
#include "ui/theme.h"

namespace zv {

namespace {
QColor withAlpha(QColor c, double a) {
    c.setAlphaF(float(a));
    return c;
}
QString rgba(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}
}  // namespace

QWidget* scrollPage(QWidget* page) {
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget();
    scroll->setWidget(content);
    return content;
}

void layCartButton(QPushButton* button, QLabel** text, QLabel** total) {
    auto* lay = new QHBoxLayout(button);
    lay->setContentsMargins(18, 0, 18, 0);
    auto* icon = new QLabel(button);
    icon->setPixmap(iconPixmap(Icon::Cart, Qt::white, 22));
    *text = new QLabel(button);
    (*text)->setObjectName(QStringLiteral("cartText"));
    *total = new QLabel(button);
    (*total)->setObjectName(QStringLiteral("cartTotal"));
    for (auto* l : {*text, *total}) l->setStyleSheet(QStringLiteral("color: white; font-weight: 700;"));
    lay->addWidget(icon);
    lay->addWidget(*text);
    lay->addStretch(1);
    lay->addWidget(*total);
    for (auto* l : button->findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void setShown(QWidget* widget, bool shown) {
    // Not hidden on purpose: the widget shows with its parent.
    const bool showing = !(widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide));
    if (showing != shown) widget->setVisible(shown);
}

QString plainTextSheet(const QColor& color) {
    const QString name = color.alpha() == 255 ? color.name() : color.name(QColor::HexArgb);
    return QStringLiteral("color: %1; background: transparent; border: none;").arg(name);
}

QLabel* plainText(const QString& text, int pixelSize, int weight, const QColor& color, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(appFont(pixelSize, weight));
    l->setStyleSheet(plainTextSheet(color));
    return l;
}

void setBrandPixmap(QLabel* label, Icon icon, int size) {
    followTheme(label,
                [label, icon, size] { label->setPixmap(iconPixmap(icon, BrandContext::primary(), size)); });
}

void setStyleSheetOnce(QWidget* widget, const QString& sheet) {
    if (widget->styleSheet() != sheet) widget->setStyleSheet(sheet);
}

QWidget* makeDivider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("divider"));
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(colors::border.name()));
    return line;
}

TintedIcon::TintedIcon(Icon icon, int side, int iconSize, int radius, const Tint& tint, QWidget* parent)
    : QLabel(parent), icon_(icon), iconSize_(iconSize), radius_(radius), tint_(tint) {
    setFixedSize(side, side);
    setAlignment(Qt::AlignCenter);
    applyTint();
}

void TintedIcon::setTint(const Tint& tint) {
    if (tint == tint_) return;
    tint_ = tint;
    applyTint();
    update();
}

void TintedIcon::applyTint() {
    // The brand's ground comes from the application's sheet, which follows the theme.
    setRole(this, tint_.isBrand() ? "brandIcon" : nullptr);
    setStyleSheetOnce(this, tint_.isBrand() ? QStringLiteral("border-radius: %1px;").arg(radius_)
                                            : QStringLiteral("background: %1; border-radius: %2px;")
                                                  .arg(rgba(withAlpha(tint_.color(), 0.12)))
                                                  .arg(radius_));
}

void TintedIcon::paintEvent(QPaintEvent* e) {
    // The icon in the tint's colour of the moment: a new theme gives the brand another.
    const QColor color = tint_.color();
    if (color != drawn_) {
        drawn_ = color;
        setPixmap(iconPixmap(icon_, color, iconSize_));
    }
    QLabel::paintEvent(e);
}

StatCard::StatCard(const QString& title, const QString& value, Icon icon, const Tint& color,
                   std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), titleText_(title), value_(value), onTap_(std::move(onTap)) {
    setProperty("card", true);
    if (onTap_) setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    box_ = new TintedIcon(icon, 40, 22, 10, color, this);
    row->addWidget(box_);
    auto* col = new QVBoxLayout();
    col->setSpacing(2);
    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("title"));
    title_->setFont(appFont(12));
    setTone(title_, "grey");
    title_->setMinimumWidth(10);
    valueLabel_ = new QLabel(value, this);
    valueLabel_->setObjectName(QStringLiteral("value"));
    valueLabel_->setFont(appFont(15, QFont::ExtraBold));
    valueLabel_->setMinimumWidth(10);
    col->addWidget(title_);
    col->addWidget(valueLabel_);
    row->addLayout(col, 1);
}

QString StatCard::title() const {
    return titleText_;
}

void StatCard::setTitle(const QString& title) {
    titleText_ = title;
    fitValue();  // also elides the title
}

void StatCard::setColor(const Tint& color) {
    box_->setTint(color);
}

void StatCard::setValue(const QString& value) {
    value_ = value;
    valueLabel_->setText(value);
    fitValue();
}

void StatCard::fitValue() {
    // The title is cut with an ellipsis; the value shrinks until it fits.
    title_->setText(
        QFontMetrics(title_->font()).elidedText(titleText_, Qt::ElideRight, std::max(10, title_->width())));
    int px = 15;
    QFont f = appFont(px, QFont::ExtraBold);
    while (px > 8 && QFontMetrics(f).horizontalAdvance(value_) > valueLabel_->width()) f.setPixelSize(--px);
    valueLabel_->setFont(f);
}

void StatCard::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    fitValue();
}

void StatCard::mouseReleaseEvent(QMouseEvent* e) {
    if (onTap_ && rect().contains(e->position().toPoint())) onTap_();
    QFrame::mouseReleaseEvent(e);
}

Pill::Pill(const QString& text, const Tint& color, QWidget* parent) : QLabel(text, parent) {
    setFont(appFont(12, QFont::Bold));
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setColor(color);
}

void Pill::setColor(const Tint& color) {
    // A style sheet set again polishes and paints the pill again, though nothing changed.
    if (color_ == color) return;
    color_ = color;
    // In the brand colour the application's sheet draws it, in the colour of each theme.
    setRole(this, color.isBrand() ? "brandPill" : nullptr);
    setStyleSheet(color.isBrand()
                      ? QString()
                      : QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 3px 10px;")
                            .arg(color.color().name(), rgba(withAlpha(color.color(), 0.12))));
}

RowKV::RowKV(const QString& key, const QString& value, bool bold, const QColor& color, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    key_ = new QLabel(rtlText(key), this);
    value_ = new QLabel(rtlText(value), this);
    keyText_ = key;
    valueText_ = value;
    value_->setObjectName(QStringLiteral("value"));
    const QFont f = bold ? appFont(16, QFont::ExtraBold) : appFont(14, QFont::Medium);
    for (QLabel* l : {key_, value_}) {
        l->setFont(f);
        if (color.isValid()) l->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    }
    row->addWidget(key_, 1);
    row->addWidget(value_);
}

void RowKV::setValue(const QString& value) {
    valueText_ = value;
    value_->setText(rtlText(value));
}

void RowKV::setKey(const QString& key) {
    keyText_ = key;
    key_->setText(rtlText(key));
}

void RowKV::setColor(const QColor& color) {
    const QString style = color.isValid() ? QStringLiteral("color: %1;").arg(color.name()) : QString();
    for (QLabel* l : {key_, value_}) setStyleSheetOnce(l, style);
}

SectionTitle::SectionTitle(const QString& title, QWidget* trailing, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 16, 0, 6);
    row->setSpacing(8);
    auto* bar = new QWidget(this);
    bar->setFixedSize(4, 18);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(colors::secondary.name()));
    row->addWidget(bar);
    title_ = new QLabel(title, this);
    title_->setFont(appFont(16, QFont::ExtraBold));
    row->addWidget(title_, 1);
    if (trailing) {
        trailing->setParent(this);
        row->addWidget(trailing);
    }
}

void GradientCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius_, radius_);
    p.fillPath(path, BrandContext::brandGradient(QRectF(rect())));
}

EmptyState::EmptyState(Icon icon, const QString& message, QWidget* parent) : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setAlignment(Qt::AlignCenter);
    auto* pic = new QLabel(this);
    pic->setPixmap(iconPixmap(icon, colors::lightGrey, 64));
    pic->setAlignment(Qt::AlignCenter);
    message_ = new QLabel(message, this);
    message_->setObjectName(QStringLiteral("message"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setFont(appFont(15));
    setTone(message_, "grey");
    col->addWidget(pic);
    col->addWidget(message_);
}

ProductBadge::ProductBadge(const QString& name, const QColor& color, int size, QWidget* parent)
    : QWidget(parent), size_(size) {
    setFixedSize(size, size);
    set(name, color);
}

void ProductBadge::set(const QString& name, const QColor& color) {
    name_ = name;
    letter_ = firstGrapheme(name);
    color_ = color;
    update();
}

QString ProductBadge::firstGrapheme(const QString& text) {
    if (text.isEmpty()) return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return text.left(end > 0 ? end : text.size());
}

void ProductBadge::paint(QPainter& p, const QRectF& rect, const QString& name, const QColor& color) {
    const QString letter = firstGrapheme(name);
    // A shop's badges repeat a few letters in a few colours.
    paintCached(p, rect, QStringLiteral("badge|") + letter + u'|' + QString::number(color.rgba()),
                [&](QPainter& q, const QRectF& r) {
                    q.save();
                    q.setRenderHint(QPainter::Antialiasing);
                    QLinearGradient g(r.topLeft(), r.topRight());
                    g.setColorAt(0, color);
                    g.setColorAt(1, withAlpha(color, 0.7));
                    q.setPen(Qt::NoPen);
                    q.setBrush(g);
                    const qreal radius = r.width() / 3.5;
                    q.drawRoundedRect(r, radius, radius);
                    if (!letter.isEmpty()) {
                        QFont f = appFont(std::max(1, int(r.width() * 0.42)), QFont::ExtraBold);
                        q.setFont(f);
                        q.setPen(Qt::white);
                        q.drawText(r, Qt::AlignCenter, letter);
                    }
                    q.restore();
                });
}

void ProductBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(rect()), name_, color_);
}

AppLogo::AppLogo(int size, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("appLogo"));
    setFixedSize(size, size);
}

void AppLogo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double k = width() / 110.0;  // drawn for 110 pixels, scaled to the size asked
    p.setPen(Qt::NoPen);
    p.setBrush(BrandContext::brandGradient(QRectF(rect())));
    p.drawRoundedRect(QRectF(rect()), 26 * k, 26 * k);
    p.setPen(Qt::white);
    p.setFont(appFont(std::max(1, int(58 * k)), QFont::Bold));
    p.drawText(rect().adjusted(0, int(-6 * k), 0, 0), Qt::AlignCenter, QStringLiteral("ز"));
}

// ---- Spinner ----

Spinner::Spinner(int size, double stroke, const QColor& color, QWidget* parent)
    : QWidget(parent), size_(size), stroke_(stroke), color_(color) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color_, stroke_);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const double inset = stroke_ / 2 + 1;
    // A three-quarter arc, turned a step on every tick (angles in sixteenths of a degree).
    p.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), -angle_ * 16, 270 * 16);
}

void Spinner::showEvent(QShowEvent*) {
    if (!timer_) timer_ = startTimer(40);
}

void Spinner::hideEvent(QHideEvent*) {
    if (timer_) killTimer(timer_);
    timer_ = 0;
}

void Spinner::timerEvent(QTimerEvent*) {
    angle_ = (angle_ + 12) % 360;
    update();
}

}  // namespace zv
