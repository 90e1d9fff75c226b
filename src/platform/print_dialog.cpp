/*
 * Prints a PDF by rendering its pages to images and painting them on a QPrinter. The coroutine
 * printPdfPages asks a PageJob for one page at a time and awaits the outcome before asking for the
 * next, so painting stays on the job's worker thread while the caller's event loop keeps running.
 * The desktop dialog and the test fake set up a printer in their own way and then share that path.
 * They pass the printer by reference and await the job, so it lives in their coroutine frame until
 * the work is done. The job has to be finished after its last page, because ending the painter
 * completes the output.
 */
#include "platform/print_dialog.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QPromise>
#include <QThreadPool>
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <type_traits>

#include "platform/await_signal.h"
#include "platform/pdf_load.h"

namespace zv {

namespace {

// Outcome of one page. noPrinter means that the painter could not begin or that a new page was
// refused; badPage means that the document did not load, the page has no size or the rendering
// came back null.
enum class PageStep { printed, noPrinter, badPage };

// One job's pages, all on one thread of its own: the painter, the printer's output file and each
// page's document are begun, used and closed there, never on the UI thread.
class PageJob {
  public:
    PageJob(QPrinter& printer, QString pdfFile) : printer_(printer), pdfFile_(std::move(pdfFile)) {
        thread_.setMaxThreadCount(1);
        thread_.setExpiryTimeout(-1);  // the same thread for every step
    }

    // `first` must be true for the job's opening call and false afterwards, whatever the index:
    // pages 2 to 4 run as (2, true), (3, false), (4, false).
    QFuture<PageStep> page(int index, bool first) {
        return run([this, index, first] { return paint(index, first); });
    }
    // Ends the painter where it began: the printer's output is complete then.
    QFuture<bool> finish() {
        // An inactive painter has nothing to end and counts as success, which covers a job whose
        // first begin() failed.
        return run([this] { return !painter_.isActive() || painter_.end(); });
    }

  private:
    template <typename F>
    QFuture<std::invoke_result_t<F>> run(F step) {
        // QPromise can only be moved, so a shared pointer lets the queued lambda hold it.
        auto promise = std::make_shared<QPromise<std::invoke_result_t<F>>>();
        auto future = promise->future();
        promise->start();
        thread_.start([promise, step] {
            promise->addResult(step());
            promise->finish();
        });
        return future;
    }

    PageStep paint(int index, bool first) {
        // begin() already opens the first sheet, so newPage() is for later pages; calling it on
        // the first would leave a blank sheet.
        if (first ? !painter_.begin(&printer_) : !printer_.newPage()) return PageStep::noPrinter;
        QPdfDocument doc;  // this thread's own
        if (doc.load(pdfFile_) != QPdfDocument::Error::None) return PageStep::badPage;
        const QSizeF pt = doc.pagePointSize(index);
        if (pt.isEmpty()) return PageStep::badPage;
        const double deviceDpi = printer_.resolution();
        const QRectF paper = printer_.paperRect(QPrinter::DevicePixel);
        const QSizeF natural = pt * (deviceDpi / 72.0);
        // The tighter side decides: an A4 page of 595 x 842 points on Letter paper of 612 x 792
        // gets min(1.03, 0.94) = 0.94.
        double fit = std::min(paper.width() / natural.width(), paper.height() / natural.height());
        // This also caps the factor at 1, so a small page on large paper is not enlarged.
        if (fit > 0.995) fit = 1;  // the same paper but for whole points: the page's own size
        const double imageDpi = std::min<double>(deviceDpi, kMaxPageDpi);
        // A4 width at 300 dpi is 595 * 300 / 72, about 2479 pixels. On a 1200 dpi printer that
        // image is stretched over some 9917 device pixels when it is drawn.
        QImage image = doc.render(index, (pt * (fit * imageDpi / 72.0)).toSize());
        if (image.isNull()) return PageStep::badPage;
        {
            // On white paper: without an alpha channel the printer gets half the data.
            QPainter white(&image);
            // Fills behind what is already drawn. The enclosing block ends this painter before the
            // image is converted.
            white.setCompositionMode(QPainter::CompositionMode_DestinationOver);
            white.fillRect(image.rect(), Qt::white);
        }
        image.convertTo(QImage::Format_RGB32);
        painter_.drawImage(QRectF(QPointF(0, 0), natural * fit), image);
        return PageStep::printed;
    }

    QPrinter& printer_;
    const QString pdfFile_;
    QPainter painter_;
    QThreadPool thread_;  // last, so it goes first: it waits for a step still running
};

}  // namespace

QCoro::Task<void> printPdfPages(QPrinter& printer, QByteArray pdf, int first, int last,
                                QPointer<QWidget> window) {
    // A QPointer is null both when no window was given and when the window has gone, so the
    // difference is recorded at the start.
    const bool watched = !window.isNull();
    LoadedPdf loaded(pdf);
    const int count = loaded.doc().pageCount();
    // With 5 pages, both -1 and 9 become 4.
    if (last < 0 || last >= count) last = count - 1;
    first = std::max(first, 0);

    auto job = std::make_unique<PageJob>(printer, loaded.fileName());
    PageStep failure = PageStep::printed;
    for (int i = first; i <= last; ++i) {
        const QFuture<PageStep> step = job->page(i, i == first);
        const PageStep done = co_await step;
        if (done != PageStep::printed) {
            failure = done;
            break;
        }
        if (watched && !window) break;  // the program is closing
    }
    // Reached after a failed page and after a closing window too, so the painter is ended on its
    // own thread before an exception leaves here.
    const QFuture<bool> closing = job->finish();
    const bool ended = co_await closing;
    if (failure == PageStep::badPage) throw std::runtime_error("page could not be rendered");
    if (failure == PageStep::noPrinter || !ended) throw std::runtime_error("printer could not print");
}

QCoro::Task<void> QtPrintDialog::printPdf(QString jobName, QByteArray pdf) {
    const int pages = LoadedPdf(pdf).doc().pageCount();

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    printer.setFullPage(true);
    QPrintDialog* dialog = new QPrintDialog(&printer, parent_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(jobName);
    dialog->setMinMax(1, pages);
    QPointer<QPrintDialog> guard(dialog);
    // Stays Rejected if the dialog is destroyed without finishing, and then nothing is printed.
    int result = QDialog::Rejected;
    QObject::connect(dialog, &QDialog::finished, [&result](int r) { result = r; });
    dialog->open();
    // Waits on both signals because a dialog deleted along with its parent may not emit finished.
    while (guard && guard->isVisible()) {
        AnySignal closed;
        closed.on(dialog, &QDialog::finished).on(dialog, &QObject::destroyed);
        co_await closed;
    }
    if (result != QDialog::Accepted) co_return;

    const bool range = printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0;
    // The dialog counts pages from 1 and printPdfPages from 0: pages 2 to 4 become 1 to 3, and
    // without a range -1 means to the end.
    const int first = range ? printer.fromPage() - 1 : 0;
    const int last = range ? printer.toPage() - 1 : -1;
    const QPointer<QWidget> window = parent_;
    co_await printPdfPages(printer, pdf, first, last, window);
}

QCoro::Task<void> FakePrintDialog::printPdf(QString jobName, QByteArray pdf) {
    jobs.push_back({jobName, pdf});
    if (printInto.isEmpty()) co_return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(printInto);
    printer.setResolution(resolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setFullPage(true);
    printer.setDocName(jobName);
    const QPointer<QWidget> noWindow;
    co_await printPdfPages(printer, pdf, 0, -1, noWindow);
}

}  // namespace zv
