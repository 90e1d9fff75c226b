/*
 * Draws icons from lists of vector steps on a 24 by 24 grid and hands them out as pixmaps or
 * QIcons. kDrawings maps an icon to its steps; draw runs them in order on one Canvas, where brush,
 * pen and path carry over from one step to the next, so the order within a list matters.
 * iconPixmap prepares the painter, scales the grid to the wanted size and caches the result, and
 * makeIcon bundles two resolutions of it. brandIcon goes through an engine that makes the icon
 * again when the theme's colour has changed.
 */
#include "ui/icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <cmath>
#include <map>
#include <vector>

#include "ui/theme.h"

namespace zv {
namespace {

// What an icon is drawn with: the painter, on the 24-unit grid, and the icon's one path. The ink is
// the pen's colour.
struct Canvas {
    // Borrowed from iconPixmap; the transformation and the starting pen and brush are already set
    // on it.
    QPainter& p;
    bool filled;
    // Collects the parts of the whole icon. No step empties it, so a second drawPath in one list
    // would paint the earlier parts again.
    QPainterPath path{};
    // Read from the pen at the moment of the call. Steps that need the ink must come before
    // whitePen, after which it is white, and before noPen, which leaves a default black pen.
    // Palette sets inkBrush before noPen for this reason.
    QColor ink() const { return p.pen().color(); }
};
using Values = std::vector<qreal>;
// Both is drawn in either form; draw skips Outlined steps when filled is set and Solid steps when
// it is not.
enum class Form { Both, Outlined, Solid };
// One step of an icon's drawing, with its numbers: a shape, a change of brush or pen, or a part of
// the path. A step of one form is left out of the other.
struct Step {
    // A plain function pointer, so the lambdas stored here cannot capture anything. Their numbers
    // travel in v instead, and the indices a lambda reads must match the order in which its
    // factory function lists them; nothing checks the length.
    void (*draw)(Canvas&, const Values&);
    Values v{};
    Form form = Form::Both;
};
using Steps = std::vector<Step>;

// Stores points as x, y pairs in one row: {1, 2}, {3, 4} becomes 1, 2, 3, 4. polygonOf turns them
// back into points.
Values flat(std::initializer_list<QPointF> points) {
    Values v;
    for (QPointF pt : points) v.insert(v.end(), {pt.x(), pt.y()});
    return v;
}
QPolygonF polygonOf(const Values& v) {
    QPolygonF polygon;
    // The test on i + 1 ignores an odd number left at the end instead of reading beyond the
    // vector, and it also holds for an empty one.
    for (std::size_t i = 0; i + 1 < v.size(); i += 2) polygon << QPointF(v[i], v[i + 1]);
    return polygon;
}
// Needs at least four values: x, y, width, height. Steps with further numbers, such as a corner
// radius or angles, keep them from index 4 on.
QRectF rectOf(const Values& v) {
    return QRectF(v[0], v[1], v[2], v[3]);
}

// The brush and the pen.
const Step noBrush{[](Canvas& c, const Values&) { c.p.setBrush(Qt::NoBrush); }};
// The ink in the solid form, transparent in the outlined one.
const Step inkIfSolid{
    [](Canvas& c, const Values&) { c.p.setBrush(c.filled ? c.ink() : QColor(Qt::transparent)); }};
// Fills the shapes that follow in both forms, for details such as the wheels of Cart that stay
// solid in the outlined icon too.
const Step inkBrush{[](Canvas& c, const Values&) { c.p.setBrush(c.ink()); }};
// Paints real white over the ink rather than cutting a hole, so the background does not show
// through such details.
const Step whiteBrush{[](Canvas& c, const Values&) { c.p.setBrush(Qt::white); }};
// A transparent fill leaves what lies beneath it untouched, so the shapes that follow show their
// stroke alone.
const Step clearBrush{[](Canvas& c, const Values&) { c.p.setBrush(QColor(Qt::transparent)); }};
// The pen as it is, in white.
const Step whitePen{[](Canvas& c, const Values&) {
    // Copies the pen to keep its width and its round caps and joins. Calling setPen with just a
    // colour would replace it with a pen of width 1.
    QPen pen = c.p.pen();
    pen.setColor(Qt::white);
    c.p.setPen(pen);
}};
// A plain white pen of the same width: square caps, bevelled joins.
const Step plainWhitePen{[](Canvas& c, const Values&) { c.p.setPen(QPen(Qt::white, c.p.pen().widthF())); }};
// The shapes that follow are filled without a stroke. The ink is gone from the pen as well, so a
// brush that needs it has to be set earlier.
const Step noPen{[](Canvas& c, const Values&) { c.p.setPen(Qt::NoPen); }};

// Shapes; angles in degrees.
Step line(qreal x1, qreal y1, qreal x2, qreal y2) {
    return {[](Canvas& c, const Values& v) { c.p.drawLine(QPointF(v[0], v[1]), QPointF(v[2], v[3])); },
            {x1, y1, x2, y2}};
}
// drawPolyline leaves the shape open and ignores the brush, unlike polygon below, which joins the
// last point to the first and fills the area.
Step polyline(std::initializer_list<QPointF> points) {
    return {[](Canvas& c, const Values& v) { c.p.drawPolyline(polygonOf(v)); }, flat(points)};
}
Step polygon(std::initializer_list<QPointF> points) {
    return {[](Canvas& c, const Values& v) { c.p.drawPolygon(polygonOf(v)); }, flat(points)};
}
// The area filled with the ink, nothing stroked.
Step fillPolygon(std::initializer_list<QPointF> points) {
    // fillPath uses neither the current brush nor the pen's stroke, so the step works after
    // noBrush and leaves that setting as it was. Cart fills its basket this way between stroked
    // parts.
    return {[](Canvas& c, const Values& v) {
                QPainterPath area;
                area.addPolygon(polygonOf(v));
                c.p.fillPath(area, c.ink());
            },
            flat(points)};
}
Step circle(qreal x, qreal y, qreal r) {
    return {[](Canvas& c, const Values& v) { c.p.drawEllipse(QPointF(v[0], v[1]), v[2], v[2]); }, {x, y, r}};
}
Step rect(qreal x, qreal y, qreal w, qreal h) {
    return {[](Canvas& c, const Values& v) { c.p.drawRect(rectOf(v)); }, {x, y, w, h}};
}
Step rounded(qreal x, qreal y, qreal w, qreal h, qreal r) {
    return {[](Canvas& c, const Values& v) { c.p.drawRoundedRect(rectOf(v), v[4], v[4]); }, {x, y, w, h, r}};
}
// drawArc counts in sixteenths of a degree, so a start of 45 is passed as 720. Angles begin at
// three o'clock and grow counter-clockwise: 0 with a span of 180 is the upper half, as in the
// shackle of Lock.
Step arc(qreal x, qreal y, qreal w, qreal h, qreal start, qreal span) {
    return {[](Canvas& c, const Values& v) { c.p.drawArc(rectOf(v), int(v[4] * 16), int(v[5] * 16)); },
            {x, y, w, h, start, span}};
}
// `count` spokes around (x, y) from one radius to another, the first pointing up.
Step spokes(qreal x, qreal y, int count, qreal from, qreal to) {
    return {[](Canvas& c, const Values& v) {
                for (int i = 0; i < int(v[2]); ++i) {
                    // Saved and restored for each spoke, so the rotations do not add up: with 8
                    // spokes, number 2 is turned by 2 * 360 / 8 = 90 degrees from the top, not
                    // from its neighbour.
                    c.p.save();
                    c.p.translate(v[0], v[1]);
                    c.p.rotate(i * 360.0 / v[2]);
                    // y grows downwards, so the negative values point up before the rotation.
                    c.p.drawLine(QPointF(0, -v[3]), QPointF(0, -v[4]));
                    c.p.restore();
                }
            },
            {x, y, qreal(count), from, to}};
}
// A star of `points` points around (x, y), the first pointing up.
Step star(qreal x, qreal y, int points, qreal outer, qreal inner) {
    return {[](Canvas& c, const Values& v) {
                // Outer and inner corners alternate, starting with an outer one. Five points make
                // 10 corners, 36 degrees apart.
                const int corners = 2 * int(v[2]);
                QPolygonF star;
                for (int i = 0; i < corners; ++i) {
                    const double r = i % 2 ? v[4] : v[3];
                    // The -90 puts the first corner at the top. For centre (12, 12.5) and outer
                    // radius 9, corner 0 has the angle -90 and lands on (12, 3.5).
                    const double a = (i * (360.0 / corners) - 90) * 3.14159265 / 180;
                    star << QPointF(v[0] + r * std::cos(a), v[1] + r * std::sin(a));
                }
                c.p.drawPolygon(star);
            },
            {x, y, qreal(points), outer, inner}};
}
// The steps up to `unturn` are drawn turned about (x, y).
Step turn(qreal x, qreal y, qreal degrees) {
    return {[](Canvas& c, const Values& v) {
                // Has to be matched by an unturn later in the same list, or the turn would apply
                // to the rest of the icon. The origin moves to (x, y) as well, so steps in between
                // give coordinates relative to that point, which is why Link uses negative ones.
                c.p.save();
                c.p.translate(v[0], v[1]);
                c.p.rotate(v[2]);
            },
            {x, y, degrees}};
}
// restore brings back the painter's whole state, so a brush or pen set since turn is undone too.
// The path is held in Canvas and is not affected.
const Step unturn{[](Canvas& c, const Values&) { c.p.restore(); }};

// The icon's path, drawn by `drawPath`.
Step moveTo(qreal x, qreal y) {
    return {[](Canvas& c, const Values& v) { c.path.moveTo(v[0], v[1]); }, {x, y}};
}
Step lineTo(qreal x, qreal y) {
    return {[](Canvas& c, const Values& v) { c.path.lineTo(v[0], v[1]); }, {x, y}};
}
Step cubicTo(qreal x1, qreal y1, qreal x2, qreal y2, qreal x, qreal y) {
    return {[](Canvas& c, const Values& v) { c.path.cubicTo(v[0], v[1], v[2], v[3], v[4], v[5]); },
            {x1, y1, x2, y2, x, y}};
}
Step quadTo(qreal x1, qreal y1, qreal x, qreal y) {
    return {[](Canvas& c, const Values& v) { c.path.quadTo(v[0], v[1], v[2], v[3]); }, {x1, y1, x, y}};
}
// Takes plain degrees, unlike arc. A line first joins the current point to the start of the arc,
// and a negative sweep runs clockwise: in Location, 180 with -180 goes from (5, 9.5) over the top
// to (19, 9.5).
Step arcTo(qreal x, qreal y, qreal w, qreal h, qreal start, qreal sweep) {
    return {[](Canvas& c, const Values& v) { c.path.arcTo(rectOf(v), v[4], v[5]); },
            {x, y, w, h, start, sweep}};
}
Step roundedPath(qreal x, qreal y, qreal w, qreal h, qreal r) {
    return {[](Canvas& c, const Values& v) { c.path.addRoundedRect(rectOf(v), v[4], v[4]); },
            {x, y, w, h, r}};
}
// Adds the line back to the start of the current part, so the stroke has no gap there. Filling
// would treat an open part as closed, but would not stroke that side.
const Step closePath{[](Canvas& c, const Values&) { c.path.closeSubpath(); }};
// Fills with the brush and strokes with the pen that are set at this point of the list, so
// inkIfSolid has to come earlier.
const Step drawPath{[](Canvas& c, const Values&) { c.p.drawPath(c.path); }};

// Works on a copy, so a shared step such as whiteBrush can be limited to one form in one icon and
// still run in both forms elsewhere.
Step solid(Step s) {
    s.form = Form::Solid;
    return s;
}
Step outlined(Step s) {
    s.form = Form::Outlined;
    return s;
}
// The steps of b run after those of a and start with the brush, pen and path that a leaves behind.
Steps join(Steps a, const Steps& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Pieces that several icons share.
const Steps loginFrame = {noBrush, polyline({{13, 4}, {19.5, 4}, {19.5, 20}, {13, 20}}),
                          line(3.5, 12, 14.5, 12)};
// Objects in one source file are initialised from top to bottom, and these lists copy the steps
// they name. A step or shared piece must therefore be defined above the lists that use it,
// kDrawings included.
const Steps note = {inkIfSolid, rounded(2.5, 6, 19, 12, 2), noBrush};
// The shaft runs from y 3.5 to 15. Download adds its arrow head at the lower end and Upload at the
// upper one.
const Steps tray = {noBrush, polyline({{4, 14}, {4, 20}, {20, 20}, {20, 14}}), line(12, 3.5, 12, 15)};
// Two curves from corner to corner form the lid lines. Their control points lie at y 2.5 and 21.5,
// but a quadratic curve gets just halfway there: the upper one peaks at y 7.25, above the pupil's
// edge at 9.
const Steps eye = {noBrush,  moveTo(2.5, 12),  quadTo(12, 2.5, 21.5, 12), quadTo(12, 21.5, 2.5, 12),
                   drawPath, circle(12, 12, 3)};
// Three clockwise arcs form the left, top and right bumps, joined by the short lines arcTo adds.
// The last one ends at (18.5, 19), and closePath draws the flat base back to (7, 19).
const Steps cloud = {moveTo(7, 19),
                     arcTo(2, 10, 9, 9, 270, -180),
                     arcTo(6, 4.5, 11, 11, 160, -150),
                     arcTo(14, 9.5, 9, 9.5, 90, -180),
                     closePath,
                     inkIfSolid,
                     drawPath};
// The handle starts at (15, 15), just outside the ring, whose edge on that diagonal is at about
// 10.5 + 6 * 0.707 = 14.74.
const Steps magnifier = {noBrush, circle(10.5, 10.5, 6), line(15, 15, 20.5, 20.5)};

// The drawing of every icon.
const std::map<Icon, Steps> kDrawings = {
    {Icon::Home,
     {moveTo(3, 11), lineTo(12, 3.5), lineTo(21, 11), moveTo(5.5, 9.5), lineTo(5.5, 20), lineTo(18.5, 20),
      lineTo(18.5, 9.5), inkIfSolid, drawPath, solid(whiteBrush), solid(rounded(10, 14, 4, 6, 1)),
      outlined(line(10, 20, 10, 14)), outlined(line(10, 14, 14, 14)), outlined(line(14, 14, 14, 20))}},
    {Icon::Cart,
     {noBrush, polyline({{2, 3.5}, {5, 3.5}, {7.5, 15}, {18, 15}, {20.5, 7}, {6, 7}}),
      solid(fillPolygon({{6, 7}, {20.5, 7}, {18, 15}, {7.5, 15}})), inkBrush, circle(9, 19.5, 1.4),
      circle(17, 19.5, 1.4)}},
    {Icon::Box,
     {inkIfSolid, polygon({{12, 3}, {20.5, 7.5}, {20.5, 16.5}, {12, 21}, {3.5, 16.5}, {3.5, 7.5}}),
      solid(whitePen), polyline({{3.5, 7.5}, {12, 12}, {20.5, 7.5}}), line(12, 12, 12, 21)}},
    {Icon::People,
     {inkIfSolid, circle(9, 8, 3.3), moveTo(2.5, 20), cubicTo(2.5, 14.5, 15.5, 14.5, 15.5, 20), closePath,
      drawPath, noBrush, arc(14, 4.5, 6, 7, -90, 180), arc(16.5, 14.5, 5, 11, 0, 90)}},
    {Icon::Grid,
     {inkIfSolid, rounded(3.5, 3.5, 7, 7, 1.8), rounded(13.5, 3.5, 7, 7, 1.8), rounded(3.5, 13.5, 7, 7, 1.8),
      rounded(13.5, 13.5, 7, 7, 1.8)}},
    {Icon::Lock,
     {noBrush, arc(7.5, 3, 9, 10, 0, 180), line(7.5, 8, 7.5, 10.5), line(16.5, 8, 16.5, 10.5),
      rounded(5, 10.5, 14, 10, 2.5), inkBrush, circle(12, 15.5, 1.3)}},
    {Icon::Person,
     {inkIfSolid, circle(12, 8, 4), moveTo(4, 21), cubicTo(4, 13.5, 20, 13.5, 20, 21), closePath, drawPath}},
    {Icon::Shop,
     {inkIfSolid, polygon({{4, 4}, {20, 4}, {21.5, 9.5}, {2.5, 9.5}}), noBrush,
      polyline({{4.5, 9.5}, {4.5, 20.5}, {19.5, 20.5}, {19.5, 9.5}}), rect(9.5, 14, 5, 6.5)}},
    {Icon::Phone, {inkIfSolid, rounded(7, 2.5, 10, 19, 2.2), line(10.5, 18.5, 13.5, 18.5)}},
    {Icon::Palette,
     {inkIfSolid, moveTo(12, 3), cubicTo(3, 3, 1.5, 12, 4.5, 16.5), cubicTo(7, 20.5, 12, 21, 12, 21),
      cubicTo(14.5, 21, 13, 18, 14.5, 16.8), cubicTo(16, 15.5, 21, 17.5, 21, 12),
      cubicTo(21, 7, 17, 3, 12, 3), drawPath, solid(whiteBrush), outlined(inkBrush), noPen,
      circle(7.5, 11, 1.3), circle(10, 7.2, 1.3), circle(14.5, 7.2, 1.3), circle(17, 10.8, 1.3)}},
    {Icon::Check, {noBrush, polyline({{5, 12.5}, {10, 17.5}, {19.5, 7}})}},
    {Icon::Login, join(loginFrame, {polyline({{10.5, 8}, {14.5, 12}, {10.5, 16}})})},
    {Icon::Logout, join(loginFrame, {polyline({{7.5, 8}, {3.5, 12}, {7.5, 16}})})},
    {Icon::Search, magnifier},
    {Icon::Add, {line(12, 5, 12, 19), line(5, 12, 19, 12)}},
    {Icon::Close, {line(6, 6, 18, 18), line(18, 6, 6, 18)}},
    // Points to the right: "back" in a right-to-left layout.
    {Icon::Back, {noBrush, line(4.5, 12, 19.5, 12), polyline({{13, 5.5}, {19.5, 12}, {13, 18.5}})}},
    {Icon::Money, join(note, {circle(12, 12, 2.6)})},
    {Icon::Receipt,
     {inkIfSolid,
      polygon(
          {{5, 3}, {19, 3}, {19, 21}, {16.5, 19.5}, {14, 21}, {12, 19.5}, {10, 21}, {7.5, 19.5}, {5, 21}}),
      line(8.5, 8, 15.5, 8), line(8.5, 12, 15.5, 12)}},
    {Icon::Chart, {inkIfSolid, rect(4, 12, 3.5, 8), rect(10.25, 7, 3.5, 13), rect(16.5, 3.5, 3.5, 16.5)}},
    {Icon::Settings,
     {inkIfSolid, circle(12, 12, 7), spokes(12, 12, 8, 7, 9.5), solid(whiteBrush), outlined(clearBrush),
      circle(12, 12, 2.8)}},
    {Icon::Star, {inkIfSolid, star(12, 12.5, 5, 9, 4)}},
    {Icon::Info, {noBrush, circle(12, 12, 9), line(12, 11, 12, 17), inkBrush, circle(12, 7.5, 0.8)}},
    {Icon::Warning,
     {noBrush, polygon({{12, 3}, {21.5, 20}, {2.5, 20}}), line(12, 9, 12, 14), inkBrush,
      circle(12, 17, 0.8)}},
    {Icon::Empty,
     {noBrush, polygon({{3, 12}, {6.5, 5}, {17.5, 5}, {21, 12}, {21, 19}, {3, 19}}),
      polyline({{3, 12}, {8.5, 12}, {9.5, 14.5}, {14.5, 14.5}, {15.5, 12}, {21, 12}})}},
    {Icon::Print,
     {inkIfSolid, rect(7, 3.5, 10, 5), rounded(3, 8.5, 18, 9, 2), whiteBrush, rect(7, 14, 10, 6.5)}},
    {Icon::Share,
     {inkBrush, circle(18, 5.5, 2.2), circle(6, 12, 2.2), circle(18, 18.5, 2.2), line(6, 12, 18, 5.5),
      line(6, 12, 18, 18.5)}},
    {Icon::Edit, {inkIfSolid, polygon({{4, 20}, {5, 15.5}, {15.5, 5}, {19, 8.5}, {8.5, 19}})}},
    {Icon::Delete,
     {inkIfSolid, polygon({{6, 7}, {18, 7}, {17, 20.5}, {7, 20.5}}), line(4, 7, 20, 7),
      line(9.5, 4, 14.5, 4)}},
    {Icon::Calendar,
     {inkIfSolid, rounded(3.5, 5, 17, 15.5, 2), line(3.5, 10, 20.5, 10), line(8, 3, 8, 6.5),
      line(16, 3, 16, 6.5)}},
    {Icon::Wallet, join(note, {rounded(15, 10, 6.5, 4, 1)})},
    {Icon::Tools, {noBrush, line(4, 20, 13.5, 10.5), circle(16.5, 7.5, 4)}},
    {Icon::Truck,
     {inkIfSolid, rect(2, 6, 12, 10), polygon({{14, 9}, {19, 9}, {22, 12.5}, {22, 16}, {14, 16}}), whiteBrush,
      circle(6.5, 17.5, 2), circle(17.5, 17.5, 2)}},
    {Icon::Bell,
     {inkIfSolid, moveTo(5, 17.5), lineTo(19, 17.5), lineTo(17.5, 15), lineTo(17.5, 10),
      cubicTo(17.5, 3, 6.5, 3, 6.5, 10), lineTo(6.5, 15), closePath, drawPath, line(10.5, 20.5, 13.5, 20.5)}},
    {Icon::Tag,
     {inkIfSolid, polygon({{3.5, 3.5}, {11.5, 3.5}, {20.5, 12.5}, {12.5, 20.5}, {3.5, 11.5}}),
      solid(whiteBrush), outlined(inkBrush), circle(8, 8, 1.3)}},
    {Icon::Sweep,
     {noBrush, line(19.5, 3, 12.5, 11), inkIfSolid,
      polygon({{9.5, 9.5}, {14.5, 13.5}, {12, 20.5}, {3.5, 14}}), line(8, 17.5, 10.5, 13.5)}},
    {Icon::Scanner,
     {noBrush, polyline({{3, 8}, {3, 3}, {8, 3}}), polyline({{16, 3}, {21, 3}, {21, 8}}),
      polyline({{21, 16}, {21, 21}, {16, 21}}), polyline({{8, 21}, {3, 21}, {3, 16}}), line(7, 7.5, 7, 16.5),
      line(9.5, 7.5, 9.5, 16.5), line(13, 7.5, 13, 16.5), line(16.5, 7.5, 16.5, 16.5)}},
    {Icon::SearchOff, join(magnifier, {line(8, 8, 13, 13), line(13, 8, 8, 13)})},
    {Icon::Chevron, {noBrush, polyline({{14.5, 6}, {8.5, 12}, {14.5, 18}})}},
    {Icon::ArrowUpRight, {noBrush, line(6, 18, 18, 6), polyline({{9, 6}, {18, 6}, {18, 15}})}},
    {Icon::ArrowDownLeft, {noBrush, line(18, 6, 6, 18), polyline({{6, 9}, {6, 18}, {15, 18}})}},
    {Icon::Percent, {noBrush, line(5, 19, 19, 5), circle(7, 7, 2.5), circle(17, 17, 2.5)}},
    {Icon::Tree,
     {inkIfSolid, rounded(9, 2.5, 6, 5, 1.2), rounded(3, 16.5, 6, 5, 1.2), rounded(15, 16.5, 6, 5, 1.2),
      noBrush, polyline({{12, 7.5}, {12, 12}, {6, 12}, {6, 16.5}}),
      polyline({{12, 12}, {18, 12}, {18, 16.5}})}},
    {Icon::Folder, {inkIfSolid, polygon({{3, 6}, {9.5, 6}, {11.5, 8}, {21, 8}, {21, 19}, {3, 19}})}},
    {Icon::Location,
     {inkIfSolid, moveTo(12, 21.5), cubicTo(5, 14, 5, 10, 5, 9.5), arcTo(5, 2.5, 14, 14, 180, -180),
      cubicTo(19, 10, 19, 14, 12, 21.5), drawPath, solid(whiteBrush), outlined(inkBrush),
      circle(12, 9.5, 2.2)}},
    {Icon::Chat,
     {inkIfSolid, roundedPath(3, 4, 18, 13, 3.5), drawPath, polyline({{8, 17}, {7, 21}, {12, 17}})}},
    {Icon::Map,
     {inkIfSolid, polygon({{3, 6}, {9, 3.5}, {15, 6}, {21, 3.5}, {21, 18}, {15, 20.5}, {9, 18}, {3, 20.5}}),
      solid(plainWhitePen), line(9, 3.5, 9, 18), line(15, 6, 15, 20.5)}},
    {Icon::Locate,
     {noBrush, circle(12, 12, 7), line(12, 2, 12, 5), line(12, 19, 12, 22), line(2, 12, 5, 12),
      line(19, 12, 22, 12), inkBrush, circle(12, 12, 2.5)}},
    {Icon::Shield,
     {inkIfSolid, moveTo(12, 2.5), lineTo(19.5, 5.5), cubicTo(19.5, 13, 17, 18, 12, 21.5),
      cubicTo(7, 18, 4.5, 13, 4.5, 5.5), closePath, drawPath,
      outlined(polyline({{8.5, 12}, {11, 14.5}, {15.5, 9.5}}))}},
    {Icon::Download, join(tray, {polyline({{7.5, 10.5}, {12, 15}, {16.5, 10.5}})})},
    {Icon::Upload, join(tray, {polyline({{7.5, 8}, {12, 3.5}, {16.5, 8}})})},
    {Icon::Bluetooth,
     {noBrush, polyline({{6.5, 7.5}, {17, 16.5}, {12, 21}, {12, 3}, {17, 7.5}, {6.5, 16.5}})}},
    {Icon::Router,
     {inkIfSolid, rounded(3, 13, 18, 7, 2), noBrush, line(16, 13, 18, 5), inkBrush, circle(7, 16.5, 1),
      circle(10.5, 16.5, 1)}},
    {Icon::Swap,
     {noBrush, line(4, 8, 19, 8), polyline({{15, 4}, {19, 8}, {15, 12}}), line(20, 16, 5, 16),
      polyline({{9, 12}, {5, 16}, {9, 20}})}},
    {Icon::Live,
     {inkBrush, circle(12, 12, 2.5), noBrush, arc(6.5, 6.5, 11, 11, 45, 90), arc(6.5, 6.5, 11, 11, 225, 90),
      arc(2.5, 2.5, 19, 19, 45, 90), arc(2.5, 2.5, 19, 19, 225, 90)}},
    {Icon::Refresh, {noBrush, arc(5, 5, 14, 14, 60, 300), polyline({{15, 3.5}, {16.5, 6.9}, {13, 8.5}})}},
    {Icon::Clock, {noBrush, circle(12, 12, 8.5), polyline({{12, 7}, {12, 12}, {15.5, 14}})}},
    {Icon::Link,
     {noBrush, turn(12, 12, -45), rounded(-9, -3.5, 10, 7, 3.5), rounded(-1, -3.5, 10, 7, 3.5), unturn}},
    {Icon::LinkOff,
     {noBrush, turn(12, 12, -45), rounded(-10, -3.5, 8.5, 7, 3.5), rounded(1.5, -3.5, 8.5, 7, 3.5), unturn,
      line(4, 4, 6.5, 6.5), line(17.5, 17.5, 20, 20)}},
    {Icon::Key,
     {inkIfSolid, circle(8, 12, 4), polyline({{12, 12}, {21, 12}, {21, 15.5}}), line(17.5, 12, 17.5, 15)}},
    {Icon::Eye, eye},
    {Icon::EyeOff, join(eye, {line(4, 20, 20, 4)})},
    {Icon::Cloud, cloud},
    {Icon::CloudCheck, join(cloud, {solid(whitePen), polyline({{9, 13.5}, {11.5, 16}, {15.5, 11.5}})})},
    {Icon::CloudUpload,
     join(cloud, {solid(whitePen), line(12, 17, 12, 11), polyline({{9.5, 13.5}, {12, 11}, {14.5, 13.5}})})},
    {Icon::Signal,
     {inkBrush, rounded(4, 15, 3, 5, 1), rounded(10.5, 10, 3, 10, 1), rounded(17, 4, 3, 16, 1)}},
    {Icon::OpenInNew,
     {noBrush, polyline({{11, 4}, {4, 4}, {4, 20}, {20, 20}, {20, 13}}), line(11, 13, 20, 4),
      polyline({{14, 4}, {20, 4}, {20, 10}})}},
    {Icon::Send, {noBrush, polygon({{3, 11}, {21, 3}, {13.5, 21}, {11, 13}}), line(11, 13, 21, 3)}},
};

void draw(QPainter& p, Icon icon, bool filled) {
    const auto it = kDrawings.find(icon);
    // An icon without an entry draws nothing, so iconPixmap returns, and caches, a fully
    // transparent pixmap for it.
    if (it == kDrawings.end()) return;
    // A new Canvas for each drawing starts with an empty path.
    Canvas canvas{p, filled};
    const Form skipped = filled ? Form::Outlined : Form::Solid;
    for (const Step& s : it->second)
        if (s.form != skipped) s.draw(canvas, s.v);
}

}  // namespace

// The cache key has to hold every argument that changes the picture; one left out would hand one
// caller the pixmap of another. The colour goes in as rgba, so two colours that differ in alpha
// alone get separate entries.
QPixmap iconPixmap(Icon icon, const QColor& color, int size, bool filled, qreal dpr) {
    // Screens ask for the same few icons again each time they are built: drawn once, then shared.
    const QString key = QStringLiteral("zv-icon/%1/%2/%3/%4/%5")
                            .arg(int(icon))
                            .arg(color.rgba(), 0, 16)
                            .arg(size)
                            .arg(int(filled))
                            .arg(dpr);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) return cached;
    // Size 24 at dpr 2 gives 48 by 48 real pixels. With the ratio set before the painter starts,
    // drawing still uses the logical 24 by 24.
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    // A new QPixmap has undefined content, so it is cleared before anything is drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 24-unit grid to the logical size. Strokes scale along: the width 1.8 becomes 3.6 at
    // size 48.
    p.scale(size / 24.0, size / 24.0);
    QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    draw(p, icon, filled);
    // Painting is finished before pm is copied into the cache and returned.
    p.end();
    // The result is ignored: if the cache does not take the pixmap, the caller still gets it and
    // the next call draws it again.
    QPixmapCache::insert(key, pm);
    return pm;
}

// Holds the same logical size at two pixel ratios, so that QIcon can pick the sharper pixmap on a
// high-density display.
QIcon makeIcon(Icon icon, const QColor& color, int size, bool filled) {
    QIcon result;
    result.addPixmap(iconPixmap(icon, color, size, filled, 1.0));
    result.addPixmap(iconPixmap(icon, color, size, filled, 2.0));
    return result;
}

namespace {

// Draws through the icon makeIcon gives for the primary colour of the moment.
class BrandIconEngine final : public QIconEngine {
  public:
    BrandIconEngine(Icon icon, int size, bool filled, BrandShade shade)
        : icon_(icon), size_(size), filled_(filled), shade_(shade) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        current().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return current().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return current().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        // QIcon::pixmap takes a logical size and the ratio separately, hence the division: 48 by
        // 48 at scale 2 asks for 24 by 24 at ratio 2.
        return current().pixmap(size / scale, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return current().availableSizes(mode, state);
    }
    // drawn_ is empty until first use, but current fills it on demand, so the icon must not count
    // as null before that.
    bool isNull() override { return false; }
    // The copy takes the settings but not the drawn icon; it makes its own on first use.
    QIconEngine* clone() const override { return new BrandIconEngine(icon_, size_, filled_, shade_); }

  private:
    // Reads the theme on each call, so a new brand colour shows at the next paint without anyone
    // replacing the icon. The returned reference points to drawn_, which a later call may
    // overwrite.
    const QIcon& current() {
        const ColorScheme& scheme = BrandContext::theme().scheme;
        const QColor color = shade_ == BrandShade::onContainer ? scheme.onPrimaryContainer : scheme.primary;
        // Makes the icon on the first call and again when the colour differs from the one last
        // used; otherwise the stored one is returned.
        if (drawn_.isNull() || color != color_) {
            color_ = color;
            drawn_ = makeIcon(icon_, color, size_, filled_);
        }
        return drawn_;
    }

    Icon icon_;
    int size_;
    bool filled_;
    BrandShade shade_;
    // The colour drawn_ was made with; the two are set together in current.
    QColor color_;
    QIcon drawn_;
};

}  // namespace

// The QIcon takes ownership of the engine. A colour change does not trigger a repaint from here: a
// widget shows the new colour when it next paints.
QIcon brandIcon(Icon icon, int size, bool filled, BrandShade shade) {
    return QIcon(new BrandIconEngine(icon, size, filled, shade));
}

}  // namespace zv
