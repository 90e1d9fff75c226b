#include "ui/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStringList>
#include <QStyle>
#include <QWidget>
#include <memory>

namespace zv {

const std::array<AppPalette, 4>& appPalettes() {
    static const std::array<AppPalette, 4> palettes{{
        {QStringLiteral("أزرق"), QColor(0xFF2F6BFFu), QColor(0xFF6A5CFFu)},
        {QStringLiteral("بنفسجي"), QColor(0xFF7C4DFFu), QColor(0xFFC04DFFu)},
        {QStringLiteral("أخضر"), QColor(0xFF0E9F6Eu), QColor(0xFF14B8A6u)},
        {QStringLiteral("برتقالي"), QColor(0xFFFF7A00u), QColor(0xFFFF4D6Du)},
    }};
    return palettes;
}

int clampThemeIndex(int index) {
    return index < 0 ? 0 : index > 3 ? 3 : index;
}

bool registerFonts() {
    static const bool ok = [] {
        QString family;
        for (const char* file :
             {":/fonts/IBMPlexSansArabic-Regular.ttf", ":/fonts/IBMPlexSansArabic-Bold.ttf"}) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
            if (id < 0) return false;
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty()) family = families.first();
        }
        // The view names the family by a short name of its own. The bundled family has no emoji
        // (the texts' ✅ and 🛡️): a colour emoji font follows it, the one the setup installs on
        // Linux or the system's on Windows, so that they never come out as empty boxes.
        if (family.isEmpty()) return false;
        QFont::insertSubstitutions(kFontFamily, {family, kEmojiFamily, QStringLiteral("Segoe UI Emoji")});
        return true;
    }();
    return ok;
}

QFont appFont(int pixelSize, int weight) {
    QFont f(kFontFamily);
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    return f;
}

