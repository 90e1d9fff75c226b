#pragma once

// The small layout kit every PDF document is built with: blocks that know their height for
// a width and paint themselves, laid out right to left on a roll page (as tall as its content)
// or on A4 pages that flow onto the next page. Sizes are PDF points.

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;

namespace zv {

inline constexpr double kPtPerMm = 72.0 / 25.4;
inline constexpr double kA4Width = 595.28, kA4Height = 841.89;

// The two bundled fonts; documents use nothing else (no fallback fonts).
class PrintFonts {
  public:
    // Registers the bundled fonts once per run; throws std::runtime_error when they cannot be.
    static PrintFonts load();
    QFont font(double sizePt, bool bold) const;

  private:
    QString family_;
};

enum class Align { start, center, end };  // start is the right side

struct TextStyle {
    double size = 9;
    bool bold = false;
    Align align = Align::start;
    bool ltr = false;  // laid out left to right (phone numbers)
    int maxLines = 0;  // 0: as many as needed; otherwise the rest is cut
    QColor color = Qt::black;
};

// Everything a block needs while measuring and painting.
struct DocContext {
    PrintFonts fonts;
    QPaintDevice* device = nullptr;  // the PDF writer; fonts are measured at its resolution
    double unit = 1;                 // device units per point
    double lineGap = 1.5;            // extra points between the lines of a paragraph
};

class Block {
  public:
    virtual ~Block() = default;
    // Heights and widths in points.
    virtual double height(const DocContext& c, double width) const = 0;
    // The width the block would like in a row; 0 when it simply fills what it gets.
    virtual double naturalWidth(const DocContext&) const { return 0; }
    virtual void paint(const DocContext& c, QPainter& p, double x, double y, double width) const = 0;
    // A block that may be split between pages gives its pieces (a table gives its rows).
    virtual std::vector<std::shared_ptr<Block>> pieces() const { return {}; }
};
using BlockPtr = std::shared_ptr<Block>;
using Blocks = std::vector<BlockPtr>;

BlockPtr text(QString s, TextStyle style);
BlockPtr space(double points);
BlockPtr divider();                      // dashed rule with 3 points around it
BlockPtr qr(QString data, double size);  // centred QR code, error correction L
BlockPtr column(Blocks children);
// A key/value row: label at the start taking the free room, value at the end.
BlockPtr kv(QString label, QString value, double size, bool bold = false);

// A row of children from the start (right) side. A child of width 0 fills the free room
// (shared between such children); others take their width, or their natural width when
// the width given is below 0.
struct RowChild {
    BlockPtr block;
    double width = 0;
};
BlockPtr row(std::vector<RowChild> children, bool centreVertically);

struct TableCell {
    QString text;
    Align align = Align::center;
};
// A table with a bold header, relative column widths in reading order and thin grid lines;
// rows are separate pieces so that a long table continues on the next page.
BlockPtr table(std::vector<double> widths, std::vector<QString> header,
               std::vector<std::vector<TableCell>> rows, double size, double minRowHeight = 0);

struct PageFooter {
    double size = 8;
    QColor color;
    std::function<QString(int page, int pages)> text;  // placed at the left edge
};

struct PdfMeta {
    QString title;
};

// A one-page document of the given width whose height follows its content.
QByteArray rollPdf(const PrintFonts& fonts, const PdfMeta& meta, double widthPt, double marginPt,
                   const Blocks& body);

// A4 pages with the given margins (left/right, top/bottom); blocks flow onto further pages.
QByteArray a4Pdf(const PrintFonts& fonts, const PdfMeta& meta, double marginX, double marginY,
                 const Blocks& body, const PageFooter* footer = nullptr);

}  // namespace zv
