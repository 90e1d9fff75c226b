#pragma once

#include <QString>
#include <QTemporaryDir>

namespace zv::test {

// A real, small file system of its own (tmpfs), for the behaviour of writes on a full disk. Only
// root can mount one: check mounted() and skip the test otherwise.
class SmallDisk {
  public:
    explicit SmallDisk(int kilobytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    QString whyNot() const { return whyNot_; }
    QString path() const { return path_; }

    // Takes every free block, so that the next write of even one byte fails; release() frees them.
    void fill();
    void release();

  private:
    QTemporaryDir dir_;
    QString path_;
    QString filler_;
    QString whyNot_;
    bool mounted_ = false;
};

}  // namespace zv::test