namespace {

// A tone of the seed's hue: lightness 0 (black) .. 100 (white), the seed's saturation
// eased towards grey for the neutral roles. Close enough to tonal palettes for a desktop look.
QColor tone(const QColor& seed, int lightness, double chroma = 1.0) {
    float h, s, l, a;
    seed.toHsl().getHslF(&h, &s, &l, &a);
    return QColor::fromHslF(h < 0 ? 0 : h, float(s * chroma), float(lightness / 100.0));
}

QString hex(const QColor& c) {
    return c.name(QColor::HexRgb);
}
QString rgba(const QColor& c, double alpha) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(int(alpha * 255));
}
// The colour at the opacity as a QColor keeps it (a tint the kit also paints with).
QString rgbaOfColor(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QString styleSheetFor(const ColorScheme& s) {
    QString qss = QStringLiteral(R"(
* { font-family: "%FONT%"; }
QWidget { color: %TEXT%; }
QMainWindow, QDialog, QWidget[page="true"] { background: %BG%; }
QLabel { background: transparent; }
QToolTip { background: %TEXT%; color: white; border: none; padding: 4px 8px; border-radius: 6px; }

QFrame[card="true"] { background: white; border: 1px solid %BORDER%; border-radius: 18px; }
QFrame[card="true"] QLabel { border: none; }

QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QComboBox, QDateEdit {
  background: white; border: 1px solid %BORDER%; border-radius: 14px; padding: 14px;
  font-size: 14px; selection-background-color: %PRIMARY%; selection-color: white;
}
QLineEdit[floating="true"] { padding-top: 20px; padding-bottom: 8px; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus,
QComboBox:focus, QDateEdit:focus { border: 2px solid %PRIMARY%; }
QLineEdit:disabled { color: %GREY%; background: %BG%; }
QComboBox::drop-down { border: none; width: 28px; }

QPushButton {
  min-height: 48px; border-radius: 14px; padding: 0 20px; border: none;
  background: %PRIMARY%; color: %ONPRIMARY%; font-size: 15px; font-weight: 700; text-align: center;
}
QPushButton:hover { background: %PRIMARYHOVER%; }
QPushButton:pressed { background: %PRIMARYPRESSED%; }
QPushButton:disabled { background: %DISABLEDBG%; color: %GREY%; }
QPushButton[variant="outlined"] {
  background: transparent; color: %PRIMARY%; border: 1px solid %OUTLINE%; font-weight: 700;
}
QPushButton[variant="outlined"]:hover { background: %PRIMARYTINT%; }
QPushButton[variant="outlined"]:disabled { color: %GREY%; border-color: %BORDER%; }
QPushButton[variant="outlined"]:checked { background: %PRIMARY%; color: %ONPRIMARY%; border-color: %PRIMARY%; }
QPushButton[variant="outlined"]:checked:hover { background: %PRIMARYHOVER%; }
QPushButton[variant="text"] {
  background: transparent; color: %PRIMARY%; min-height: 40px; padding: 0 12px; font-weight: 700;
}
QPushButton[variant="text"]:hover { background: %PRIMARYTINT%; }
QPushButton[variant="tonal"] { background: %CONTAINER%; color: %ONCONTAINER%; }
QPushButton[variant="listEntry"] {
  background: transparent; color: %TEXT%; border-radius: 12px; padding: 0 8px; font-weight: 600;
}
QPushButton[variant="listEntry"]:hover { background: %PRIMARYTINT%; }
QPushButton[variant="listEntry"]:pressed { background: %PRIMARYTINT%; }

QToolButton { background: transparent; border: none; border-radius: 10px; padding: 6px; }
QToolButton:hover { background: %PRIMARYTINT%; }

QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }
QScrollBar::handle:vertical { background: %SCROLL%; border-radius: 4px; min-height: 32px; }
QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }
QScrollBar:horizontal { background: transparent; height: 8px; margin: 2px; }
QScrollBar::handle:horizontal { background: %SCROLL%; border-radius: 4px; min-width: 32px; }

QListView, QTreeView, QTableView {
  background: white; border: 1px solid %BORDER%; border-radius: 18px; padding: 4px;
  selection-background-color: %PRIMARYTINT%; selection-color: %TEXT%;
}
QHeaderView::section { background: %BG%; border: none; padding: 6px; font-weight: 700; }

QCheckBox, QRadioButton { spacing: 8px; background: transparent; }
QCheckBox:disabled, QRadioButton:disabled { color: %GREY%; }
QCheckBox::indicator, QRadioButton::indicator, QAbstractItemView::indicator {
  width: 18px; height: 18px; background: white; border: 2px solid %INDICATOR%;
}
QCheckBox::indicator, QAbstractItemView::indicator { border-radius: 5px; }
QRadioButton::indicator { border-radius: 11px; }
QCheckBox::indicator:checked, QAbstractItemView::indicator:checked {
  background: %PRIMARY%; border-color: %PRIMARY%; image: url(:/ui/check.png);
}
QRadioButton::indicator:checked {
  border-color: %PRIMARY%;
  background: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,
    stop: 0 %PRIMARY%, stop: 0.5 %PRIMARY%, stop: 0.56 white, stop: 1 white);
}
QCheckBox::indicator:disabled, QRadioButton::indicator:disabled, QAbstractItemView::indicator:disabled {
  border-color: %BORDER%; background: %BG%;
}
QCheckBox::indicator:checked:disabled, QAbstractItemView::indicator:checked:disabled {
  background: %BORDER%;
}
QTabBar::tab { padding: 10px 16px; background: transparent; border: none; font-weight: 600; }
QTabBar::tab:selected { color: %PRIMARY%; border-bottom: 2px solid %PRIMARY%; }
QMenu { background: white; border: 1px solid %BORDER%; border-radius: 10px; padding: 4px; }
QMenu::item { padding: 8px 20px; border-radius: 6px; }
QMenu::item:selected { background: %PRIMARYTINT%; }

QLabel[tone="brand"] { color: %PRIMARY%; }
QLabel[tone="grey"] { color: %GREY%; }
QLabel[tone="green"] { color: %GREEN%; }
QLabel[tone="orange"] { color: %ORANGE%; }
QLabel[tone="red"], QLabel[tone="error"] { color: %RED%; }

QPushButton[role="chip"] {
  min-height: 34px; border: 1px solid %BORDER%; border-radius: 17px; padding: 0 14px;
  background: white; color: %TEXT%; font-size: 14px; font-weight: 600;
}
QPushButton[role="chip"]:checked { background: %PRIMARY%; color: white; border-color: %PRIMARY%; }
QPushButton[role="choiceChip"] {
  min-height: 34px; border-radius: 10px; padding: 0 14px; font-size: 14px; font-weight: 600;
  background: white; color: %TEXT%; border: 1px solid %BORDER%;
}
QPushButton[role="choiceChip"]:checked {
  background: %CONTAINER%; color: %ONCONTAINER%; border: 1px solid %CONTAINER%;
}
QPushButton[role="tab"] { color: %GREY%; border-radius: 0; border-bottom: 2px solid transparent; }
QPushButton[role="tab"]:checked { color: %PRIMARY%; border-bottom: 2px solid %PRIMARY%; }
QPushButton[role="onBrand"] { background: white; color: %PRIMARY%; }
QPushButton[role="solid"]:enabled { background: %PRIMARY%; color: white; }
QFrame[role="brandBox"] { background: %PRIMARY8%; border: none; border-radius: 12px; }
QFrame[role="brandOutline"] { background: white; border: 1.5px solid %PRIMARY%; border-radius: 18px; }
QLabel[role="brandPill"] {
  color: %PRIMARY%; background: %PRIMARY12%; border-radius: 10px; padding: 3px 10px;
}
QLabel[role="brandIcon"] { background: %PRIMARY12%; }
QToolButton[role="dayCell"] {
  border: none; border-radius: 18px; font-size: 14px; color: %TEXT%; background: transparent; padding: 0;
}
QToolButton[role="dayCell"]:hover { background: %CONTAINER%; }
QToolButton[role="dayCell"]:disabled { color: %LIGHTGREY%; }
QToolButton[role="dayCell"]:checked { background: %PRIMARY%; color: %ONPRIMARY%; font-weight: 700; }
)");
    qss.replace(QLatin1String("%FONT%"), kFontFamily);
    qss.replace(QLatin1String("%TEXT%"), hex(s.onSurface));
    qss.replace(QLatin1String("%BG%"), hex(colors::background));
    qss.replace(QLatin1String("%BORDER%"), hex(colors::border));
    qss.replace(QLatin1String("%GREY%"), hex(colors::grey));
    qss.replace(QLatin1String("%PRIMARYHOVER%"), hex(s.primary.darker(108)));
    qss.replace(QLatin1String("%PRIMARYPRESSED%"), hex(s.primary.darker(120)));
    qss.replace(QLatin1String("%PRIMARYTINT%"), rgba(s.primary, 0.08));
    qss.replace(QLatin1String("%PRIMARY8%"), rgbaOfColor(s.primary, 0.08));
    qss.replace(QLatin1String("%PRIMARY12%"), rgbaOfColor(s.primary, 0.12));
    qss.replace(QLatin1String("%PRIMARY%"), hex(s.primary));
    qss.replace(QLatin1String("%ONPRIMARY%"), hex(s.onPrimary));
    qss.replace(QLatin1String("%ONCONTAINER%"), hex(s.onPrimaryContainer));
    qss.replace(QLatin1String("%CONTAINER%"), hex(s.primaryContainer));
    qss.replace(QLatin1String("%OUTLINE%"), hex(s.outlineVariant));
    // Strong enough to see an empty box or circle on a white card.
    qss.replace(QLatin1String("%INDICATOR%"), hex(s.outline));
    qss.replace(QLatin1String("%DISABLEDBG%"), hex(colors::border));
    qss.replace(QLatin1String("%SCROLL%"), hex(colors::lightGrey));
    qss.replace(QLatin1String("%GREEN%"), hex(colors::green));
    qss.replace(QLatin1String("%LIGHTGREY%"), hex(colors::lightGrey));
    qss.replace(QLatin1String("%ORANGE%"), hex(colors::orange));
    qss.replace(QLatin1String("%RED%"), hex(colors::red));
    return qss;
}

