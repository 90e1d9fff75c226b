/*
 * Mounts a tmpfs of a given size on a temporary directory and fills it through one filler file.
 * When the mount fails, the object still exists, with the reason kept and the path an ordinary
 * directory.
 */
#include "support/small_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

namespace zv::test {

SmallDisk::SmallDisk(int kilobytes) {
    path_ = dir_.filePath(QStringLiteral("disk"));
    filler_ = path_ + QStringLiteral("/filler");
    QDir().mkpath(path_);
    if (::geteuid() != 0) {
        whyNot_ = QStringLiteral("mounting a small file system needs root");
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0700";
    if (::mount("tmpfs", QFile::encodeName(path_).constData(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                options.constData()) != 0) {
        whyNot_ = QStringLiteral("mount: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    mounted_ = true;
}

SmallDisk::~SmallDisk() {
    // Runs before dir_ is destroyed, so the directory is no longer a mount point when it is
    // removed; MNT_DETACH works even with files still open there.
    if (mounted_) ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
}

void SmallDisk::fill() {
    const int fd = ::open(QFile::encodeName(filler_).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0) return;
    const QByteArray block(4096, 'x');
    // Whole pages go first for speed, until a write gives nothing more.
    while (::write(fd, block.constData(), std::size_t(block.size())) > 0) {
    }
    while (::write(fd, block.constData(), 1) > 0) {  // the last bytes of a partly used page
    }
    ::close(fd);
}

void SmallDisk::release() {
    QFile::remove(filler_);
}

}  // namespace zv::test
