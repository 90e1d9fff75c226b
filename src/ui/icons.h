#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace zv {

// The small line icons of the view, drawn on a 24-unit grid so they stay sharp at any size.
enum class Icon {
    Home,
    Cart,
    Box,
    People,
    Grid,
    Lock,
    Person,
    Shop,
    Phone,
    Palette,
    Check,
    Login,
    Logout,
    Search,
    Add,
    Close,
    Back,
    Money,
    Receipt,
    Chart,
    Settings,
    Star,
    Info,
    Warning,
    Empty,
    Print,
    Share,
    Edit,
    Delete,
    Calendar,
    Wallet,
    Tools,
    Truck,
    Bell,
    Tag,        // a price tag
    Sweep,      // a broom: empty a list
    Scanner,    // a code in a scanning frame
    SearchOff,  // the magnifier crossed out: nothing found
    Chevron,    // points to the end edge (left in right to left)
    ArrowUpRight,
    ArrowDownLeft,
    Percent,
    Tree,  // three joined boxes: the catalogue
    Folder,
    Location,
    Chat,
    Map,       // a folded map
    Locate,    // a dot in a ringed crosshair: find on the map
    Shield,    // a manager
    Download,  // an arrow into a tray: save to a file
    Upload,    // an arrow out of a tray: read from a file
    Bluetooth,
    Router,   // a network box with its antenna
    Swap,     // two opposed arrows
    Live,     // a dot with waves: something moving now
    Refresh,  // a circling arrow: fetch again
    Clock,    // a dial with two hands: a period of time
    Link,     // two chain links
    LinkOff,  // the chain broken
    Key,
    Eye,          // shown
    EyeOff,       // hidden: the eye crossed out
    Cloud,        // outlined
    CloudCheck,   // a cloud with a tick: online
    CloudUpload,  // a cloud with an arrow up
    Signal,       // rising bars: a connection
    OpenInNew,    // a box with an arrow out of its corner: opens outside the application
    Send,         // a paper plane: send off
};

// `filled` draws the solid form where the icon has one (the selected tab's icons).
QPixmap iconPixmap(Icon icon, const QColor& color, int size, bool filled = false, qreal dpr = 2.0);
QIcon makeIcon(Icon icon, const QColor& color, int size = 24, bool filled = false);
// Which colour of the theme in force a brand icon takes: the primary, or the text colour of the
// tonal buttons (on the primary's container).
enum class BrandShade { primary, onContainer };
// The icon in a colour of the theme in force whenever it is drawn, so that it follows a change of
// the shop's colour without being set again.
QIcon brandIcon(Icon icon, int size = 24, bool filled = false, BrandShade shade = BrandShade::primary);

}  // namespace zv
