#include "platform/file_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QSaveFile>
#include <QStandardPaths>
#include <stdexcept>

#include "platform/await_signal.h"

namespace zv {

QCoro::Task<std::optional<QString>> QtFileDialogs::saveFile(QString title, QString suggestedName,
                                                            QByteArray bytes) {
    QFileDialog* dialog = new QFileDialog(parent_, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog->selectFile(suggestedName);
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

    QSaveFile file(*chosen);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("file could not be written");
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
    if (file.error() != QFileDevice::NoError) throw std::runtime_error("file could not be read");
    co_return bytes;
}

QCoro::Task<std::optional<QString>> FakeFileDialogs::saveFile(QString title, QString suggestedName,
                                                              QByteArray bytes) {
    if (cancel) co_return std::nullopt;
    if (failSave) throw std::runtime_error("file could not be written");
    saved.push_back({title, suggestedName, bytes});
    co_return "/fake/" + suggestedName;
}

QCoro::Task<std::optional<QByteArray>> FakeFileDialogs::openFile(QString title, QString extension) {
    openCalls << title + u'|' + extension;
    if (unreadable) throw std::runtime_error("file could not be read");
    co_return std::optional<QByteArray>(opened);
}

}  // namespace zv
