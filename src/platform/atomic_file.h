#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

namespace zv {

// A value handed out in pieces: calls `piece` with each in order and stops at the first false (a
// failed write); true when every piece was taken. It may be called more than once, from any thread.
using Utf8Pieces = std::function<bool(const std::function<bool(QByteArrayView)>& piece)>;

// Replaces the file at `path` by `bytes` so that neither a crash, a power cut nor a full disk can
// leave anything but the old or the new content: the bytes go to "<path>.tmp", are synced, and
// replace the file by a rename, which is synced too. Any error on the way (also one that only
// shows when the file is synced or closed) gives false and leaves the old file untouched.
bool replaceFileAtomically(const QString& path, const QByteArray& bytes);
// The same with the content given in pieces, so that a large value never has to be in one buffer.
// False also when `pieces` stops early.
bool replaceFileAtomically(const QString& path, const Utf8Pieces& pieces);

// Appends `bytes` to the existing file at `path` and syncs its data. On any error the file is cut
// back to its old length where it can be, and false is returned. `after` (unless negative): the
// length the file must have; anything past it (left by an append that failed and could not be cut
// back) is cut off first, and a shorter file is refused.
bool appendToFileSynced(const QString& path, const QByteArray& bytes, qint64 after = -1);

// Renames the file at `from` to `to`, replacing it, and syncs the folder: after a crash either name
// holds the whole file. False, with both left as they were, on any error.
bool renameFileSynced(const QString& from, const QString& to);
// The same over a large file, which is kept under `aside` across the rename (where the system can) for
// releaseFileGradually(): a large file freed at once holds up every sync of the disk made meanwhile.
bool renameFileSyncedKeepingOld(const QString& from, const QString& to, const QString& aside);
// Removes `path`, letting go of its contents a few megabytes at a time. True when it is gone.
bool releaseFileGradually(const QString& path);

// Writes `pieces` to the file at `path` (made or emptied first) and syncs it, without any rename: a
// whole value put beside its file, to be renamed into place later. On any error the file is removed.
bool writeFileSynced(const QString& path, const Utf8Pieces& pieces);

// Removes the file at `path` and syncs the folder; true also when there was none.
bool removeFileSynced(const QString& path);

// The temporary file that replaceFileAtomically uses for `path`.
QString atomicTempFile(const QString& path);

}  // namespace zv
