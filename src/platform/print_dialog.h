#pragma once

// The system print dialog for a finished PDF.

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

class QPrinter;

namespace zv {

class PrintDialog {
  public:
    virtual ~PrintDialog() = default;
    // Shows the dialog for the document under the job name; completes when it closes.
    // Whether the user printed or cancelled is not reported.
    virtual QCoro::Task<void> printPdf(QString jobName, QByteArray pdf) = 0;
};

// A page is drawn as an image of at most this resolution: enough for text and QR codes on any
// office printer, where the 1200 dpi of a high-resolution printer would make an A4 page of half
// a gigabyte.
inline constexpr int kMaxPageDpi = 300;

// Prints pages first to last (from 0; last < 0: to the end) of the PDF on the printer. Each
// page is rendered at the printer's resolution, at most kMaxPageDpi, and drawn at its own size
// from the paper's top left corner, shrunk only where the paper is smaller (a roll receipt stays
// the roll's width). Rendering and painting run on a thread of the job's own, a page a step, so
// the event loop runs all the while. When a window was given and it goes away (the program is
// closing), the job ends with the pages it has. Throws std::runtime_error when the bytes are no
// readable PDF, the printer does not start or a page cannot be rendered.
QCoro::Task<void> printPdfPages(QPrinter& printer, QByteArray pdf, int first, int last,
                                QPointer<QWidget> window);

// The desktop dialog: QtPrintSupport, pages through printPdfPages.
class QtPrintDialog final : public PrintDialog {
  public:
    explicit QtPrintDialog(QWidget* parent = nullptr) : parent_(parent) {}
    QCoro::Task<void> printPdf(QString jobName, QByteArray pdf) override;

  private:
    QPointer<QWidget> parent_;
};

// For tests: keeps every job. With `printInto` set, a job is also printed as the desktop dialog
// prints it after Print: through printPdfPages into that PDF file, on A4 at `resolution`.
class FakePrintDialog final : public PrintDialog {
  public:
    struct Job {
        QString name;
        QByteArray pdf;
    };
    QCoro::Task<void> printPdf(QString jobName, QByteArray pdf) override;
    std::vector<Job> jobs;
    QString printInto;
    int resolution = kMaxPageDpi;
};

}  // namespace zv
