#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

namespace zv {

// One running program for each data folder. The lock is the system's own lock on an open file in
// the folder (flock on Linux, LockFileEx on Windows): the system lets go of it when the process
// ends in any way, so a kill or a power cut never leaves a folder locked.
class FolderLock {
  public:
    static constexpr const char* kFileName = "zarvela.lock";
    enum class Outcome {
        Taken,    // this process has the folder until the lock goes
        Held,     // another running program has it; nothing in the folder was touched
        Unusable  // the folder cannot be written (no lock file can be made in it)
    };
    struct Result {
        Outcome outcome = Outcome::Unusable;
        std::unique_ptr<FolderLock> lock;  // only when taken
        QString error;                     // the system's reason, when unusable
    };

    // Takes the lock of an existing folder without waiting. Opening an existing lock file writes
    // nothing; a missing one is made empty.
    static Result take(const QString& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

  private:
    explicit FolderLock(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_;
};

// The name of the local socket the program of `folder` listens on: a hash of the folder's full
// path, so that two shops in two folders never meet.
QString showServerName(const QString& folder);

// The running program's side: tells its window to come forward when a second start asks.
class ShowRequests : public QObject {
    Q_OBJECT
  public:
    // Listens for the folder's program. Only for the holder of the folder's lock: a socket left
    // by a killed program is removed first.
    explicit ShowRequests(const QString& folder, QObject* parent = nullptr);
    ~ShowRequests() override;
    bool listening() const;

  signals:
    void showAsked();

  private:
    QLocalServer* server_;
};

// The second start's side: asks the program that holds the folder to bring its window forward;
// true when it answered within `timeoutMs`.
bool askToShow(const QString& folder, int timeoutMs = 5000);

}  // namespace zv
