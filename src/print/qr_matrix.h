#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace zv {

// The modules of a QR code of the text (UTF-8, error correction L), row by row; true is dark.
struct QrMatrix {
    int size = 0;
    std::vector<bool> dark;
    bool at(int row, int col) const { return dark[std::size_t(row) * size + col]; }
};
// Throws std::runtime_error when the text cannot be encoded.
QrMatrix qrMatrix(const QString& text);

}  // namespace zv
