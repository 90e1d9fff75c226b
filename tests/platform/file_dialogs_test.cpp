// Writing a file the user chose: a backup is for its owner alone, whatever the umask and whatever
// the file it replaces allowed; a shared document keeps the folder's usual rights.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QFile>
#include <QTemporaryDir>

#include "platform/file_dialogs.h"

namespace zv {
namespace {

// Only the nine permission bits are kept, so the file type cannot disturb the comparison with 0600
// or 0644. A failed stat gives 0, which matches no expected mode.
mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

// The marker keeps a file that cannot be opened from comparing equal to an empty one.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

TEST(ChosenFile, ABackupIsReadableByItsOwnerAlone) {
    // With 022 a file created with 0666 ends up as 0644, so the 0600 cases cannot pass by the
    // umask alone. The umask belongs to the whole process and is put back at the end for later
    // tests.
    const mode_t umaskBefore = ::umask(022);
    struct Case {
        const char* what;
        FileAccess access;
        bool replacesOpenFile;
        mode_t mode;
    } const cases[] = {
        {"a new backup", FileAccess::OwnerOnly, false, 0600},
        {"a backup over a file everyone could read", FileAccess::OwnerOnly, true, 0600},
        {"a shared document", FileAccess::Folder, false, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("zarvela-backup-2026-05-07.json");
        if (c.replacesOpenFile) {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
            old.close();
            ::chmod(QFile::encodeName(path).constData(), 0644);
        }
        ASSERT_TRUE(writeChosenFile(path, "{\"app\":\"zarvela-backup\"}", c.access));
        EXPECT_EQ(bytesOf(path), QByteArray("{\"app\":\"zarvela-backup\"}"));
        EXPECT_EQ(modeOf(path), c.mode);
        EXPECT_FALSE(QFile::exists(path + ".tmp"));
    }
    ::umask(umaskBefore);
}

TEST(ChosenFile, AFolderThatCannotBeWrittenIsAFailure) {
    // Neither kind of access may report success when the parent folder is missing.
    for (const FileAccess access : {FileAccess::OwnerOnly, FileAccess::Folder})
        EXPECT_FALSE(writeChosenFile("/nonexistent-folder/backup.json", "{}", access));
}

}  // namespace
}  // namespace zv
