#pragma once

// Thermal printers get pictures only: every page becomes a 1-bit image and is sent as
// GS v 0 raster bands, so Arabic shaping never depends on the printer's code pages.

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zv {

// One page as packed 1-bit rows; the leftmost dot is the high bit, a set bit is black.
class MonoImage {
  public:
    MonoImage() = default;
    // Takes the packed rows as they are: bytesPerRow(width) * height bytes.
    MonoImage(int width, int height, std::vector<uint8_t> data);

    static int bytesPerRow(int width) { return (width + 7) / 8; }

    // From an RGBA bitmap (4 bytes a pixel, rows without padding). A narrower source is
    // centred, a wider one keeps its left edge and loses what lies past targetWidth.
    // Throws std::invalid_argument when the bitmap holds fewer bytes than its size needs.
    static MonoImage fromRgba(std::span<const uint8_t> rgba, int srcWidth, int srcHeight, int targetWidth);

    int width() const { return width_; }
    int height() const { return height_; }
    int bytesPerRow() const { return bytesPerRow(width_); }
    // The packed rows; a trimmed image shares the bytes of the image it came from.
    std::span<const uint8_t> data() const;
    bool dot(int x, int y) const;

    // Cut below the last inked row, keeping up to 8 white rows under it.
    MonoImage trimBottom() const;

  private:
    int width_ = 0;
    int height_ = 0;
    std::shared_ptr<const std::vector<uint8_t>> bits_;
};

// Collects one ESC/POS stream.
class EscPos {
  public:
    // init, centre, the bands of every image in order, feed, cut, and the drawer pulse last.
    static QByteArray document(const std::vector<MonoImage>& images, bool drawer);

    void init();                          // ESC @
    void align();                         // ESC a 1: centred
    void raster(const MonoImage& image);  // GS v 0 bands of at most 128 rows
    void feed();                          // ESC d 4
    void cut();                           // GS V 66 0: partial cut after feeding to the cutter
    void openDrawer();                    // ESC p 0 25 250: pin 2, 50 ms on, 500 ms off

    QByteArray bytes() const { return buf_; }

    static constexpr int kBandRows = 128;

  private:
    void add(std::initializer_list<uint8_t> values);
    QByteArray buf_;
};

}  // namespace zv
