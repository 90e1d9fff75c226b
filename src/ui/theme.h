#pragma once

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QObject>
#include <QPalette>
#include <QString>
#include <array>

class QWidget;

namespace zv {

// One of the four colour choices of the shop.
struct AppPalette {
    QString name;  // shown as the picker's tooltip
    QColor primary;
    QColor tertiary;
};

// In index order; the index is what the shop's settings store.
const std::array<AppPalette, 4>& appPalettes();
int clampThemeIndex(int index);  // below 0 gives 0, above 3 gives 3

// The same for every palette.
namespace colors {
inline const QColor secondary{0xF7, 0x93, 0x1E};   // orange accent
inline const QColor background{0xF5, 0xF7, 0xFB};  // page
inline const QColor text{0x0F, 0x17, 0x2A};
inline const QColor border{0xE6, 0xEA, 0xF2};  // hairlines
inline const QColor surface{Qt::white};        // cards, fields, bottom bar
inline const QColor grey{0x64, 0x74, 0x8B};    // secondary text
inline const QColor lightGrey{0xB8, 0xC1, 0xCF};
inline const QColor error{0xE5, 0x48, 0x4D};      // error toast, badges
inline const QColor notice{0x14, 0x21, 0x3D};     // other toasts
inline const QColor navy{0x0B, 0x1D, 0x4A};       // sign-in background
inline const QColor navyLight{0x13, 0x2F, 0x6B};  // the sign-in gradient's far end
// The colours that say what a figure or a card is about.
inline const QColor green{0x16, 0xA3, 0x4A};   // paid, passed, valid, money in
inline const QColor orange{0xF7, 0x93, 0x1E};  // due today, warnings (the accent's hue)
inline const QColor red{0xE5, 0x48, 0x4D};     // late, failed, money out (the error's hue)
inline const QColor purple{0x8E, 0x44, 0xAD};  // trade-ins, profit
inline const QColor blue{0x2F, 0x6B, 0xFF};    // upcoming, products without a company
inline const QColor ink{0x14, 0x21, 0x3D};     // dark tiles
inline const QColor teal{0x0D, 0x94, 0x88};
inline const QColor indigo{0x4F, 0x46, 0xE5};
inline const QColor blueGrey{0x60, 0x7D, 0x8B};
inline const QColor whatsApp{0x25, 0xD3, 0x66};   // the messenger's own green
inline const QColor errorTint{0xFD, 0xEC, 0xEC};  // behind a refusal
inline const QColor okTint{0xEA, 0xF7, 0xEE};     // behind a figure that is right
inline const QColor cashGreen{0x27, 0xAE, 0x60};  // the cash box's header, to cashGreenDeep
inline const QColor cashGreenDeep{0x1E, 0x84, 0x49};
inline const QColor mapLand{0xF2, 0xEF, 0xE9};  // a map before its tiles arrive
inline const QColor pageRule{140, 140, 140};    // a printed table's rules
inline const QColor pageFooter{117, 117, 117};  // a printed page's footer
}  // namespace colors

// The font family every text of the view uses (the two bundled files).
inline const QString kFontFamily = QStringLiteral("IBMPlexArabic");
// Where the emoji of the texts come from (the Debian package fonts-noto-color-emoji).
inline const QString kEmojiFamily = QStringLiteral("Noto Color Emoji");
// Registers the bundled fonts under kFontFamily; safe to call more than once.
bool registerFonts();
QFont appFont(int pixelSize = 14, int weight = QFont::Normal);

// The roles the widgets draw with, derived from the palette's primary colour as the seed.
struct ColorScheme {
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, tertiary, onTertiary;
    QColor surface, onSurface, onSurfaceVariant, surfaceContainer;
    QColor outline, outlineVariant, error, onError;
};

struct Theme {
    AppPalette palette;
    ColorScheme scheme;
    QPalette qpalette;
    QString styleSheet;
};

Theme buildTheme(const AppPalette& palette);
// Puts the theme in force for the whole application (palette, font, style sheet).
void applyTheme(const Theme& theme);

// A widget's own sheet for a filled button in its own colour. Its rules hold only while the button
// is enabled: a widget's sheet outranks the application's, so an unconditional colour would
// also paint over the disabled look.
QString filledButtonSheet(const QColor& background, const QColor& text = Qt::white);

// What screens read of the theme in force.
struct BrandContext {
    static const Theme& theme();
    static QColor primary();
    // From the top right corner to the bottom left corner of the rectangle, primary to tertiary.
    static QLinearGradient brandGradient(const QRectF& rect);
    static QLinearGradient gradientOf(const AppPalette& palette, const QRectF& rect);
};

// Says when applyTheme puts another theme in force. What paints reads the theme then anyway; this is
// for what keeps a colour of it (a label's pixmap, a widget's own style sheet).
class ThemeSignals final : public QObject {
    Q_OBJECT
  public:
    static ThemeSignals& instance();
  signals:
    void changed();
};

// Runs `apply` now and again after each new theme, while `owner` lives.
template <class Apply>
void followTheme(QObject* owner, Apply apply) {
    apply();
    QObject::connect(&ThemeSignals::instance(), &ThemeSignals::changed, owner, std::move(apply));
}

// The colour a kit widget is given: a fixed one, or the primary colour of whichever theme is in
// force. A widget in the brand colour takes it from the application's style sheet and reads it again
// each time it paints, so that it follows a new theme without being set again.
class Tint {
  public:
    Tint(const QColor& color) : color_(color) {}  // a fixed colour is a tint
    static Tint brand() {
        Tint t{QColor()};
        t.brand_ = true;
        return t;
    }
    bool isBrand() const { return brand_; }
    // The colour to paint with now.
    QColor color() const { return brand_ ? BrandContext::primary() : color_; }
    bool operator==(const Tint& o) const { return brand_ == o.brand_ && (brand_ || color_ == o.color_); }

  private:
    QColor color_;
    bool brand_ = false;
};

// Gives the widget a look of the application's style sheet by its `role` property ("chip",
// "choiceChip", "tab", "onBrand", "solid", "brandBox", "brandOutline", "brandPill", "brandIcon", "dayCell"),
// or a label's text a colour by its `tone` property ("brand", or the fixed "grey", "green",
// "orange", "red" and "error"). The sheet is made anew from each
// theme, so that these looks follow it. A widget already shown is polished again so that the new rules hold.
void setRole(QWidget* widget, const char* role);
void setTone(QWidget* widget, const char* tone);

}  // namespace zv
