#include "ui/icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <cmath>

#include "ui/theme.h"

namespace zv {
namespace {

void draw(QPainter& p, Icon icon, bool filled) {
    QPainterPath path;
    auto strokeOnly = [&] { p.setBrush(Qt::NoBrush); };
    auto fillIf = [&] { p.setBrush(filled ? p.pen().color() : QColor(Qt::transparent)); };
    switch (icon) {
        case Icon::Home:
            path.moveTo(3, 11);
            path.lineTo(12, 3.5);
            path.lineTo(21, 11);
            path.moveTo(5.5, 9.5);
            path.lineTo(5.5, 20);
            path.lineTo(18.5, 20);
            path.lineTo(18.5, 9.5);
            fillIf();
            p.drawPath(path);
            if (filled) {
                p.setBrush(Qt::white);
                p.drawRoundedRect(QRectF(10, 14, 4, 6), 1, 1);
            } else {
                p.drawLine(QPointF(10, 20), QPointF(10, 14));
                p.drawLine(QPointF(10, 14), QPointF(14, 14));
                p.drawLine(QPointF(14, 14), QPointF(14, 20));
            }
            return;
        case Icon::Cart:
            strokeOnly();
            p.drawPolyline(QPolygonF({{2, 3.5}, {5, 3.5}, {7.5, 15}, {18, 15}, {20.5, 7}, {6, 7}}));
            if (filled) {
                QPainterPath body;
                body.addPolygon(QPolygonF({{6, 7}, {20.5, 7}, {18, 15}, {7.5, 15}}));
                p.fillPath(body, p.pen().color());
            }
            p.setBrush(p.pen().color());
            p.drawEllipse(QPointF(9, 19.5), 1.4, 1.4);
            p.drawEllipse(QPointF(17, 19.5), 1.4, 1.4);
            return;
        case Icon::Box:
            fillIf();
            p.drawPolygon(QPolygonF({{12, 3}, {20.5, 7.5}, {20.5, 16.5}, {12, 21}, {3.5, 16.5}, {3.5, 7.5}}));
            {
                QPen pen = p.pen();
                if (filled) pen.setColor(Qt::white);
                p.setPen(pen);
                p.drawPolyline(QPolygonF({{3.5, 7.5}, {12, 12}, {20.5, 7.5}}));
                p.drawLine(QPointF(12, 12), QPointF(12, 21));
            }
            return;
        case Icon::People:
            fillIf();
            p.drawEllipse(QPointF(9, 8), 3.3, 3.3);
            path.moveTo(2.5, 20);
            path.cubicTo(2.5, 14.5, 15.5, 14.5, 15.5, 20);
            path.closeSubpath();
            p.drawPath(path);
            strokeOnly();
            p.drawArc(QRectF(14, 4.5, 6, 7), -90 * 16, 180 * 16);
            p.drawArc(QRectF(16.5, 14.5, 5, 11), 0, 90 * 16);
            return;
        case Icon::Grid:
            fillIf();
            for (QPointF o : {QPointF(3.5, 3.5), QPointF(13.5, 3.5), QPointF(3.5, 13.5), QPointF(13.5, 13.5)})
                p.drawRoundedRect(QRectF(o, QSizeF(7, 7)), 1.8, 1.8);
            return;
        case Icon::Lock:
            strokeOnly();
            p.drawArc(QRectF(7.5, 3, 9, 10), 0, 180 * 16);
            p.drawLine(QPointF(7.5, 8), QPointF(7.5, 10.5));
            p.drawLine(QPointF(16.5, 8), QPointF(16.5, 10.5));
            p.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2.5, 2.5);
            p.setBrush(p.pen().color());
            p.drawEllipse(QPointF(12, 15.5), 1.3, 1.3);
            return;
        case Icon::Person:
            fillIf();
            p.drawEllipse(QPointF(12, 8), 4, 4);
            path.moveTo(4, 21);
            path.cubicTo(4, 13.5, 20, 13.5, 20, 21);
            path.closeSubpath();
            p.drawPath(path);
            return;
        case Icon::Shop:
            fillIf();
            p.drawPolygon(QPolygonF({{4, 4}, {20, 4}, {21.5, 9.5}, {2.5, 9.5}}));
            strokeOnly();
            p.drawPolyline(QPolygonF({{4.5, 9.5}, {4.5, 20.5}, {19.5, 20.5}, {19.5, 9.5}}));
            p.drawRect(QRectF(9.5, 14, 5, 6.5));
            return;
        case Icon::Phone:
            fillIf();
            p.drawRoundedRect(QRectF(7, 2.5, 10, 19), 2.2, 2.2);
            p.drawLine(QPointF(10.5, 18.5), QPointF(13.5, 18.5));
            return;
        case Icon::Palette:
            fillIf();
            path.moveTo(12, 3);
            path.cubicTo(3, 3, 1.5, 12, 4.5, 16.5);
            path.cubicTo(7, 20.5, 12, 21, 12, 21);
            path.cubicTo(14.5, 21, 13, 18, 14.5, 16.8);
            path.cubicTo(16, 15.5, 21, 17.5, 21, 12);
            path.cubicTo(21, 7, 17, 3, 12, 3);
            p.drawPath(path);
            p.setBrush(filled ? QColor(Qt::white) : p.pen().color());
            p.setPen(Qt::NoPen);
            for (QPointF c : {QPointF(7.5, 11), QPointF(10, 7.2), QPointF(14.5, 7.2), QPointF(17, 10.8)})
                p.drawEllipse(c, 1.3, 1.3);
            return;
        case Icon::Check:
            strokeOnly();
            p.drawPolyline(QPolygonF({{5, 12.5}, {10, 17.5}, {19.5, 7}}));
            return;
        case Icon::Login:
        case Icon::Logout:
            strokeOnly();
            p.drawPolyline(QPolygonF({{13, 4}, {19.5, 4}, {19.5, 20}, {13, 20}}));
            p.drawLine(QPointF(3.5, 12), QPointF(14.5, 12));
            if (icon == Icon::Login)
                p.drawPolyline(QPolygonF({{10.5, 8}, {14.5, 12}, {10.5, 16}}));
            else
                p.drawPolyline(QPolygonF({{7.5, 8}, {3.5, 12}, {7.5, 16}}));
            return;
        case Icon::Search:
            strokeOnly();
            p.drawEllipse(QPointF(10.5, 10.5), 6, 6);
            p.drawLine(QPointF(15, 15), QPointF(20.5, 20.5));
            return;
        case Icon::Add:
            p.drawLine(QPointF(12, 5), QPointF(12, 19));
            p.drawLine(QPointF(5, 12), QPointF(19, 12));
            return;
        case Icon::Close:
            p.drawLine(QPointF(6, 6), QPointF(18, 18));
            p.drawLine(QPointF(18, 6), QPointF(6, 18));
            return;
        case Icon::Back:  // points to the right: "back" in a right-to-left layout
            strokeOnly();
            p.drawLine(QPointF(4.5, 12), QPointF(19.5, 12));
            p.drawPolyline(QPolygonF({{13, 5.5}, {19.5, 12}, {13, 18.5}}));
            return;
        case Icon::Money:
        case Icon::Wallet:
            fillIf();
            p.drawRoundedRect(QRectF(2.5, 6, 19, 12), 2, 2);
            strokeOnly();
            if (icon == Icon::Money)
                p.drawEllipse(QPointF(12, 12), 2.6, 2.6);
            else
                p.drawRoundedRect(QRectF(15, 10, 6.5, 4), 1, 1);
            return;
        case Icon::Receipt:
            fillIf();
            p.drawPolygon(QPolygonF({{5, 3},
                                     {19, 3},
                                     {19, 21},
                                     {16.5, 19.5},
                                     {14, 21},
                                     {12, 19.5},
                                     {10, 21},
                                     {7.5, 19.5},
                                     {5, 21}}));
            p.drawLine(QPointF(8.5, 8), QPointF(15.5, 8));
            p.drawLine(QPointF(8.5, 12), QPointF(15.5, 12));
            return;
        case Icon::Chart:
            p.setBrush(filled ? p.pen().color() : QColor(Qt::transparent));
            p.drawRect(QRectF(4, 12, 3.5, 8));
            p.drawRect(QRectF(10.25, 7, 3.5, 13));
            p.drawRect(QRectF(16.5, 3.5, 3.5, 16.5));
            return;
        case Icon::Settings:
            fillIf();
            p.drawEllipse(QPointF(12, 12), 7, 7);
            for (int i = 0; i < 8; ++i) {
                p.save();
                p.translate(12, 12);
                p.rotate(i * 45);
                p.drawLine(QPointF(0, -7), QPointF(0, -9.5));
                p.restore();
            }
            p.setBrush(filled ? QColor(Qt::white) : QColor(Qt::transparent));
            p.drawEllipse(QPointF(12, 12), 2.8, 2.8);
            return;
        case Icon::Star:
            fillIf();
            {
                QPolygonF star;
                for (int i = 0; i < 10; ++i) {
                    const double r = i % 2 ? 4 : 9;
                    const double a = (i * 36 - 90) * 3.14159265 / 180;
                    star << QPointF(12 + r * std::cos(a), 12.5 + r * std::sin(a));
                }
                p.drawPolygon(star);
            }
            return;
        case Icon::Info:
        case Icon::Warning:
            strokeOnly();
            if (icon == Icon::Info)
                p.drawEllipse(QPointF(12, 12), 9, 9);
            else
                p.drawPolygon(QPolygonF({{12, 3}, {21.5, 20}, {2.5, 20}}));
            p.drawLine(QPointF(12, icon == Icon::Info ? 11 : 9), QPointF(12, icon == Icon::Info ? 17 : 14));
            p.setBrush(p.pen().color());
            p.drawEllipse(QPointF(12, icon == Icon::Info ? 7.5 : 17), 0.8, 0.8);
            return;
        case Icon::Empty:
            strokeOnly();
            p.drawPolygon(QPolygonF({{3, 12}, {6.5, 5}, {17.5, 5}, {21, 12}, {21, 19}, {3, 19}}));
            p.drawPolyline(QPolygonF({{3, 12}, {8.5, 12}, {9.5, 14.5}, {14.5, 14.5}, {15.5, 12}, {21, 12}}));
            return;
        case Icon::Print:
            fillIf();
            p.drawRect(QRectF(7, 3.5, 10, 5));
            p.drawRoundedRect(QRectF(3, 8.5, 18, 9), 2, 2);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(7, 14, 10, 6.5));
            return;
        case Icon::Share:
            p.setBrush(p.pen().color());
            p.drawEllipse(QPointF(18, 5.5), 2.2, 2.2);
            p.drawEllipse(QPointF(6, 12), 2.2, 2.2);
            p.drawEllipse(QPointF(18, 18.5), 2.2, 2.2);
            p.drawLine(QPointF(6, 12), QPointF(18, 5.5));
            p.drawLine(QPointF(6, 12), QPointF(18, 18.5));
            return;
        case Icon::Edit:
            fillIf();
            p.drawPolygon(QPolygonF({{4, 20}, {5, 15.5}, {15.5, 5}, {19, 8.5}, {8.5, 19}}));
            return;
        case Icon::Delete:
            fillIf();
            p.drawPolygon(QPolygonF({{6, 7}, {18, 7}, {17, 20.5}, {7, 20.5}}));
            p.drawLine(QPointF(4, 7), QPointF(20, 7));
            p.drawLine(QPointF(9.5, 4), QPointF(14.5, 4));
            return;
        case Icon::Calendar:
            fillIf();
            p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
            p.drawLine(QPointF(3.5, 10), QPointF(20.5, 10));
            p.drawLine(QPointF(8, 3), QPointF(8, 6.5));
            p.drawLine(QPointF(16, 3), QPointF(16, 6.5));
            return;
        case Icon::Tools:
            strokeOnly();
            p.drawLine(QPointF(4, 20), QPointF(13.5, 10.5));
            p.drawEllipse(QPointF(16.5, 7.5), 4, 4);
            return;
        case Icon::Truck:
            fillIf();
            p.drawRect(QRectF(2, 6, 12, 10));
            p.drawPolygon(QPolygonF({{14, 9}, {19, 9}, {22, 12.5}, {22, 16}, {14, 16}}));
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(6.5, 17.5), 2, 2);
            p.drawEllipse(QPointF(17.5, 17.5), 2, 2);
            return;
        case Icon::Bell:
            fillIf();
            path.moveTo(5, 17.5);
            path.lineTo(19, 17.5);
            path.lineTo(17.5, 15);
            path.lineTo(17.5, 10);
            path.cubicTo(17.5, 3, 6.5, 3, 6.5, 10);
            path.lineTo(6.5, 15);
            path.closeSubpath();
            p.drawPath(path);
            p.drawLine(QPointF(10.5, 20.5), QPointF(13.5, 20.5));
            return;
        case Icon::Tag:
            fillIf();
            p.drawPolygon(QPolygonF({{3.5, 3.5}, {11.5, 3.5}, {20.5, 12.5}, {12.5, 20.5}, {3.5, 11.5}}));
            p.setBrush(filled ? QColor(Qt::white) : p.pen().color());
            p.drawEllipse(QPointF(8, 8), 1.3, 1.3);
            return;
        case Icon::Sweep:
            strokeOnly();
            p.drawLine(QPointF(19.5, 3), QPointF(12.5, 11));
            fillIf();
            p.drawPolygon(QPolygonF({{9.5, 9.5}, {14.5, 13.5}, {12, 20.5}, {3.5, 14}}));
            p.drawLine(QPointF(8, 17.5), QPointF(10.5, 13.5));
            return;
        case Icon::Scanner:
            strokeOnly();
            p.drawPolyline(QPolygonF({{3, 8}, {3, 3}, {8, 3}}));
            p.drawPolyline(QPolygonF({{16, 3}, {21, 3}, {21, 8}}));
            p.drawPolyline(QPolygonF({{21, 16}, {21, 21}, {16, 21}}));
            p.drawPolyline(QPolygonF({{8, 21}, {3, 21}, {3, 16}}));
            for (double x : {7.0, 9.5, 13.0, 16.5}) p.drawLine(QPointF(x, 7.5), QPointF(x, 16.5));
            return;
        case Icon::SearchOff:
            strokeOnly();
            p.drawEllipse(QPointF(10.5, 10.5), 6, 6);
            p.drawLine(QPointF(15, 15), QPointF(20.5, 20.5));
            p.drawLine(QPointF(8, 8), QPointF(13, 13));
            p.drawLine(QPointF(13, 8), QPointF(8, 13));
            return;
        case Icon::Chevron:
            strokeOnly();
            p.drawPolyline(QPolygonF({{14.5, 6}, {8.5, 12}, {14.5, 18}}));
            return;
        case Icon::ArrowUpRight:
            strokeOnly();
            p.drawLine(QPointF(6, 18), QPointF(18, 6));
            p.drawPolyline(QPolygonF({{9, 6}, {18, 6}, {18, 15}}));
            return;
        case Icon::ArrowDownLeft:
            strokeOnly();
            p.drawLine(QPointF(18, 6), QPointF(6, 18));
            p.drawPolyline(QPolygonF({{6, 9}, {6, 18}, {15, 18}}));
            return;
        case Icon::Percent:
            strokeOnly();
            p.drawLine(QPointF(5, 19), QPointF(19, 5));
            p.drawEllipse(QPointF(7, 7), 2.5, 2.5);
            p.drawEllipse(QPointF(17, 17), 2.5, 2.5);
            return;
        case Icon::Tree:
            fillIf();
            p.drawRoundedRect(QRectF(9, 2.5, 6, 5), 1.2, 1.2);
            p.drawRoundedRect(QRectF(3, 16.5, 6, 5), 1.2, 1.2);
            p.drawRoundedRect(QRectF(15, 16.5, 6, 5), 1.2, 1.2);
            strokeOnly();
            p.drawPolyline(QPolygonF({{12, 7.5}, {12, 12}, {6, 12}, {6, 16.5}}));
            p.drawPolyline(QPolygonF({{12, 12}, {18, 12}, {18, 16.5}}));
            return;
        case Icon::Folder:
            fillIf();
            p.drawPolygon(QPolygonF({{3, 6}, {9.5, 6}, {11.5, 8}, {21, 8}, {21, 19}, {3, 19}}));
            return;
        case Icon::Location:
            fillIf();
            path.moveTo(12, 21.5);
            path.cubicTo(5, 14, 5, 10, 5, 9.5);
            path.arcTo(QRectF(5, 2.5, 14, 14), 180, -180);
            path.cubicTo(19, 10, 19, 14, 12, 21.5);
            p.drawPath(path);
            p.setBrush(filled ? QColor(Qt::white) : p.pen().color());
            p.drawEllipse(QPointF(12, 9.5), 2.2, 2.2);
            return;
        case Icon::Chat:
            fillIf();
            path.addRoundedRect(QRectF(3, 4, 18, 13), 3.5, 3.5);
            p.drawPath(path);
            p.drawPolyline(QPolygonF({{8, 17}, {7, 21}, {12, 17}}));
            return;
        case Icon::Map:
            fillIf();
            p.drawPolygon(
                QPolygonF({{3, 6}, {9, 3.5}, {15, 6}, {21, 3.5}, {21, 18}, {15, 20.5}, {9, 18}, {3, 20.5}}));
            if (filled) p.setPen(QPen(Qt::white, p.pen().widthF()));
            p.drawLine(QPointF(9, 3.5), QPointF(9, 18));
            p.drawLine(QPointF(15, 6), QPointF(15, 20.5));
            return;
        case Icon::Locate:
            strokeOnly();
            p.drawEllipse(QPointF(12, 12), 7, 7);
            p.drawLine(QPointF(12, 2), QPointF(12, 5));
            p.drawLine(QPointF(12, 19), QPointF(12, 22));
            p.drawLine(QPointF(2, 12), QPointF(5, 12));
            p.drawLine(QPointF(19, 12), QPointF(22, 12));
            p.setBrush(p.pen().color());
            p.drawEllipse(QPointF(12, 12), 2.5, 2.5);
            return;
        case Icon::Shield:
            fillIf();
            path.moveTo(12, 2.5);
            path.lineTo(19.5, 5.5);
            path.cubicTo(19.5, 13, 17, 18, 12, 21.5);
            path.cubicTo(7, 18, 4.5, 13, 4.5, 5.5);
            path.closeSubpath();
            p.drawPath(path);
            if (!filled) p.drawPolyline(QPolygonF({{8.5, 12}, {11, 14.5}, {15.5, 9.5}}));
            return;
        case Icon::Download:
        case Icon::Upload:
            strokeOnly();
            p.drawPolyline(QPolygonF({{4, 14}, {4, 20}, {20, 20}, {20, 14}}));
            p.drawLine(QPointF(12, 3.5), QPointF(12, 15));
            if (icon == Icon::Download)
                p.drawPolyline(QPolygonF({{7.5, 10.5}, {12, 15}, {16.5, 10.5}}));
            else
                p.drawPolyline(QPolygonF({{7.5, 8}, {12, 3.5}, {16.5, 8}}));
            return;
        case Icon::Bluetooth:
            strokeOnly();
            p.drawPolyline(QPolygonF({{6.5, 7.5}, {17, 16.5}, {12, 21}, {12, 3}, {17, 7.5}, {6.5, 16.5}}));
            return;
        case Icon::Router:
            fillIf();
            p.drawRoundedRect(QRectF(3, 13, 18, 7), 2, 2);
            strokeOnly();
            p.drawLine(QPointF(16, 13), QPointF(18, 5));
            p.setBrush(p.pen().color());
            p.drawEllipse(QPointF(7, 16.5), 1, 1);
            p.drawEllipse(QPointF(10.5, 16.5), 1, 1);
            return;
        case Icon::Swap:
            strokeOnly();
            p.drawLine(QPointF(4, 8), QPointF(19, 8));
            p.drawPolyline(QPolygonF({{15, 4}, {19, 8}, {15, 12}}));
            p.drawLine(QPointF(20, 16), QPointF(5, 16));
            p.drawPolyline(QPolygonF({{9, 12}, {5, 16}, {9, 20}}));
            return;
        case Icon::Live:
            p.setBrush(p.pen().color());
            p.drawEllipse(QPointF(12, 12), 2.5, 2.5);
            strokeOnly();
            p.drawArc(QRectF(6.5, 6.5, 11, 11), 45 * 16, 90 * 16);
            p.drawArc(QRectF(6.5, 6.5, 11, 11), 225 * 16, 90 * 16);
            p.drawArc(QRectF(2.5, 2.5, 19, 19), 45 * 16, 90 * 16);
            p.drawArc(QRectF(2.5, 2.5, 19, 19), 225 * 16, 90 * 16);
            return;
        case Icon::Refresh:
            strokeOnly();
            p.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 300 * 16);
            p.drawPolyline(QPolygonF({{15, 3.5}, {16.5, 6.9}, {13, 8.5}}));
            return;
        case Icon::Clock:
            strokeOnly();
            p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
            p.drawPolyline(QPolygonF({{12, 7}, {12, 12}, {15.5, 14}}));
            return;
        case Icon::Link:
        case Icon::LinkOff:
            strokeOnly();
            p.save();
            p.translate(12, 12);
            p.rotate(-45);
            if (icon == Icon::Link) {
                p.drawRoundedRect(QRectF(-9, -3.5, 10, 7), 3.5, 3.5);
                p.drawRoundedRect(QRectF(-1, -3.5, 10, 7), 3.5, 3.5);
            } else {
                p.drawRoundedRect(QRectF(-10, -3.5, 8.5, 7), 3.5, 3.5);
                p.drawRoundedRect(QRectF(1.5, -3.5, 8.5, 7), 3.5, 3.5);
            }
            p.restore();
            if (icon == Icon::LinkOff) {
                p.drawLine(QPointF(4, 4), QPointF(6.5, 6.5));
                p.drawLine(QPointF(17.5, 17.5), QPointF(20, 20));
            }
            return;
        case Icon::Key:
            fillIf();
            p.drawEllipse(QPointF(8, 12), 4, 4);
            p.drawPolyline(QPolygonF({{12, 12}, {21, 12}, {21, 15.5}}));
            p.drawLine(QPointF(17.5, 12), QPointF(17.5, 15));
            return;
        case Icon::Eye:
        case Icon::EyeOff:
            strokeOnly();
            path.moveTo(2.5, 12);
            path.quadTo(12, 2.5, 21.5, 12);
            path.quadTo(12, 21.5, 2.5, 12);
            p.drawPath(path);
            p.drawEllipse(QPointF(12, 12), 3, 3);
            if (icon == Icon::EyeOff) p.drawLine(QPointF(4, 20), QPointF(20, 4));
            return;
        case Icon::Cloud:
        case Icon::CloudCheck:
        case Icon::CloudUpload:
            path.moveTo(7, 19);
            path.arcTo(QRectF(2, 10, 9, 9), 270, -180);
            path.arcTo(QRectF(6, 4.5, 11, 11), 160, -150);
            path.arcTo(QRectF(14, 9.5, 9, 9.5), 90, -180);
            path.closeSubpath();
            fillIf();
            p.drawPath(path);
            if (icon != Icon::Cloud) {
                QPen pen = p.pen();
                if (filled) pen.setColor(Qt::white);
                p.setPen(pen);
                if (icon == Icon::CloudCheck) {
                    p.drawPolyline(QPolygonF({{9, 13.5}, {11.5, 16}, {15.5, 11.5}}));
                } else {
                    p.drawLine(QPointF(12, 17), QPointF(12, 11));
                    p.drawPolyline(QPolygonF({{9.5, 13.5}, {12, 11}, {14.5, 13.5}}));
                }
            }
            return;
        case Icon::Signal:
            p.setBrush(p.pen().color());
            p.drawRoundedRect(QRectF(4, 15, 3, 5), 1, 1);
            p.drawRoundedRect(QRectF(10.5, 10, 3, 10), 1, 1);
            p.drawRoundedRect(QRectF(17, 4, 3, 16), 1, 1);
            return;
        case Icon::OpenInNew:
            strokeOnly();
            p.drawPolyline(QPolygonF({{11, 4}, {4, 4}, {4, 20}, {20, 20}, {20, 13}}));
            p.drawLine(QPointF(11, 13), QPointF(20, 4));
            p.drawPolyline(QPolygonF({{14, 4}, {20, 4}, {20, 10}}));
            return;
        case Icon::Send:
            strokeOnly();
            p.drawPolygon(QPolygonF({{3, 11}, {21, 3}, {13.5, 21}, {11, 13}}));
            p.drawLine(QPointF(11, 13), QPointF(21, 3));
            return;
    }
}

}  // namespace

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
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    draw(p, icon, filled);
    p.end();
    QPixmapCache::insert(key, pm);
    return pm;
}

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
        return current().pixmap(size / scale, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return current().availableSizes(mode, state);
    }
    bool isNull() override { return false; }
    QIconEngine* clone() const override { return new BrandIconEngine(icon_, size_, filled_, shade_); }

  private:
    const QIcon& current() {
        const ColorScheme& scheme = BrandContext::theme().scheme;
        const QColor color = shade_ == BrandShade::onContainer ? scheme.onPrimaryContainer : scheme.primary;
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
    QColor color_;
    QIcon drawn_;
};

}  // namespace

QIcon brandIcon(Icon icon, int size, bool filled, BrandShade shade) {
    return QIcon(new BrandIconEngine(icon, size, filled, shade));
}

}  // namespace zv
