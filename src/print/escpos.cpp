/*
 * Turns rendered bitmaps into one-bit images, and those into a stream of ESC/POS printer commands.
 * fromRgba packs the pixels, trimBottom drops empty paper at the end, and document wraps the
 * images in setup, feed and cut commands. Copies of an image share one read-only bit buffer, so
 * trimming changes only the height.
 */
#include "print/escpos.h"

#include <algorithm>
#include <stdexcept>

namespace zv {

MonoImage::MonoImage(int width, int height, std::vector<uint8_t> data)
    : width_(width), height_(height), bits_(std::make_shared<const std::vector<uint8_t>>(std::move(data))) {
    // Checked once here so that data and dot can rely on full rows; extra bytes after the last row
    // are accepted.
    if (bits_->size() < size_t(bytesPerRow()) * size_t(height_))
        throw std::invalid_argument("packed rows shorter than the image");
}

std::span<const uint8_t> MonoImage::data() const {
    if (!bits_) return {};
    return std::span<const uint8_t>(bits_->data(), size_t(bytesPerRow()) * size_t(height_));
}

// The leftmost dot is the highest bit: x = 10 reads byte 1 with mask 0x20. x and y must lie inside
// the image.
bool MonoImage::dot(int x, int y) const {
    return (*bits_)[size_t(y) * bytesPerRow() + x / 8] & (0x80 >> (x % 8));
}

MonoImage MonoImage::fromRgba(std::span<const uint8_t> rgba, int srcWidth, int srcHeight, int targetWidth) {
    const size_t need = size_t(std::max(srcWidth, 0)) * size_t(std::max(srcHeight, 0)) * 4;
    if (srcWidth < 0 || srcHeight < 0 || targetWidth <= 0 || rgba.size() < need)
        throw std::invalid_argument("bitmap shorter than its size");
    const int bpr = bytesPerRow(targetWidth);
    std::vector<uint8_t> out(size_t(bpr) * size_t(srcHeight), 0);
    // A narrower bitmap is centred, so 300 dots on 384 start at 42; a wider one loses its
    // right-hand columns.
    const int offset = srcWidth < targetWidth ? (targetWidth - srcWidth) / 2 : 0;
    const int columns = std::min(srcWidth, targetWidth - offset);
    for (int y = 0; y < srcHeight; ++y) {
        const uint8_t* px = rgba.data() + size_t(y) * size_t(srcWidth) * 4;
        uint8_t* row = out.data() + size_t(y) * bpr;
        for (int x = 0; x < columns; ++x, px += 4) {
            if (px[3] == 0) continue;  // fully transparent counts as paper
            // Pure red has level 76 and prints, while a grey of 200 stays paper.
            const int level = (299 * px[0] + 587 * px[1] + 114 * px[2]) / 1000;
            if (level < 160) {
                const int dx = x + offset;
                row[dx / 8] |= uint8_t(0x80 >> (dx % 8));
            }
        }
    }
    return MonoImage(targetWidth, srcHeight, std::move(out));
}

MonoImage MonoImage::trimBottom() const {
    if (height_ <= 0) return *this;
    const int bpr = bytesPerRow();
    int last = height_ - 1;
    auto blank = [&](int y) {
        const uint8_t* row = bits_->data() + size_t(y) * bpr;
        return std::all_of(row, row + bpr, [](uint8_t b) { return b == 0; });
    };
    while (last > 0 && blank(last)) --last;
    MonoImage out = *this;  // shares the bits
    // Keeps up to eight blank rows below the last inked one: ink ending at row 99 gives height
    // 108. A blank image shrinks to at most 9 rows.
    out.height_ = std::clamp(last + 9, 1, height_);
    return out;
}

void EscPos::add(std::initializer_list<uint8_t> values) {
    for (uint8_t v : values) buf_.append(char(v));
}

void EscPos::init() {
    add({0x1B, 0x40});
}
void EscPos::align() {
    add({0x1B, 0x61, 0x01});
}
void EscPos::feed() {
    add({0x1B, 0x64, 0x04});
}
void EscPos::cut() {
    add({0x1D, 0x56, 0x42, 0x00});
}
void EscPos::openDrawer() {
    add({0x1B, 0x70, 0x00, 0x19, 0xFA});
}

void EscPos::raster(const MonoImage& image) {
    const int bpr = image.bytesPerRow();
    const auto data = image.data();
    for (int start = 0; start < image.height(); start += kBandRows) {
        const int rows = std::min(kBandRows, image.height() - start);
        // Bytes per row and row count go low byte first and must match the data that follows, or
        // the printer would read image bytes as commands.
        add({0x1D, 0x76, 0x30, 0x00, uint8_t(bpr & 0xFF), uint8_t(bpr >> 8), uint8_t(rows & 0xFF),
             uint8_t(rows >> 8)});
        buf_.append(reinterpret_cast<const char*>(data.data()) + size_t(start) * bpr, qsizetype(rows) * bpr);
    }
}

QByteArray EscPos::document(const std::vector<MonoImage>& images, bool drawer) {
    EscPos p;
    qsizetype size = 16;
    for (const auto& img : images) size += qsizetype(img.data().size()) + 8 * (img.height() / kBandRows + 1);
    p.buf_.reserve(size);
    // The reset comes first because it would undo the centring.
    p.init();
    p.align();
    for (const auto& img : images) p.raster(img);
    p.feed();
    p.cut();
    if (drawer) p.openDrawer();
    return p.bytes();
}

}  // namespace zv
