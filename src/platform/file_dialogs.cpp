/*
 * Shows a Qt file dialog without blocking, then writes or reads the picked file whole. The Qt
 * methods are coroutines: each opens a dialog, sleeps until it has finished, and goes on to the
 * file only when a path was picked. Cancelling ends in an empty optional and a disk failure in an
 * exception. The fake keeps the same contract from its public fields, without a window.
 */
#include "platform/file_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QSaveFile>
#include <QStandardPaths>
#include <stdexcept>

#include "platform/atomic_file.h"
#include "platform/await_signal.h"

namespace zv {

bool writeChosenFile(const QString& path, const QByteArray& bytes, FileAccess access) {
    // The data files' own writer makes the file for its owner alone before a byte goes in.
    if (access == FileAccess::OwnerOnly) return replaceFileAtomically(path, bytes);
    // QSaveFile writes to a temporary file and commit() moves it over the target, so a short
    // write, which skips commit(), leaves the old file as it was.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

QCoro::Task<std::optional<QString>> QtFileDialogs::saveFile(QString title, QString suggestedName,
                                                            QByteArray bytes, FileAccess access) {
    QFileDialog* dialog = new QFileDialog(parent_, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog->selectFile(suggestedName);
    // WA_DeleteOnClose lets Qt delete the dialog once it closes. The guard turns null then, so the
    // loop below tests it before using the pointer again.
    QPointer<QFileDialog> guard(dialog);
    std::optional<QString> chosen;
    QObject::connect(dialog, &QFileDialog::fileSelected, [&chosen](const QString& f) { chosen = f; });
    dialog->open();
    while (guard && guard->isVisible()) {
        AnySignal closed;
        closed.on(dialog, &QDialog::finished);
        co_await closed;
    }
    if (!chosen || chosen->isEmpty()) co_return std::nullopt;

    if (!writeChosenFile(*chosen, bytes, access)) throw std::runtime_error("file could not be written");
    co_return chosen;
}

QCoro::Task<std::optional<QByteArray>> QtFileDialogs::openFile(QString title, QString extension) {
    QFileDialog* dialog = new QFileDialog(parent_, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog->setNameFilter(QStringLiteral("*.") + extension);
    QPointer<QFileDialog> guard(dialog);
    std::optional<QString> chosen;
    QObject::connect(dialog, &QFileDialog::fileSelected, [&chosen](const QString& f) { chosen = f; });
    dialog->open();
    while (guard && guard->isVisible()) {
        AnySignal closed;
        closed.on(dialog, &QDialog::finished);
        co_await closed;
    }
    if (!chosen || chosen->isEmpty()) co_return std::nullopt;

    QFile file(*chosen);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("file could not be read");
    QByteArray bytes = file.readAll();
    // After a failure readAll() just returns what it had so far, so only error() tells a cut-off
    // file from a short one.
    if (file.error() != QFileDevice::NoError) throw std::runtime_error("file could not be read");
    co_return bytes;
}

QCoro::Task<std::optional<QString>> FakeFileDialogs::saveFile(QString title, QString suggestedName,
                                                              QByteArray bytes, FileAccess access) {
    if (cancel) co_return std::nullopt;
    // Checked after cancel, so cancel wins when both are set; a failed save adds nothing to
    // `saved`.
    if (failSave) throw std::runtime_error("file could not be written");
    saved.push_back({title, suggestedName, bytes, access});
    co_return "/fake/" + suggestedName;
}

QCoro::Task<std::optional<QByteArray>> FakeFileDialogs::openFile(QString title, QString extension) {
    // Noted before the throw, so an unreadable file still leaves its call in the list.
    openCalls << title + u'|' + extension;
    if (unreadable) throw std::runtime_error("file could not be read");
    co_return std::optional<QByteArray>(opened);
}

}  // namespace zv
