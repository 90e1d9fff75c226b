#pragma once

// A list's rows painted into a picture through the list's own painter of rows, as the list paints
// them (from the pictures it keeps) or drawn directly as a print draws them, and how far two such
// pictures differ to the eye.

#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <cstdlib>

namespace zv::test {

// The first `rows` rows of the list (all of them when negative), laid out in `direction`. Directly,
// the painter is under a scale a hair off one, under which nothing is copied from a kept picture.
inline QImage paintedRows(const QListView* list, bool direct, Qt::LayoutDirection direction, int rows = -1) {
    QWidget* viewport = list->viewport();
    QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    if (direct) p.scale(1.000001, 1.000001);
    const int count = rows < 0 ? list->model()->rowCount() : rows;
    for (int r = 0; r < count; ++r) {
        const QModelIndex row = list->model()->index(r, 0);
        QStyleOptionViewItem option;
        option.initFrom(viewport);
        option.rect = list->visualRect(row);
        option.direction = direction;
        list->itemDelegate()->paint(&p, option, row);
    }
    return image;
}

// The pixels of two pictures of one size that differ by more than a shade (8 of 255) in a colour.
inline int visiblyDiffering(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor c = a.pixelColor(x, y), d = b.pixelColor(x, y);
            n += std::abs(c.red() - d.red()) > 8 || std::abs(c.green() - d.green()) > 8 ||
                 std::abs(c.blue() - d.blue()) > 8;
        }
    return n;
}

}  // namespace zv::test
