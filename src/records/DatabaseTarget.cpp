#include "records/DatabaseTarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sys/stat.h>

namespace tillora {

namespace {

// The lock file that keeps a second copy off the data folder.
const QString kLockFileName = QStringLiteral(".tillora.lock");

// The path a write at path ends up at: symbolic links followed (also when the
// file they point to is not there yet), the folders made canonical.
QString resolved(QString path)
{
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(path);
        if (!info.isSymLink())
            break;
        path = info.symLinkTarget();
    }
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath())
                            : folder + QLatin1Char('/') + info.fileName();
}

bool sameFile(const QString& a, const QString& b)
{
    struct stat first {
    }, second {};
    // stat follows links; two names of one file (a hard link) share device and inode.
    if (::stat(QFile::encodeName(a).constData(), &first) == 0
        && ::stat(QFile::encodeName(b).constData(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    return resolved(a) == resolved(b);
}

} // namespace

bool writesOntoDatabase(const QString& target, const QString& databasePath)
{
    if (target.isEmpty() || databasePath.isEmpty())
        return false;
    const QFileInfo database(databasePath);
    const QStringList protectedFiles { databasePath, databasePath + QStringLiteral("-journal"),
        databasePath + QStringLiteral("-wal"), databasePath + QStringLiteral("-shm"),
        database.absoluteDir().filePath(kLockFileName) };
    for (const QString& file : protectedFiles) {
        if (sameFile(target, file))
            return true;
    }
    return false;
}

} // namespace tillora
