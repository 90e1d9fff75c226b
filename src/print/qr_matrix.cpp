/*
 * Encodes text with libqrencode and copies the modules into a plain QrMatrix.
 */
#include "print/qr_matrix.h"

#include <qrencode.h>

#include <stdexcept>

namespace zv {

QrMatrix qrMatrix(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets the library pick the smallest symbol that fits.
    QRcode* code = QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_L);
    if (!code) throw std::runtime_error("QR code could not be made");
    QrMatrix m;
    m.size = code->width;
    m.dark.reserve(std::size_t(code->width) * code->width);
    // The low bit tells dark from light; the higher bits are masked off.
    for (int i = 0; i < code->width * code->width; ++i) m.dark.push_back(code->data[i] & 1);
    QRcode_free(code);
    return m;
}

}  // namespace zv
