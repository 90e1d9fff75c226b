#pragma once

#include <QLoggingCategory>
#include <QString>
#include <memory>

// One category for each layer: a technician filters the file by it ("zarvela.data", ...).
// Nothing logged may carry a PIN, the online token or a customer's own text (names, phones,
// notes): a line says what happened and to which key or list, never the record's contents.
Q_DECLARE_LOGGING_CATEGORY(logPlatform)
Q_DECLARE_LOGGING_CATEGORY(logData)
Q_DECLARE_LOGGING_CATEGORY(logUi)
Q_DECLARE_LOGGING_CATEGORY(logPrint)
Q_DECLARE_LOGGING_CATEGORY(logScreens)
Q_DECLARE_LOGGING_CATEGORY(logApp)

namespace zv {

// The program's log: Qt's messages (warnings and worse, and this program's categories at info and
// above) go, one line each, to "zarvela.log" in the data folder. A file that passes `maxBytes` is
// moved to "zarvela.1.log" (and that one on to ".2", up to `files` in all), so the log never
// takes more than about files × maxBytes. While one is open it receives every message; closing
// it gives the previous handler back.
class LogFile {
  public:
    static constexpr qint64 kMaxBytes = 512 * 1024;
    static constexpr int kFiles = 3;

    // Null when the folder cannot hold a log: the program then runs without one.
    static std::unique_ptr<LogFile> open(const QString& folder, qint64 maxBytes = kMaxBytes,
                                         int files = kFiles);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    QString path() const;
    // A crash (a bad access, an abort, a failed assertion) writes one last line before the
    // program ends as it would have. For the program itself: the tests' sanitizers keep theirs.
    void catchCrashes();

    struct State;

  private:
    explicit LogFile(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace zv
