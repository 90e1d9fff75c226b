/*
 * Renders a widget into a paint device that keeps no pixels, only the texts drawn, with their
 * place, colour and font. QPainter asks the device for its metrics and its engine, then sends the
 * engine state changes and text items; the engine applies the latest state to each text.
 * shownLeftToRight builds on that record, sorting the pieces into lines by their height and then
 * by their left edge.
 */
#include "support/text_probe.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QRegularExpression>
#include <QWidget>
#include <algorithm>

namespace zv::test {

namespace {

class RecordingEngine final : public QPaintEngine {
  public:
    // QPainter emulates what an engine says it lacks; claiming all features keeps the transform as
    // state, which updateState picks up.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // Only the parts flagged dirty are read; the others keep their value from an earlier call.
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & QPaintEngine::DirtyTransform) transform_ = state.transform();
        if (state.state() & QPaintEngine::DirtyPen) color_ = state.pen().color();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        if (item.text().trimmed().isEmpty()) return;
        // The point given is the baseline's start, so the top lies one ascent above it: at (10,
        // 30) with ascent 12, descent 4 and width 50 the box is (10, 18), 50 by 16, before the
        // transform.
        const QRectF local(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        texts.append({item.text(), transform_.mapRect(local), color_, item.font()});
    }
    Type type() const override { return QPaintEngine::User; }

    QList<DrawnText> texts;

  private:
    QTransform transform_;
    QColor color_;
};

class RecordingDevice final : public QPaintDevice {
  public:
    explicit RecordingDevice(QSize size) : size_(size) {}
    QPaintEngine* paintEngine() const override { return &engine; }
    // Mutable because paintEngine() is const yet must give out a pointer the painter can write
    // through.
    mutable RecordingEngine engine;

  protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth:
                return size_.width();
            case PdmHeight:
                return size_.height();
            case PdmWidthMM:
                // Millimetres at 96 dots per inch, 25.4 / 96 kept in whole numbers: 420 pixels
                // give 111.
                return size_.width() * 254 / 960;
            case PdmHeightMM:
                return size_.height() * 254 / 960;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDepth:
                return 32;
            case PdmNumColors:
                return 0x7fffffff;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return int(devicePixelRatioFScale());
            default:
                return 0;
        }
    }

  private:
    QSize size_;
};

}  // namespace

QList<DrawnText> drawnTexts(QWidget* widget) {
    RecordingDevice device(widget->size());
    // DrawChildren alone leaves out the window background; the zero offset keeps the boxes in the
    // widget's own coordinates.
    widget->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    return device.engine.texts;
}

QString shownLeftToRight(QWidget* widget) {
    QList<DrawnText> all = drawnTexts(widget);
    std::sort(all.begin(), all.end(),
              [](const DrawnText& a, const DrawnText& b) { return a.box.center().y() < b.box.center().y(); });
    // Pieces whose middles lie within a few pixels of each other vertically make one line.
    QList<QList<DrawnText>> lines;
    double lineY = -1e9;
    for (const auto& t : all) {
        // Measured from the line's first piece, not the previous one, so a line can't drift
        // downwards: middles at 10, 13 and 15 give one line of 10 and 13 and a new one at 15.
        if (lines.isEmpty() || t.box.center().y() - lineY > 4) {
            lines.append(QList<DrawnText>());
            lineY = t.box.center().y();
        }
        lines.back().append(t);
    }
    // Blanks go, and so do the invisible direction marks and isolates, so expected strings need
    // neither: "02:05 PM" comes out as "02:05PM".
    static const QRegularExpression blanks(QStringLiteral("[\\s\\x{2066}-\\x{2069}\\x{200E}\\x{200F}]"));
    QStringList out;
    for (auto& pieces : lines) {
        std::sort(pieces.begin(), pieces.end(),
                  [](const DrawnText& a, const DrawnText& b) { return a.box.left() < b.box.left(); });
        QString line;
        for (const auto& p : pieces) line += QString(p.text).remove(blanks);
        out << line;
    }
    return out.join(u'\n');
}

}  // namespace zv::test