std::unique_ptr<Theme>& current() {
    static std::unique_ptr<Theme> theme;
    return theme;
}

}  // namespace

Theme buildTheme(const AppPalette& palette) {
    Theme t;
    t.palette = palette;
    ColorScheme& s = t.scheme;
    const QColor& seed = palette.primary;
    s.primary = palette.primary;
    s.onPrimary = Qt::white;
    s.primaryContainer = tone(seed, 92);
    s.onPrimaryContainer = tone(seed, 15);
    s.secondary = colors::secondary;
    s.onSecondary = Qt::white;
    s.tertiary = palette.tertiary;
    s.onTertiary = Qt::white;
    s.surface = colors::surface;
    s.onSurface = colors::text;
    s.onSurfaceVariant = tone(seed, 30, 0.15);
    s.surfaceContainer = tone(seed, 96, 0.3);
    s.outline = tone(seed, 50, 0.12);
    s.outlineVariant = tone(seed, 82, 0.25);
    s.error = colors::error;
    s.onError = Qt::white;

    QPalette& p = t.qpalette;
    p.setColor(QPalette::Window, colors::background);
    p.setColor(QPalette::WindowText, colors::text);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, colors::background);
    p.setColor(QPalette::Text, colors::text);
    p.setColor(QPalette::PlaceholderText, colors::grey);
    p.setColor(QPalette::Button, Qt::white);
    p.setColor(QPalette::ButtonText, colors::text);
    p.setColor(QPalette::Highlight, s.primary);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, s.primary);
    p.setColor(QPalette::ToolTipBase, colors::text);
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::Text, colors::grey);
    p.setColor(QPalette::Disabled, QPalette::WindowText, colors::grey);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, colors::grey);

    t.styleSheet = styleSheetFor(s);
    return t;
}

