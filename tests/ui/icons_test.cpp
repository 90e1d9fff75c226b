#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <map>

#include "ui/icons.h"

namespace zv {
namespace {

// The sizes the icons are drawn at on screen and in the two pixel ratios of the displays: a whole
// scale, the 24-unit grid doubled, and a fractional one where anti-aliasing shows every change.
struct Rendering {
    int size;
    qreal dpr;
    bool filled;
};
const Rendering kRenderings[] = {
    {16, 1.0, false}, {16, 1.0, true}, {24, 2.0, false}, {24, 2.0, true}, {18, 1.5, false}, {18, 1.5, true},
};
const QColor kInk(0x1E, 0x88, 0xE5);
constexpr int kLastIcon = int(Icon::Send);

QImage render(Icon icon, const Rendering& r) {
    return iconPixmap(icon, kInk, r.size, r.filled, r.dpr).toImage().convertToFormat(QImage::Format_ARGB32);
}

// One digest of an icon's pixels in every rendering.
QByteArray digest(Icon icon) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const Rendering& r : kRenderings) {
        const QImage image = render(icon, r);
        hash.addData(QByteArray::number(image.width()) + 'x' + QByteArray::number(image.height()));
        for (int y = 0; y < image.height(); ++y)
            hash.addData(
                QByteArrayView(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4));
    }
    return hash.result().toHex();
}

QString knownFile() {
    return QStringLiteral(ZV_TEST_FILES "/icon_pixels.txt");
}

// The known digests, one line an icon: its number in the enumeration and the digest.
std::map<int, QByteArray> knownDigests() {
    std::map<int, QByteArray> known;
    QFile file(knownFile());
    if (!file.open(QIODevice::ReadOnly)) return known;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2) known[parts[0].toInt()] = parts[1];
    }
    return known;
}

// A picture of an icon's renderings side by side, to look at when its pixels changed.
void saveSheet(Icon icon, const QString& path) {
    QImage sheet(6 * 48, 48, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    int x = 0;
    for (const Rendering& r : kRenderings) {
        p.drawImage(x, 0, render(icon, r));
        x += 48;
    }
    p.end();
    sheet.save(path);
}

// Every icon is drawn to the same pixels as the drawing the known file was made with, outlined and
// solid (ZARVELA_WRITE_GOLDEN=1 writes it anew).
TEST(Icons, EveryIconDrawsThePixelsOfTheKnownFile) {
    if (qEnvironmentVariableIsSet("ZARVELA_WRITE_GOLDEN")) {
        QFile file(knownFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int i = 0; i <= kLastIcon; ++i) file.write(QByteArray::number(i) + ' ' + digest(Icon(i)) + '\n');
        return;
    }
    const auto known = knownDigests();
    ASSERT_EQ(int(known.size()), kLastIcon + 1);
    for (int i = 0; i <= kLastIcon; ++i) {
        const QByteArray drawn = digest(Icon(i));
        if (drawn == known.at(i)) continue;
        const QString path = QDir::temp().filePath(QStringLiteral("zv-icon-%1.png").arg(i));
        saveSheet(Icon(i), path);
        ADD_FAILURE() << "icon " << i << " draws other pixels; drawn now: " << path.toStdString();
    }
}

// Each icon shows something in both forms, and no two icons look alike.
TEST(Icons, EveryIconIsInkedAndTellsFromTheOthers) {
    std::map<QByteArray, int> seen;
    for (int i = 0; i <= kLastIcon; ++i) {
        for (bool filled : {false, true}) {
            const QImage image = render(Icon(i), {24, 1.0, filled});
            int inked = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) inked += qAlpha(image.pixel(x, y)) > 128;
            EXPECT_GT(inked, 10) << "icon " << i << (filled ? " solid" : " outlined");
        }
        const QImage outline = render(Icon(i), {24, 1.0, false});
        const QByteArray key(reinterpret_cast<const char*>(outline.constBits()), outline.sizeInBytes());
        const auto [at, fresh] = seen.emplace(key, i);
        EXPECT_TRUE(fresh) << "icon " << i << " looks like icon " << at->second;
    }
}

}  // namespace
}  // namespace zv
