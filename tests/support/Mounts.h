#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace tillora::test {

// File-system faults that root, who runs the tests, cannot be kept out of by
// permission bits: a small tmpfs of its own that can be made read-only or full,
// and a read-only bind mount of one file. Mounting needs root (or the right to
// mount); where it is refused, unavailableReason() says why, for GTEST_SKIP.

inline QString mountRefused(const char* what)
{
    if (geteuid() != 0)
        return QStringLiteral("%1 needs root to mount").arg(QString::fromUtf8(what));
    return QStringLiteral("%1: mount refused: %2")
        .arg(QString::fromUtf8(what), QString::fromLocal8Bit(std::strerror(errno)));
}

class SmallFilesystem {
public:
    // A tmpfs of sizeBytes on a fresh temporary folder.
    explicit SmallFilesystem(qint64 sizeBytes = 256 * 1024)
    {
        if (!m_dir.isValid()) {
            m_reason = QStringLiteral("no temporary folder");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(sizeBytes) + ",mode=0755";
        if (geteuid() != 0
            || ::mount("tillora-test", QFile::encodeName(path()).constData(), "tmpfs", 0, options.constData())
                != 0) {
            m_reason = mountRefused("a small tmpfs");
            return;
        }
        m_mounted = true;
    }
    ~SmallFilesystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
    }
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;

    bool isMounted() const { return m_mounted; }
    QString unavailableReason() const { return m_reason; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    // Nothing more can be written or created in it afterwards.
    bool remountReadOnly()
    {
        return m_mounted
            && ::mount(
                   nullptr, QFile::encodeName(path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr)
            == 0;
    }

    // Writes a filler file until the file system is full. New empty files can still
    // be made (tmpfs counts inodes apart), but no byte more can be written.
    bool fill()
    {
        const int fd = ::open(QFile::encodeName(filePath(QStringLiteral("filler"))).constData(),
            O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'f');
        ssize_t written = 0;
        do
            written = ::write(fd, block.constData(), size_t(block.size()));
        while (written > 0);
        const bool full = written < 0 && errno == ENOSPC;
        ::close(fd);
        return full;
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_reason;
};

// Mounts a file (or folder) over itself, read-only, until destroyed.
class ReadOnlyBind {
public:
    explicit ReadOnlyBind(const QString& target)
        : m_target(QFile::encodeName(target))
    {
        if (geteuid() != 0
            || ::mount(m_target.constData(), m_target.constData(), nullptr, MS_BIND, nullptr) != 0) {
            m_reason = mountRefused("a read-only bind mount");
            return;
        }
        m_mounted = true;
        if (::mount(nullptr, m_target.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            m_reason = mountRefused("a read-only bind mount");
            m_readOnly = false;
        } else {
            m_readOnly = true;
        }
    }
    ~ReadOnlyBind()
    {
        if (m_mounted)
            ::umount2(m_target.constData(), MNT_DETACH);
    }
    ReadOnlyBind(const ReadOnlyBind&) = delete;
    ReadOnlyBind& operator=(const ReadOnlyBind&) = delete;

    bool isReadOnly() const { return m_readOnly; }
    QString unavailableReason() const { return m_reason; }

private:
    QByteArray m_target;
    bool m_mounted = false;
    bool m_readOnly = false;
    QString m_reason;
};

} // namespace tillora::test
