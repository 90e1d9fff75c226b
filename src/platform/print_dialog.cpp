#include "platform/print_dialog.h"

#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <stdexcept>

#include "platform/await_signal.h"
#include "platform/pdf_load.h"

namespace zv {

QCoro::Task<void> QtPrintDialog::printPdf(QString jobName, QByteArray pdf) {
    LoadedPdf loaded(pdf);
    QPdfDocument& doc = loaded.doc();

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    printer.setFullPage(true);
    QPrintDialog* dialog = new QPrintDialog(&printer, parent_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(jobName);
    dialog->setMinMax(1, doc.pageCount());
    QPointer<QPrintDialog> guard(dialog);
    int result = QDialog::Rejected;
    QObject::connect(dialog, &QDialog::finished, [&result](int r) { result = r; });
    dialog->open();
    while (guard && guard->isVisible()) {
        AnySignal closed;
        closed.on(dialog, &QDialog::finished);
        co_await closed;
    }
    if (result != QDialog::Accepted) co_return;

    int first = 0, last = doc.pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage() - 1;
        last = std::min(last, printer.toPage() - 1);
    }
    QPainter painter;
    if (!painter.begin(&printer)) throw std::runtime_error("printer could not start");
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    for (int i = first; i <= last; ++i) {
        if (i > first) printer.newPage();
        const QSizeF pt = doc.pagePointSize(i);
        const double scale = std::min(paper.width() / pt.width(), paper.height() / pt.height());
        const QSize px((pt * scale).toSize());
        painter.drawImage(QPointF(0, 0), doc.render(i, px));
    }
    painter.end();
}

QCoro::Task<void> FakePrintDialog::printPdf(QString jobName, QByteArray pdf) {
    jobs.push_back({jobName, pdf});
    co_return;
}

}  // namespace zv
