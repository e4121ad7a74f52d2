#pragma once
// A folder that takes no new file while the object lives, for tests of what a program does when it
// cannot write where it must.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::test {

// A folder in which no new name can be made while the object lives: for root (who may write anywhere)
// through the file system's immutable flag, for anyone else through its mode. Locked() is false where
// neither binds.
class TLockedFolder {
public:
    explicit TLockedFolder(const QString& path) : FPath(QFile::encodeName(path)) {
        if (::geteuid() != 0) {
            FLocked = ::chmod(FPath.constData(), 0500) == 0;
            return;
        }
        FLocked = SetImmutable(true);
    }
    ~TLockedFolder() { Unlock(); }
    TLockedFolder(const TLockedFolder&) = delete;
    TLockedFolder& operator=(const TLockedFolder&) = delete;
    bool Locked() const { return FLocked; }
    void Unlock() {
        if (FLocked)
            ::geteuid() != 0 ? void(::chmod(FPath.constData(), 0700)) : void(SetImmutable(false));
        FLocked = false;
    }

private:
    bool SetImmutable(bool on) const {
        const int fd = ::open(FPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }

    QByteArray FPath;
    bool FLocked = false;
};

} // namespace kx::test
