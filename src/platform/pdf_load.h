#pragma once

#include <QByteArray>
#include <QPdfDocument>
#include <QTemporaryFile>

namespace zv {

// PDF bytes opened for rendering. Loading from a device waits for more data forever when the
// bytes are broken, so they go through a temporary file, which loads at once and reports a
// broken document; the file lives as long as the document. Throws std::runtime_error when the
// bytes are no readable PDF.
class LoadedPdf {
  public:
    explicit LoadedPdf(const QByteArray& pdf);
    QPdfDocument& doc() { return doc_; }
    // Where the bytes are, for a document of another thread to load.
    QString fileName() const { return file_.fileName(); }

  private:
    QTemporaryFile file_;
    QPdfDocument doc_;
};

}  // namespace zv
