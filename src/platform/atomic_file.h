#pragma once

#include <QByteArray>
#include <QString>

namespace zv {

// Replaces the file at `path` by `bytes` so that neither a crash, a power cut nor a full disk can
// leave anything but the old or the new content: the bytes go to "<path>.tmp", are synced, and
// replace the file by a rename, which is synced too. Any error on the way (also one that only
// shows when the file is synced or closed) gives false and leaves the old file untouched.
bool replaceFileAtomically(const QString& path, const QByteArray& bytes);

// The temporary file that replaceFileAtomically uses for `path`.
QString atomicTempFile(const QString& path);

}  // namespace zv
