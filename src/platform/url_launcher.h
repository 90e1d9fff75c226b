#pragma once

#include <QCoroTask>
#include <QList>
#include <QUrl>

namespace zv {

// Opens addresses outside the application: chat links, telephone links, web pages.
class UrlLauncher {
  public:
    virtual ~UrlLauncher() = default;
    // True when the platform took the address; false when nothing could open it.
    virtual QCoro::Task<bool> openExternal(QUrl url) = 0;
};

// The desktop: hands the address to the system's default handler.
class QtUrlLauncher final : public UrlLauncher {
  public:
    QCoro::Task<bool> openExternal(QUrl url) override;
};

// For tests: remembers every address and answers as told.
class FakeUrlLauncher final : public UrlLauncher {
  public:
    QCoro::Task<bool> openExternal(QUrl url) override;

    void setSucceeds(bool ok) { succeeds_ = ok; }
    const QList<QUrl>& opened() const { return opened_; }

  private:
    bool succeeds_ = true;
    QList<QUrl> opened_;
};

}  // namespace zv
