/*
 * Writes the bytes to a temporary file, flushes them and loads the document by file name, throwing
 * when any step fails.
 */
#include "platform/pdf_load.h"

#include <stdexcept>

namespace zv {

LoadedPdf::LoadedPdf(const QByteArray& pdf) {
    if (!file_.open() || file_.write(pdf) != pdf.size() || !file_.flush())
        throw std::runtime_error("PDF could not be buffered");
    if (doc_.load(file_.fileName()) != QPdfDocument::Error::None ||
        doc_.status() != QPdfDocument::Status::Ready)
        throw std::runtime_error("unreadable PDF");
}

}  // namespace zv
