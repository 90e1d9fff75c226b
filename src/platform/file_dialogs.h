#pragma once

// File dialogs of the platform. Saving a document is how the desktop shares it.

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <vector>

namespace zv {

// Who may read a saved file: everyone the folder lets in (a shared document), or its owner alone
// (a backup, which holds every record of the shop and the PINs' hashes).
enum class FileAccess { Folder, OwnerOnly };

// Replaces the file at `path` by the bytes, whole or not at all; false when that fails.
bool writeChosenFile(const QString& path, const QByteArray& bytes, FileAccess access);

class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    // Asks where to save the bytes, offering the suggested file name, and writes them there.
    // Gives the chosen path, or nothing when the user cancelled. A failed write throws.
    virtual QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName,
                                                         QByteArray bytes,
                                                         FileAccess access = FileAccess::Folder) = 0;
    // Asks for one file whose name ends in the extension (no dot) and reads it whole. Gives its
    // bytes, or nothing when the user picked none. A file that cannot be read throws.
    virtual QCoro::Task<std::optional<QByteArray>> openFile(QString title, QString extension) = 0;
};

class QtFileDialogs final : public FileDialogs {
  public:
    explicit QtFileDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName, QByteArray bytes,
                                                 FileAccess access = FileAccess::Folder) override;
    QCoro::Task<std::optional<QByteArray>> openFile(QString title, QString extension) override;

  private:
    QPointer<QWidget> parent_;
};

// For tests: keeps what would have been saved; answers with a path under /fake or, when
// cancel is set, with nothing. Opening gives `opened` (nothing: no file picked), or throws when
// `unreadable` is set.
class FakeFileDialogs final : public FileDialogs {
  public:
    struct Saved {
        QString title;
        QString name;
        QByteArray bytes;
        FileAccess access = FileAccess::Folder;
    };
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName, QByteArray bytes,
                                                 FileAccess access = FileAccess::Folder) override;
    QCoro::Task<std::optional<QByteArray>> openFile(QString title, QString extension) override;
    std::vector<Saved> saved;
    bool cancel = false;
    bool failSave = false;  // a save that fails while writing
    std::optional<QByteArray> opened;
    bool unreadable = false;
    QStringList openCalls;  // title and extension of every open dialog, as "title|extension"
};

}  // namespace zv
