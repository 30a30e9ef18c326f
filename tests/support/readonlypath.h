#pragma once
// A file or folder that refuses writes while the object lives, also for
// root (who writes through permissions): the immutable flag, removed again
// at the end. The test fails, saying why, where neither works.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvelt::test {

class ReadOnlyPath {
 public:
  explicit ReadOnlyPath(const QString &path) : m_path(path.toLocal8Bit()) {
    if (::geteuid() != 0) {
      m_chmod = ::chmod(m_path.constData(), QFileInfo(path).isDir() ? 0555 : 0444) == 0;
      if (!m_chmod) ADD_FAILURE() << "cannot make " << m_path.constData() << " read-only";
      return;
    }
    m_immutable = setImmutable(true);
    if (!m_immutable)
      ADD_FAILURE() << "running as root, and " << m_path.constData()
                    << " cannot be made immutable (" << std::strerror(errno)
                    << "): a read-only case needs CAP_LINUX_IMMUTABLE or another user";
  }
  ~ReadOnlyPath() {
    if (m_immutable) setImmutable(false);
    if (m_chmod)
      ::chmod(m_path.constData(), QFileInfo(QString::fromLocal8Bit(m_path)).isDir() ? 0755 : 0644);
  }
  ReadOnlyPath(const ReadOnlyPath &) = delete;
  ReadOnlyPath &operator=(const ReadOnlyPath &) = delete;

 private:
  bool setImmutable(bool on) {
    const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
  }
  QByteArray m_path;
  bool m_immutable = false;
  bool m_chmod = false;
};

}  // namespace orvelt::test
