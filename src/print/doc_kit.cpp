/*
 * Lays out right-to-left documents as blocks that measure and paint themselves, and writes them as
 * PDF. Sizes and positions are in points; the context's unit converts them to device units where
 * Qt measures or draws. Containers place their children by the heights these report, so height()
 * and paint() must agree for the same width. rollPdf makes one page as tall as its content, while
 * a4Pdf breaks containers into pieces and spreads them over pages. Both set the page size on a
 * Writer before painting starts and end the painter before finish() corrects the size in the
 * bytes.
 */
#include "print/doc_kit.h"

#include "print/qr_matrix.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextCharFormat>
#include <QTextLayout>
#include <algorithm>
#include <stdexcept>

#include "ui/bidi.h"
#include "ui/theme.h"

namespace zv {

// ---- fonts

PrintFonts PrintFonts::load() {
    if (!registerFonts()) throw std::runtime_error("bundled fonts could not be loaded");
    PrintFonts f;
    f.family_ = kFontFamily;
    return f;
}

QFont PrintFonts::font(double sizePt, bool bold) const {
    QFont f(family_);
    f.setPointSizeF(sizePt);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    // Only the two bundled files may end up in a document.
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

namespace {

// Start is the right edge and end the left one, even for left-to-right text. Without
// AlignAbsolute, Qt would swap left and right in a right-to-left layout.
Qt::Alignment qtAlign(Align a) {
    switch (a) {
        case Align::center:
            return Qt::AlignHCenter;
        case Align::end:
            return Qt::AlignLeft | Qt::AlignAbsolute;
        case Align::start:
            break;
    }
    return Qt::AlignRight | Qt::AlignAbsolute;
}

// ---- text

// Inside Arabic text the font swaps Latin digits for variants that no character maps to, so a
// reader of the PDF (search, copy, text extraction) would lose every number. Digit runs are
// laid out unshaped: they need no shaping, and keep the glyphs the character map names.
QList<QTextLayout::FormatRange> plainDigits(const QString& s, const QFont& base) {
    // Separators join a run only between digits: "12/05/2024" and "-3.50" are one run each, while
    // the full stop in "12." stays outside.
    static const QRegularExpression digits(QStringLiteral("-?[0-9]+(?:[.,:/][0-9]+)*"));
    QList<QTextLayout::FormatRange> out;
    QTextCharFormat f;
    f.setFontStyleStrategy(QFont::StyleStrategy(base.styleStrategy() | QFont::PreferNoShaping));
    for (auto it = digits.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        out.push_back({int(m.capturedStart()), int(m.capturedLength()), f});
    }
    return out;
}

// The layout is built anew for each measuring or painting call, so one block can be asked about
// several widths and keeps no state between calls.
class TextBlock final : public Block {
  public:
    TextBlock(QString s, TextStyle st) : s_(std::move(s)), st_(st) {
        // QTextLayout does not break at a newline character, but it does at a line separator.
        s_.replace('\n', QChar::LineSeparator);
        // Dates, phone numbers, IMEIs and signed amounts keep their order inside Arabic text.
        if (!st_.ltr) s_ = isolateLtrRuns(s_);
    }

    // `lines` counts the lines to be drawn; the layout may hold more when maxLines cuts the text
    // off.
    struct Laid {
        std::unique_ptr<QTextLayout> layout;
        int lines = 0;
        double height = 0;  // points
    };

    Laid lay(const DocContext& c, double width) const {
        Laid out;
        out.layout = std::make_unique<QTextLayout>(s_, c.fonts.font(st_.size, st_.bold), c.device);
        QTextOption o;
        o.setTextDirection(st_.ltr ? Qt::LeftToRight : Qt::RightToLeft);
        o.setAlignment(qtAlign(st_.align));
        o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        out.layout->setTextOption(o);
        // The ranges are positions in s_, so they must be computed from the very string the layout
        // holds, after the isolating marks were added.
        out.layout->setFormats(plainDigits(s_, out.layout->font()));
        out.layout->setCacheEnabled(true);
        out.layout->beginLayout();
        double y = 0;
        for (QTextLine line = out.layout->createLine(); line.isValid(); line = out.layout->createLine()) {
            // The lower bound of 1 keeps the line width positive when a column is narrower than
            // its padding.
            line.setLineWidth(std::max(1.0, width * c.unit));
            if (st_.maxLines > 0 && out.lines >= st_.maxLines) continue;  // laid out, never drawn
            // The gap goes between lines and not after the last: three lines have two gaps.
            if (out.lines > 0) y += c.lineGap * c.unit;
            line.setPosition(QPointF(0, y));
            y += line.height();
            ++out.lines;
        }
        out.layout->endLayout();
        out.height = y / c.unit;
        return out;
    }

    double height(const DocContext& c, double width) const override { return lay(c, width).height; }

    double naturalWidth(const DocContext& c) const override {
        // A width of a million points keeps ordinary text from wrapping, so just the explicit line
        // breaks split it.
        const Laid l = lay(c, 1e6);
        double w = 0;
        for (int i = 0; i < l.lines; ++i) w = std::max(w, l.layout->lineAt(i).naturalTextWidth());
        return w / c.unit + 0.5;  // a little room so that measuring and painting agree
    }

    void paint(const DocContext& c, QPainter& p, double x, double y, double width) const override {
        const Laid l = lay(c, width);
        p.setPen(st_.color);
        // The lines already carry their own vertical positions from lay(), so they share one
        // offset here.
        for (int i = 0; i < l.lines; ++i) l.layout->lineAt(i).draw(&p, QPointF(x * c.unit, y * c.unit));
    }

  private:
    QString s_;
    TextStyle st_;
};

class SpaceBlock final : public Block {
  public:
    explicit SpaceBlock(double h) : h_(h) {}
    double height(const DocContext&, double) const override { return h_; }
    void paint(const DocContext&, QPainter&, double, double, double) const override {}

  private:
    double h_;
};

class DividerBlock final : public Block {
  public:
    double height(const DocContext&, double) const override { return 3 + 1 + 3; }
    void paint(const DocContext& c, QPainter& p, double x, double y, double width) const override {
        QPen pen(Qt::black, 0.8 * c.unit);
        pen.setCapStyle(Qt::FlatCap);
        pen.setDashPattern({3 / 0.8, 3 / 0.8});  // in pen widths: 3-point dashes, 3-point gaps
        p.setPen(pen);
        const double yy = (y + 3.5) * c.unit;
        p.drawLine(QPointF(x * c.unit, yy), QPointF((x + width) * c.unit, yy));
    }
};

// The code is a square of fixed size, centred in the width it is given; a narrower width does not
// shrink it.
class QrBlock final : public Block {
  public:
    QrBlock(QString data, double size) : size_(size), code_(qrMatrix(data)) {}
    double height(const DocContext&, double) const override { return size_; }
    double naturalWidth(const DocContext&) const override { return size_; }
    void paint(const DocContext& c, QPainter& p, double x, double y, double width) const override {
        // m is the side of one module: a 100-point code with 25 modules a side has modules of 4
        // points.
        const double left = x + (width - size_) / 2, m = size_ / code_.size;
        // One filled path for the whole code: separately filled squares leave light seams
        // between rows at some resolutions, and the scanner then misreads the code.
        QPainterPath path;
        // With winding fill, an area where two rectangles overlap through rounding stays black;
        // the default odd-even rule would leave a white sliver there.
        path.setFillRule(Qt::WindingFill);
        for (int r = 0; r < code_.size; ++r) {
            for (int col = 0; col < code_.size;) {
                if (!code_.at(r, col)) {
                    ++col;
                    continue;
                }
                // Neighbouring dark modules of a row become one rectangle: columns 3 to 6 give a
                // single one 4 modules wide.
                int end = col;
                while (end < code_.size && code_.at(r, end)) ++end;
                path.addRect(QRectF((left + col * m) * c.unit, (y + r * m) * c.unit, (end - col) * m * c.unit,
                                    m * c.unit));
                col = end;
            }
        }
        p.fillPath(path, Qt::black);
    }

  private:
    double size_;
    QrMatrix code_;
};

// Stacks its children at full width. It offers them as pieces, so a page break can fall between
// them.
class ColumnBlock final : public Block {
  public:
    explicit ColumnBlock(Blocks children) : children_(std::move(children)) {}
    double height(const DocContext& c, double width) const override {
        double h = 0;
        for (const auto& b : children_) h += b->height(c, width);
        return h;
    }
    double naturalWidth(const DocContext& c) const override {
        double w = 0;
        for (const auto& b : children_) w = std::max(w, b->naturalWidth(c));
        return w;
    }
    void paint(const DocContext& c, QPainter& p, double x, double y, double width) const override {
        for (const auto& b : children_) {
            b->paint(c, p, x, y, width);
            y += b->height(c, width);
        }
    }
    Blocks pieces() const override { return children_; }

  private:
    Blocks children_;
};

// Lays children side by side from the right. A child's width above 0 is fixed in points, below 0
// means its natural width, and 0 takes a share of what is left.
class RowBlock final : public Block {
  public:
    RowBlock(std::vector<RowChild> children, bool centre) : children_(std::move(children)), centre_(centre) {}

    std::vector<double> widths(const DocContext& c, double width) const {
        std::vector<double> w(children_.size(), 0);
        double used = 0;
        int fills = 0;
        for (size_t i = 0; i < children_.size(); ++i) {
            const double want = children_[i].width;
            if (want > 0)
                w[i] = want;
            else if (want < 0)
                w[i] = children_[i].block->naturalWidth(c);
            else
                ++fills;
            used += w[i];
        }
        // Natural widths give way first, so a long value cannot push its label off the row.
        const double room = fills ? width * 0.65 : width;
        // With fill children, the others may take at most 65% of the row. In a row of 200 with one
        // fill and a natural width of 180, the room is 130, so the natural child shrinks to 130
        // and the fill gets 70.
        if (used > room) {
            double fixed = 0, natural = 0;
            for (size_t i = 0; i < w.size(); ++i) (children_[i].width < 0 ? natural : fixed) += w[i];
            // Fixed widths are not scaled. If they alone exceed the room, the natural ones drop to
            // 0.
            const double scale = natural > 0 ? std::max(0.0, room - fixed) / natural : 0;
            for (size_t i = 0; i < w.size(); ++i)
                if (children_[i].width < 0) w[i] *= std::min(1.0, scale);
            used = 0;
            for (double v : w) used += v;
        }
        // Fill children share the rest equally. Dividing by `fills` is sound here because a child
        // with width 0 was counted in the first loop.
        for (size_t i = 0; i < w.size(); ++i)
            if (children_[i].width == 0) w[i] = std::max(0.0, width - used) / fills;
        return w;
    }

    double height(const DocContext& c, double width) const override {
        const auto w = widths(c, width);
        double h = 0;
        for (size_t i = 0; i < w.size(); ++i) h = std::max(h, children_[i].block->height(c, w[i]));
        return h;
    }
    // A fill child counts with its natural width here, since there is no row width yet to take a
    // share of.
    double naturalWidth(const DocContext& c) const override {
        double w = 0;
        for (const auto& ch : children_) w += ch.width > 0 ? ch.width : ch.block->naturalWidth(c);
        return w;
    }
    void paint(const DocContext& c, QPainter& p, double x, double y, double width) const override {
        const auto w = widths(c, width);
        const double h = height(c, width);
        double right = x + width;  // children run from the right
        for (size_t i = 0; i < w.size(); ++i) {
            const double ch = children_[i].block->height(c, w[i]);
            // The child is measured at its final width, since narrowing may have wrapped it to
            // more lines. It is then centred in the row's height or set at the top.
            children_[i].block->paint(c, p, right - w[i], centre_ ? y + (h - ch) / 2 : y, w[i]);
            right -= w[i];
        }
    }

  private:
    std::vector<RowChild> children_;
    bool centre_;
};

// Adds space above and below, not at the sides. It does not pass on the inner block's pieces, so
// the content stays together at a page break.
class PaddedBlock final : public Block {
  public:
    PaddedBlock(BlockPtr inner, double v) : inner_(std::move(inner)), v_(v) {}
    double height(const DocContext& c, double width) const override {
        return inner_->height(c, width) + 2 * v_;
    }
    double naturalWidth(const DocContext& c) const override { return inner_->naturalWidth(c); }
    void paint(const DocContext& c, QPainter& p, double x, double y, double width) const override {
        inner_->paint(c, p, x, y + v_, width);
    }

  private:
    BlockPtr inner_;
    double v_;
};

// ---- table

struct TableShape {
    std::vector<double> widths;  // relative, reading order
    double size;
    double minRowHeight;
    static constexpr double padX = 4, padY = 3, rule = 0.5;
};

class TableRowBlock final : public Block {
  public:
    TableRowBlock(std::shared_ptr<const TableShape> shape, std::vector<TableCell> cells, bool header)
        : shape_(std::move(shape)) {
        for (auto& cell : cells)
            cells_.push_back(std::make_shared<TextBlock>(
                cell.text, TextStyle{.size = shape_->size, .bold = header, .align = cell.align}));
    }
    // Scales the relative widths to the row: {1, 3} in 400 points gives 100 and 300. The widths
    // must not add up to 0.
    std::vector<double> columns(double width) const {
        double sum = 0;
        for (double w : shape_->widths) sum += w;
        std::vector<double> out;
        for (double w : shape_->widths) out.push_back(width * w / sum);
        return out;
    }
    double height(const DocContext& c, double width) const override {
        const auto cols = columns(width);
        double h = 0;
        // Cells beyond the last column are ignored, while a row with too few cells still gets its
        // empty boxes when painted.
        for (size_t i = 0; i < cells_.size() && i < cols.size(); ++i)
            h = std::max(h, cells_[i]->height(c, cols[i] - 2 * TableShape::padX));
        // The minimum includes the padding: text 10 points high needs 16, so a minimum of 20 wins.
        return std::max(h + 2 * TableShape::padY, shape_->minRowHeight);
    }
    void paint(const DocContext& c, QPainter& p, double x, double y, double width) const override {
        const auto cols = columns(width);
        const double h = height(c, width);
        double right = x + width;
        for (size_t i = 0; i < cols.size(); ++i) {
            const double left = right - cols[i];
            p.setPen(QPen(colors::pageRule, TableShape::rule * c.unit));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(left * c.unit, y * c.unit, cols[i] * c.unit, h * c.unit));
            if (i < cells_.size()) {
                const double inner = cols[i] - 2 * TableShape::padX;
                const double ch = cells_[i]->height(c, inner);
                cells_[i]->paint(c, p, left + TableShape::padX, y + (h - ch) / 2, inner);
            }
            right = left;
        }
    }

  private:
    std::shared_ptr<const TableShape> shape_;
    std::vector<std::shared_ptr<TextBlock>> cells_;
};

// Its pieces are the rows, so a long table can break between rows but not inside one. The header
// is simply the first row and is drawn once.
class TableBlock final : public Block {
  public:
    explicit TableBlock(Blocks rows) : rows_(std::move(rows)) {}
    double height(const DocContext& c, double width) const override {
        double h = 0;
        for (const auto& r : rows_) h += r->height(c, width);
        return h;
    }
    void paint(const DocContext& c, QPainter& p, double x, double y, double width) const override {
        for (const auto& r : rows_) {
            r->paint(c, p, x, y, width);
            y += r->height(c, width);
        }
    }
    Blocks pieces() const override { return rows_; }

  private:
    Blocks rows_;
};

// Walks depth first, so the leaves come out in reading order. A container without children counts
// as a leaf itself.
void flatten(const BlockPtr& b, Blocks& out) {
    const Blocks parts = b->pieces();
    if (parts.empty()) {
        out.push_back(b);
        return;
    }
    for (const auto& part : parts) flatten(part, out);
}

// Holds the output while a document is written. The declaration order matters: the PDF writer is
// destroyed before the buffer it writes to, and the buffer before its bytes.
struct Writer {
    QByteArray bytes;
    QBuffer buffer{&bytes};
    std::unique_ptr<QPdfWriter> pdf;
    DocContext ctx;
    Writer(const PrintFonts& fonts, const PdfMeta& meta) {
        buffer.open(QIODevice::WriteOnly);
        pdf = std::make_unique<QPdfWriter>(&buffer);
        pdf->setResolution(1200);
        pdf->setTitle(meta.title);
        pdf->setCreator(QStringLiteral("Zarvela"));
        pdf->setPageMargins(QMarginsF(0, 0, 0, 0));
        ctx.fonts = fonts;
        ctx.device = pdf.get();
        // Device units per point: at 1200 dpi one point is 1200 / 72, about 16.67 units.
        ctx.unit = pdf->resolution() / 72.0;
    }

    // The writer keeps page sizes in whole points (a roll of 204.09 points would come out 204 wide,
    // A4 595 x 842): it gets the size it can take, and `finish` puts the exact one into the file.
    void setPage(QSizeF exactPt) {
        exact = exactPt;
        // ExactMatch keeps Qt from replacing the size with a standard one that is merely close.
        const QPageSize size(exactPt, QPageSize::Point, QString(), QPageSize::ExactMatch);
        written = size.sizePoints();
        pdf->setPageSize(size);
    }
    // Painting is moved down by what the written height has over the exact one, since the
    // writer measures from the top of the page it knows.
    void beginPainting(QPainter& p) const {
        // PDF heights count from the bottom, so correcting the box moves its top edge. An exact
        // height of 300.4 written as 300 gives a shift of -0.4 points, up into the strip that the
        // correction adds.
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(0, (written.height() - exact.height()) * ctx.unit);
    }
    // Call this after the painter has ended, because the end of the PDF is written then.
    QByteArray finish() {
        buffer.close();
        // Every page box is rewritten in place with as many characters, so the file's offsets hold.
        const auto box = [](double w, double h, int decimals) {
            return QByteArrayLiteral("/MediaBox [0 0 ") + QByteArray::number(w, 'f', decimals) + ' ' +
                   QByteArray::number(h, 'f', decimals) + ']';
        };
        // This must match the writer's own text character for character, including the six
        // decimals, or the search below finds nothing.
        const QByteArray from = box(written.width(), written.height(), 6);
        QByteArray to = box(exact.width(), exact.height(), 6);
        // The lengths usually agree at once, as with 204.000000 and 204.090000. Decimals are
        // dropped just when the exact text is longer.
        for (int d = 5; to.size() > from.size() && d >= 2; --d) to = box(exact.width(), exact.height(), d);
        if (to.size() > from.size() || !bytes.contains(from))
            throw std::runtime_error("PDF page size could not be set");
        while (to.size() < from.size()) to.insert(to.size() - 1, ' ');
        // Replaces the box wherever it occurs. One replacement serves the whole document because
        // setPage is called once, so its pages share one size.
        bytes.replace(from, to);
        return bytes;
    }
    QSizeF exact;
    QSize written;
};

}  // namespace

BlockPtr text(QString s, TextStyle style) {
    return std::make_shared<TextBlock>(std::move(s), style);
}
BlockPtr space(double points) {
    return std::make_shared<SpaceBlock>(points);
}
BlockPtr divider() {
    return std::make_shared<DividerBlock>();
}
BlockPtr qr(QString data, double size) {
    return std::make_shared<QrBlock>(std::move(data), size);
}
BlockPtr column(Blocks children) {
    return std::make_shared<ColumnBlock>(std::move(children));
}

// The label fills the row from the right, and the value takes its natural width at the left. A
// long value wraps once it reaches the row's 65% limit.
BlockPtr kv(QString label, QString value, double size, bool bold) {
    auto r = row({{text(std::move(label), {.size = size, .bold = bold}), 0},
                  {text(std::move(value), {.size = size, .bold = bold, .align = Align::end}), -1}},
                 true);
    return std::make_shared<PaddedBlock>(r, 0.5);
}

BlockPtr row(std::vector<RowChild> children, bool centreVertically) {
    return std::make_shared<RowBlock>(std::move(children), centreVertically);
}

BlockPtr table(std::vector<double> widths, std::vector<QString> header,
               std::vector<std::vector<TableCell>> rows, double size, double minRowHeight) {
    auto shape = std::make_shared<const TableShape>(TableShape{std::move(widths), size, minRowHeight});
    Blocks out;
    std::vector<TableCell> head;
    for (auto& h : header) head.push_back({std::move(h), Align::center});
    out.push_back(std::make_shared<TableRowBlock>(shape, std::move(head), true));
    for (auto& r : rows) out.push_back(std::make_shared<TableRowBlock>(shape, std::move(r), false));
    return std::make_shared<TableBlock>(std::move(out));
}

QByteArray rollPdf(const PrintFonts& fonts, const PdfMeta& meta, double widthPt, double marginPt,
                   const Blocks& body) {
    Writer w(fonts, meta);
    const auto content = column(body);
    const double inner = widthPt - 2 * marginPt;
    // Measured at the same inner width that is painted below. A body 300 points high with margins
    // of 10 makes a page of 320.
    const double h = content->height(w.ctx, inner) + 2 * marginPt;
    // The size must be set before the painter is created, since that opens the first page.
    w.setPage(QSizeF(widthPt, h));
    QPainter p(w.pdf.get());
    w.beginPainting(p);
    content->paint(w.ctx, p, marginPt, marginPt, inner);
    p.end();
    return w.finish();
}

QByteArray a4Pdf(const PrintFonts& fonts, const PdfMeta& meta, double marginX, double marginY,
                 const Blocks& body, const PageFooter* footer) {
    Writer w(fonts, meta);
    w.setPage(QSizeF(kA4Width, kA4Height));
    const double inner = kA4Width - 2 * marginX;
    // Reserves one footer line plus 4 points at the bottom. The text "0" merely stands in for the
    // height, so a footer that wraps would need more than this band.
    const double band = footer ? text("0", {.size = footer->size})->height(w.ctx, inner) + 4 : 0;
    const double top = marginY, bottom = kA4Height - marginY - band;

    Blocks flat;
    for (const auto& b : body) flatten(b, flat);
    struct Placed {
        BlockPtr block;
        double y;
    };
    std::vector<std::vector<Placed>> pages(1);
    double y = top;
    for (const auto& b : flat) {
        const double h = b->height(w.ctx, inner);
        // A block that does not fit moves to a new page, unless the current one is still empty.
        // Without that second test, a block taller than a page would leave an empty page before
        // it.
        if (y + h > bottom && !pages.back().empty()) {
            pages.emplace_back();
            y = top;
            if (dynamic_cast<const SpaceBlock*>(b.get())) continue;  // no gap at the top of a page
        }
        pages.back().push_back({b, y});
        y += h;
    }

    QPainter p(w.pdf.get());
    w.beginPainting(p);
    // Pages are laid out in full before painting starts, because the footer is given the total
    // number of pages.
    const int count = int(pages.size());
    for (int i = 0; i < count; ++i) {
        // The painter opened the first page itself, so a new one is needed from the second on.
        if (i) w.pdf->newPage();
        for (const auto& placed : pages[i]) placed.block->paint(w.ctx, p, marginX, placed.y, inner);
        if (footer) {
            const auto t = text(footer->text(i + 1, count),
                                {.size = footer->size, .align = Align::end, .color = footer->color});
            const double th = t->height(w.ctx, inner);
            // The footer is centred in the reserved band below the content, and Align::end puts it
            // at the left edge.
            t->paint(w.ctx, p, marginX, bottom + (band - th) / 2, inner);
        }
    }
    p.end();
    return w.finish();
}

}  // namespace zv