QString filledButtonSheet(const QColor& background, const QColor& text) {
    return QStringLiteral("QPushButton:enabled { background: %1; color: %2; }")
        .arg(background.name(), text.name());
}

void applyTheme(const Theme& theme) {
    current() = std::make_unique<Theme>(theme);
    registerFonts();
    QApplication::setFont(appFont(14));
    QApplication::setPalette(theme.qpalette);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        app->setStyleSheet(theme.styleSheet);
    emit ThemeSignals::instance().changed();
}

namespace {
void restyle(QWidget* widget, const char* name, const char* value) {
    const QVariant v = value && *value ? QVariant(QString::fromLatin1(value)) : QVariant();
    if (widget->property(name) == v) return;
    widget->setProperty(name, v);
    // The sheet matched the properties when it polished the widget: a later change needs it again.
    if (widget->testAttribute(Qt::WA_WState_Polished)) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
        widget->update();
    }
}
}  // namespace

void setRole(QWidget* widget, const char* role) {
    restyle(widget, "role", role);
}

void setTone(QWidget* widget, const char* tone) {
    restyle(widget, "tone", tone);
}

ThemeSignals& ThemeSignals::instance() {
    static ThemeSignals one;
    return one;
}

const Theme& BrandContext::theme() {
    auto& t = current();
    if (!t) t = std::make_unique<Theme>(buildTheme(appPalettes()[0]));
    return *t;
}

QColor BrandContext::primary() {
    return theme().scheme.primary;
}

QLinearGradient BrandContext::gradientOf(const AppPalette& palette, const QRectF& rect) {
    QLinearGradient g(rect.topRight(), rect.bottomLeft());
    g.setColorAt(0, palette.primary);
    g.setColorAt(1, palette.tertiary.isValid() ? palette.tertiary : colors::secondary);
    return g;
}

QLinearGradient BrandContext::brandGradient(const QRectF& rect) {
    return gradientOf(theme().palette, rect);
}

}  // namespace zv
