#pragma once

// File dialogs of the platform. Saving a document is how the desktop shares it.

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

namespace zv {

class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    // Asks where to save the bytes, offering the suggested file name, and writes them there.
    // Gives the chosen path, or nothing when the user cancelled. A failed write throws.
    virtual QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName,
                                                         QByteArray bytes) = 0;
};

class QtFileDialogs final : public FileDialogs {
  public:
    explicit QtFileDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName,
                                                 QByteArray bytes) override;

  private:
    QPointer<QWidget> parent_;
};

// For tests: keeps what would have been saved; answers with a path under /fake or, when
// cancel is set, with nothing.
class FakeFileDialogs final : public FileDialogs {
  public:
    struct Saved {
        QString title;
        QString name;
        QByteArray bytes;
    };
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName,
                                                 QByteArray bytes) override;
    std::vector<Saved> saved;
    bool cancel = false;
};

}  // namespace zv
