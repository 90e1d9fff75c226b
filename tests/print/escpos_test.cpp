/*
 * Compares printer byte streams and one-bit page images with values written out by hand, so a
 * change in the command layout or in the dot rules shows up as a failure. Helpers make two kinds
 * of input: packed rows with recognisable bytes, and RGBA bitmaps with chosen pixels inked.
 * MonoImage turns pixels into dots, EscPos cuts images into bands with headers, and the last tests
 * send a freshly painted PDF through rasterizePdf and probe single dots.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include "support/wait.h"

#include "print/escpos.h"
#include "print/pdf_raster.h"

using namespace zv;

namespace {

QByteArray hex(const char* h) {
    return QByteArray::fromHex(h);
}

// Packed rows whose every byte tells its row, so a band taken from the wrong rows shows.
MonoImage rowNumbered(int width, int height) {
    const int bpr = MonoImage::bytesPerRow(width);
    std::vector<uint8_t> bits(size_t(bpr) * height);
    // The cast keeps the low eight bits. Row 0 starts with 0 and row 128 with 896 mod 256 = 128,
    // so the second band can't pass for the first.
    for (int y = 0; y < height; ++y)
        for (int b = 0; b < bpr; ++b) bits[size_t(y) * bpr + b] = uint8_t(y * 7 + b);
    return MonoImage(width, height, bits);
}

// Copies a slice of whole packed rows. Nothing is bounds-checked, so first + count must stay
// within the image height.
QByteArray rows(const MonoImage& img, int first, int count) {
    const auto d = img.data();
    return QByteArray(reinterpret_cast<const char*>(d.data()) + first * img.bytesPerRow(),
                      count * img.bytesPerRow());
}

// A W x H RGBA bitmap of one colour, with optional black pixels.
struct Bitmap {
    int w, h;
    std::vector<uint8_t> px;
    Bitmap(int w, int h, uint8_t r = 255, uint8_t g = 255, uint8_t b = 255, uint8_t a = 255) : w(w), h(h) {
        px.resize(size_t(w) * h * 4);
        for (size_t i = 0; i < px.size(); i += 4) px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = a;
    }
    // Sets alpha to 255 as well, because a fully transparent pixel counts as white whatever its
    // colour. The caller keeps x and y inside the bitmap.
    void ink(int x, int y) {
        uint8_t* p = &px[(size_t(y) * w + x) * 4];
        p[0] = p[1] = p[2] = 0, p[3] = 255;
    }
    MonoImage mono(int target) const { return MonoImage::fromRgba(px, w, h, target); }
};

}  // namespace

TEST(EscPos, EightyMillimetrePageOfThreeHundredRows) {
    const MonoImage page = rowNumbered(576, 300);
    for (bool drawer : {false, true}) {
        QByteArray want = hex("1b40") + hex("1b6101");
        // The header's last four bytes are two little-endian numbers: 0x0048 = 72 bytes per row
        // (576 / 8) and 0x0080 = 128 rows.
        want += hex("1d76300048008000") + rows(page, 0, 128);
        want += hex("1d76300048008000") + rows(page, 128, 128);
        // The last band holds what is left, 300 - 256 = 44 rows, which is 0x2c.
        want += hex("1d7630004800"
                    "2c00") +
                rows(page, 256, 44);
        want += hex("1b6404") + hex("1d564200");
        if (drawer) want += hex("1b700019fa");
        const QByteArray got = EscPos::document({page}, drawer);
        // A full band is 128 * 72 = 9216 bytes and the tail 44 * 72 = 3168, each behind an 8-byte
        // header. The size is compared first because it is easier to read than a byte mismatch.
        EXPECT_EQ(got.size(), 2 + 3 + 3 * 8 + 9216 * 2 + 3168 + 3 + 4 + (drawer ? 5 : 0));
        EXPECT_EQ(got, want) << "drawer " << drawer;
    }
}

TEST(EscPos, TwoPagesGiveTwoRunsOfBandsBeforeOneFeedAndCut) {
    const MonoImage a = rowNumbered(384, 10), b = rowNumbered(384, 130);
    // Bands don't run across pages: the first page gives a short band of 10 rows, and the second
    // starts a new one and splits into 128 + 2.
    const QByteArray want = hex("1b401b6101") + hex("1d76300030000a00") + rows(a, 0, 10) +
                            hex("1d76300030008000") + rows(b, 0, 128) + hex("1d76300030000200") +
                            rows(b, 128, 2) + hex("1b64041d564200");
    EXPECT_EQ(EscPos::document({a, b}, false), want);
}

TEST(EscPos, NoPagesStillInitialisesFeedsAndCuts) {
    EXPECT_EQ(EscPos::document({}, false), hex("1b401b61011b64041d564200"));
    EXPECT_EQ(EscPos::document({}, true), hex("1b401b61011b64041d5642001b700019fa"));
}

// When the height divides evenly, splitting must stop without a header for 0 rows. Calling raster
// directly also shows that it adds no initialise, feed or cut bytes.
TEST(EscPos, BandOfExactly128RowsHasNoEmptyTail) {
    const MonoImage page = rowNumbered(576, 128);
    EscPos p;
    p.raster(page);
    EXPECT_EQ(p.bytes(), hex("1d76300048008000") + rows(page, 0, 128));
}

// Levels below 160 print black. The noted levels fit weights of 0.299, 0.587 and 0.114: pure green
// gives about 150 and is black, cyan about 179 and is white. Alpha matters only when it is 0;
// blending (100, 180, 100) half and half with white would give about 201 and turn that case white.
TEST(MonoImage, GreyLevelThreshold) {
    struct Case {
        uint8_t r, g, b, a;
        bool black;
    } cases[] = {
        {159, 159, 159, 255, true}, {160, 160, 160, 255, false}, {0, 0, 0, 0, false},
        {0, 0, 0, 1, true},         {255, 255, 255, 0, false},   {255, 255, 255, 255, false},
        {255, 0, 0, 255, true},     {0, 255, 0, 255, true},      {0, 255, 255, 255, false},
        {255, 255, 0, 255, false},  {120, 200, 120, 128, false},  // level 167
        {100, 180, 100, 128, true},  // level 147; half transparent counts as opaque
    };
    for (const auto& c : cases) {
        // Eight equal pixels fill exactly one byte, so the result is either 0xFF or 0x00.
        const Bitmap bmp(8, 1, c.r, c.g, c.b, c.a);
        const MonoImage img = bmp.mono(8);
        EXPECT_EQ(img.data()[0], c.black ? 0xFF : 0x00)
            << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a);
    }
}

TEST(MonoImage, WidthNotAMultipleOfEightKeepsTheTailBitsClear) {
    const Bitmap black(383, 2, 0, 0, 0);
    const MonoImage img = black.mono(383);
    // 383 dots round up to 48 bytes. The first 47 bytes hold 376 dots, and the remaining 7 sit in
    // the high bits of the last byte, hence 0xFE.
    EXPECT_EQ(img.bytesPerRow(), 48);
    ASSERT_EQ(img.data().size(), 96u);
    EXPECT_EQ(img.data()[46], 0xFF);
    EXPECT_EQ(img.data()[47], 0xFE);  // dot 383 lies past the width
    EXPECT_EQ(img.data()[95], 0xFE);
    EscPos p;
    p.raster(img);
    EXPECT_EQ(p.bytes().left(8), hex("1d76300030000200"));
}

TEST(MonoImage, PlacementCentresNarrowSourcesAndCropsWideOnes) {
    struct Case {
        int srcWidth, target, firstDot, lastDot;
    } cases[] = {
        {500, 576, 38, 537},                      // centred: (576 - 500) / 2
        {501, 576, 37, 537},                      // the odd dot goes to the right
        {576, 576, 0, 575},  {600, 576, 0, 575},  // dots 576.. are lost
        {383, 384, 0, 382},
    };
    for (const auto& c : cases) {
        Bitmap bmp(c.srcWidth, 1);
        bmp.ink(0, 0);
        bmp.ink(c.srcWidth - 1, 0);
        // Marks the last dot that survives cropping. For 600 into 576 the ink at 599 is lost and
        // the one at 575 remains, so two dots are still found.
        if (c.srcWidth > c.target) bmp.ink(c.target - 1, 0);
        const MonoImage img = bmp.mono(c.target);
        ASSERT_EQ(img.width(), c.target);
        std::vector<int> inked;
        for (int x = 0; x < c.target; ++x)
            if (img.dot(x, 0)) inked.push_back(x);
        ASSERT_FALSE(inked.empty()) << c.srcWidth;
        EXPECT_EQ(inked.front(), c.firstDot) << c.srcWidth;
        EXPECT_EQ(inked.back(), c.lastDot) << c.srcWidth;
        EXPECT_EQ(inked.size(), 2u) << c.srcWidth;
    }
}

TEST(MonoImage, ShortBitmapFails) {
    // A 10 x 2 bitmap needs 80 bytes; this one is a single byte short.
    std::vector<uint8_t> px(4 * 10 * 2 - 1, 255);
    EXPECT_THROW(MonoImage::fromRgba(px, 10, 2, 16), std::invalid_argument);
}

TEST(MonoImage, TrimBottomKeepsEightWhiteRowsBelowTheLastInk) {
    struct Case {
        int height, inkRow, kept;  // inkRow -1: blank page
    } cases[] = {
        {400, 100, 109}, {400, 399, 400}, {400, -1, 9}, {400, 0, 9}, {400, 395, 400}, {5, -1, 5}, {1, -1, 1},
    };
    // The kept height is the ink row + 1 + 8, capped at the image height: row 100 gives 109, and
    // row 395 would give 404 but stays at 400. A blank page is cut as if row 0 were inked, giving
    // 9.
    for (const auto& c : cases) {
        Bitmap bmp(16, c.height);
        if (c.inkRow >= 0) bmp.ink(3, c.inkRow);
        const MonoImage img = bmp.mono(16);
        const MonoImage cut = img.trimBottom();
        EXPECT_EQ(cut.height(), c.kept) << c.height << "/" << c.inkRow;
        EXPECT_EQ(cut.width(), 16);
        EXPECT_EQ(cut.data().data(), img.data().data()) << "trimmed rows are shared, not copied";
        EXPECT_EQ(cut.data().size(), size_t(c.kept) * 2);
    }
}

namespace {
// A roll page of the printable width with a black bar near its top.
QByteArray barPdf(double widthMm, int pages) {
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QPdfWriter w(&buf);
    // At 72 dots per inch the painter's units are points, so the bar's coordinates can be read as
    // points. Resolution, page size and margins are set before the painter starts, so the first
    // page already has them.
    w.setResolution(72);
    w.setPageSize(QPageSize(QSizeF(widthMm, 60), QPageSize::Millimeter));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&w);
    for (int i = 0; i < pages; ++i) {
        if (i) w.newPage();
        p.fillRect(QRectF(0, 10, widthMm / 25.4 * 72 / 2, 10 + 5 * i), Qt::black);
    }
    // Ending the painter finishes the PDF in the buffer; returning the bytes earlier would hand
    // out an incomplete document.
    p.end();
    return out;
}
}  // namespace

TEST(RasterizePdf, PagesBecomeTrimmedImagesAtThePrinterWidth) {
    struct Case {
        int paperMm;
        double widthMm;
        int dots;
    } cases[] = {{80, 72, 576}, {58, 48, 384}};
    for (const auto& c : cases) {
        const auto images = test::wait(rasterizePdf(barPdf(c.widthMm, 2), c.paperMm));
        ASSERT_EQ(images.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            const MonoImage& img = images[i];
            EXPECT_EQ(img.width(), c.dots);
            // The bar ends 20 (then 25) points down: about 56 (70) dots, plus up to 8 white rows.
            const int barEnd = int((20 + 5 * i) * rollDpi(c.paperMm) / 72);
            EXPECT_NEAR(img.height(), barEnd + 8, 2) << c.paperMm << " page " << i;
            // Row 40 lies inside the bar, which starts 10 points down, at about dot 28, and row 10
            // lies above it. The bar covers half the width, so at 576 dots column 285 is inked and
            // column 291 is not.
            EXPECT_TRUE(img.dot(2, 40));
            EXPECT_TRUE(img.dot(c.dots / 2 - 3, 40));
            EXPECT_FALSE(img.dot(c.dots / 2 + 3, 40));
            EXPECT_FALSE(img.dot(2, 10));
        }
    }
    // 203.2 dpi is 8 dots per millimetre, which turns 72 mm into 576 dots and 48 mm into 384.
    EXPECT_DOUBLE_EQ(rollDpi(80), 203.2);
    EXPECT_DOUBLE_EQ(rollDpi(58), 203.2);
}

TEST(RasterizePdf, BytesThatAreNoPdfFail) {
    EXPECT_ANY_THROW(test::wait(rasterizePdf("not a pdf", 80)));
}
