#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

class QWidget;

namespace zv::test {

// A piece of text as a widget draws it: each run of one direction and script comes as its own
// piece, so the pieces' places show the order in which a reader sees the text.
struct DrawnText {
    QString text;  // in the order it is stored, not as shown
    QRectF box;    // in the widget's coordinates
    QColor color;  // of the pen it is drawn with
    QFont font;
};

// Paints the widget (and its children) into a recorder and gives every text it draws.
QList<DrawnText> drawnTexts(QWidget* widget);

// The drawn pieces of each line, from the left edge to the right one, joined without blanks;
// lines from top to bottom, separated by "\n". A left-to-right run reads in it as written.
QString shownLeftToRight(QWidget* widget);

}  // namespace zv::test
