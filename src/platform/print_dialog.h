#pragma once

// The system print dialog for a finished PDF.

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

namespace zv {

class PrintDialog {
  public:
    virtual ~PrintDialog() = default;
    // Shows the dialog for the document under the job name; completes when it closes.
    // Whether the user printed or cancelled is not reported.
    virtual QCoro::Task<void> printPdf(QString jobName, QByteArray pdf) = 0;
};

// The desktop dialog: QtPrintSupport, pages rendered through QtPdf at the printer's resolution.
class QtPrintDialog final : public PrintDialog {
  public:
    explicit QtPrintDialog(QWidget* parent = nullptr) : parent_(parent) {}
    QCoro::Task<void> printPdf(QString jobName, QByteArray pdf) override;

  private:
    QPointer<QWidget> parent_;
};

// For tests: keeps every job.
class FakePrintDialog final : public PrintDialog {
  public:
    struct Job {
        QString name;
        QByteArray pdf;
    };
    QCoro::Task<void> printPdf(QString jobName, QByteArray pdf) override;
    std::vector<Job> jobs;
};

}  // namespace zv
