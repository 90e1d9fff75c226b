#include "platform/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#else
#include <io.h>

#include <QSaveFile>
#endif

namespace zv {

QString atomicTempFile(const QString& path) {
    return path + QStringLiteral(".tmp");
}

namespace {
// Gathers small pieces, so that the file gets few large writes; a large piece goes out as it is.
template <class Out>
bool writePieces(const Utf8Pieces& pieces, const Out& out) {
    constexpr qsizetype kBuffer = 1 << 16;
    std::vector<char> buffer;
    buffer.reserve(kBuffer);
    const auto flush = [&] {
        const bool ok = buffer.empty() || out(buffer.data(), qsizetype(buffer.size()));
        buffer.clear();
        return ok;
    };
    const bool all = pieces([&](QByteArrayView v) {
        if (qsizetype(buffer.size()) + v.size() <= kBuffer) {
            buffer.insert(buffer.end(), v.data(), v.data() + v.size());
            return true;
        }
        if (!flush()) return false;
        if (v.size() >= kBuffer) return out(v.data(), v.size());
        buffer.insert(buffer.end(), v.data(), v.data() + v.size());
        return true;
    });
    return all && flush();
}
}  // namespace

bool replaceFileAtomically(const QString& path, const QByteArray& bytes) {
    return replaceFileAtomically(path, [&bytes](const auto& piece) { return piece(QByteArrayView(bytes)); });
}

#ifdef Q_OS_UNIX

namespace {
bool writeAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, std::size_t(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Writes a whole file's pieces to `fd`, sending them to the disk as they go: a large document left
// dirty in memory until its fsync would be flushed by the fdatasync of every journal append made
// meanwhile (the file system commits them together), so a commit during the write would wait for much
// of the document. With its writing held to what the disk takes, at most a few megabytes are ever
// waiting.
bool writeFile(int fd, const Utf8Pieces& pieces) {
#ifdef __linux__
    constexpr off_t kChunk = off_t(1) << 20;
    off_t written = 0, sent = 0;
    return writePieces(pieces, [&](const char* data, qsizetype size) {
        if (!writeAll(fd, data, size)) return false;
        written += off_t(size);
        while (written - sent >= kChunk) {
            // This chunk on its way, and the one before it on disk before more is written.
            ::sync_file_range(fd, sent, kChunk, SYNC_FILE_RANGE_WRITE);
            if (sent >= kChunk)
                ::sync_file_range(
                    fd, sent - kChunk, kChunk,
                    SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
            sent += kChunk;
        }
        return true;
    });
#else
    return writePieces(pieces, [fd](const char* data, qsizetype size) { return writeAll(fd, data, size); });
#endif
}

bool syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
}  // namespace

bool replaceFileAtomically(const QString& path, const Utf8Pieces& pieces) {
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temp = QFile::encodeName(atomicTempFile(path));
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;  // for the user only, whatever the umask left
    ok = ok && writeFile(fd, pieces);
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.constData(), target.constData()) == 0;
    if (!ok) {
        ::unlink(temp.constData());
        return false;
    }
    // Until the folder is synced, a power cut can still bring the old file back.
    return syncFolder(QFileInfo(path).absolutePath());
}

bool renameFileSynced(const QString& from, const QString& to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) return false;
    return syncFolder(QFileInfo(to).absolutePath());
}

bool renameFileSyncedKeepingOld(const QString& from, const QString& to, const QString& aside) {
    const QByteArray kept = QFile::encodeName(aside);
    ::unlink(kept.constData());
    const bool linked = ::link(QFile::encodeName(to).constData(), kept.constData()) == 0;
    if (renameFileSynced(from, to)) return true;
    const int error = errno;
    if (linked) ::unlink(kept.constData());
    errno = error;
    return false;
}

bool releaseFileGradually(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        constexpr off_t kStep = off_t(2) << 20;
        for (off_t size = st.st_size; size > 0;) {
            size = std::max<off_t>(0, size - kStep);
            if (::ftruncate(fd, size) != 0) break;
        }
    }
    ::close(fd);
    return ::unlink(name.constData()) == 0 || errno == ENOENT;
}

bool writeFileSynced(const QString& path, const Utf8Pieces& pieces) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    ok = ok && writeFile(fd, pieces);
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        const int error = errno;
        ::unlink(name.constData());
        errno = error;
    }
    return ok;
}

bool removeFileSynced(const QString& path) {
    if (::unlink(QFile::encodeName(path).constData()) != 0) return errno == ENOENT;
    return syncFolder(QFileInfo(path).absolutePath());
}

bool appendToFileSynced(const QString& path, const QByteArray& bytes, qint64 after) {
    // Never created here: a journal begins with its header, written whole by a replace.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat before {};
    bool ok = ::fstat(fd, &before) == 0;
    if (ok && after >= 0 && before.st_size != after) {
        if (before.st_size < after) {
            ::close(fd);
            errno = EIO;  // entries its writer counts are gone
            return false;
        }
        ok = ::ftruncate(fd, after) == 0;
        if (ok) before.st_size = after;
    }
    ok = ok && writeAll(fd, bytes.constData(), bytes.size());
    ok = ok && ::fdatasync(fd) == 0;
    if (!ok) {
        // A part written would hide every later entry from a reader; keep the error for the caller.
        const int error = errno;
        if (before.st_size > 0 && ::ftruncate(fd, before.st_size) == 0) ::fdatasync(fd);
        errno = error;
    }
    ok = ::close(fd) == 0 && ok;
    return ok;
}

#else

bool replaceFileAtomically(const QString& path, const Utf8Pieces& pieces) {
    // Unbuffered, so that every write error reaches QSaveFile and fails the commit.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    const bool written =
        writePieces(pieces, [&f](const char* data, qsizetype size) { return f.write(data, size) == size; });
    if (!written) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool renameFileSynced(const QString& from, const QString& to) {
    if (QFile::exists(to) && !QFile::remove(to)) return false;
    return QFile::rename(from, to);
}

bool writeFileSynced(const QString& path, const Utf8Pieces& pieces) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) return false;
    bool ok =
        writePieces(pieces, [&f](const char* data, qsizetype size) { return f.write(data, size) == size; });
    ok = ok && f.flush() && _commit(f.handle()) == 0;
    f.close();
    if (!ok) QFile::remove(path);
    return ok;
}

bool removeFileSynced(const QString& path) {
    return !QFile::exists(path) || QFile::remove(path);
}

bool renameFileSyncedKeepingOld(const QString& from, const QString& to, const QString&) {
    return renameFileSynced(from, to);
}

bool releaseFileGradually(const QString& path) {
    return !QFile::exists(path) || QFile::remove(path);
}

bool appendToFileSynced(const QString& path, const QByteArray& bytes, qint64 after) {
    QFile f(path);
    if (!f.exists()) return false;
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return false;
    if (after >= 0 && f.size() != after && (f.size() < after || !f.resize(after))) return false;
    const qint64 before = f.size();
    bool ok = f.write(bytes) == bytes.size();
    ok = ok && f.flush() && _commit(f.handle()) == 0;
    if (!ok) f.resize(before);
    return ok;
}

#endif

}  // namespace zv
