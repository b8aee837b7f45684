/*
 * Names, finds and removes the temporary files that writers place beside their targets, and
 * supplies the low-level write and sync steps those writers use. besideTarget makes names that
 * ourName's pattern accepts, carrying the writer's pid. removeLeftovers lists a folder's hidden
 * files, keeps those the pattern accepts whose pid no longer runs and that are regular files, and
 * deletes them. writeAll, copyAndSync and syncFolder work on POSIX descriptors so that the data,
 * and then the rename, reach the disk.
 */
#include "store/TemporaryFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace tillora::TemporaryFiles {

namespace {

const QString kMark = QStringLiteral(".tillora-");

const QRegularExpression& ourName()
{
    // The pid part is 1 to 10 digits with no leading zero and the random part exactly 8 lowercase
    // hex digits, matching what besideTarget writes; the optional suffix also admits SQLite's side
    // files.
    static const QRegularExpression pattern(
        QStringLiteral("^\\..+\\.tillora-([1-9][0-9]{0,9})-[0-9a-f]{8}\\.tmp(-journal|-wal|-shm)?$"));
    return pattern;
}

// kill(pid, 0) fails with ESRCH only when no such process exists; a process of
// another user (EPERM) is alive.
bool processRuns(qint64 pid)
{
    // A pid of 0 or less, or one too large for pid_t (ten digits allow up to 9999999999), counts
    // as not running, so such a leftover is removed.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

} // namespace

QString besideTarget(const QString& target)
{
    const QFileInfo info(target);
    // Example: target /data/HH.mdb in process 1234 gives /data/.HH.mdb.tillora-1234-00af31c2.tmp;
    // the random part is zero-padded to 8 hex digits, so the name always fits ourName.
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + kMark
        + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-')
        + QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
        + QStringLiteral(".tmp");
}

bool isOurs(const QString& fileName, qint64* pid)
{
    const QRegularExpressionMatch match = ourName().match(fileName);
    if (!match.hasMatch())
        return false;
    if (pid)
        *pid = match.captured(1).toLongLong();
    return true;
}

int removeLeftovers(const QString& folder)
{
    int removed = 0;
    const QDir dir(folder);
    // The wildcard only narrows the listing, and isOurs then checks the exact form; Hidden is
    // needed because the names start with a dot.
    const QStringList names = dir.entryList(
        { QStringLiteral(".*") + kMark + QStringLiteral("*") }, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        qint64 pid = 0;
        // This process's own files stay as well, because its own pid runs.
        if (!isOurs(name, &pid) || processRuns(pid))
            continue;
        const QString path = dir.filePath(name);
        // Regular files only: never a link, whatever it points to.
        struct stat status { };
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        if (QFile::remove(path))
            ++removed;
    }
    return removed;
}

void removeWithJournal(const QString& path)
{
    // An empty path would name a "-journal" file in the working folder.
    if (path.isEmpty())
        return;
    QFile::remove(path);
    // Only the rollback journal is removed here, not -wal or -shm files.
    QFile::remove(path + QStringLiteral("-journal"));
}

bool writeAll(int fd, const char* data, qint64 size, bool* diskFull)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t written = ::write(fd, data + done, size_t(size - done));
        if (written < 0) {
            // A write interrupted by a signal is retried; a short write advances done, and the
            // loop writes the rest.
            if (errno == EINTR)
                continue;
            if (diskFull)
                *diskFull = errno == ENOSPC || errno == EFBIG || errno == EDQUOT;
            return false;
        }
        done += written;
    }
    return true;
}

// A byte copy that reaches the disk before it is renamed: a power cut after the
// rename must not leave a file of zeros in place of the data.
bool copyAndSync(const QString& from, const QString& to, bool* diskFull)
{
    *diskFull = false;
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    // O_EXCL makes the copy fail when to already exists.
    const int fd = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        const qint64 read = source.read(block.data(), block.size());
        if (read < 0) {
            ok = false;
            break;
        }
        if (read == 0)
            break;
        if (!writeAll(fd, block.constData(), read, diskFull)) {
            ok = false;
            break;
        }
    }
    // fsync runs only after a complete copy; close is attempted in every case, and its failure
    // also fails the copy.
    if (ok && ::fsync(fd) != 0)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

void syncFolder(const QString& folder)
{
    // Best effort: a folder that cannot be opened, or whose sync fails, is passed over without a
    // report.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace tillora::TemporaryFiles
