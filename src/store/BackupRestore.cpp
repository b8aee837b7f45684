#include "store/BackupRestore.h"

#include "store/AutoBackup.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/ServerReset.h"
#include "store/TemporaryFiles.h"
#include "store/Transfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tillora {

namespace {

// A byte copy that reaches the disk before it is renamed: a power cut after the
// rename must not leave a file of zeros in place of the data.
bool copyAndSync(const QString& from, const QString& to, bool* diskFull)
{
    *diskFull = false;
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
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
        qint64 done = 0;
        while (done < read) {
            const ssize_t written = ::write(fd, block.constData() + done, size_t(read - done));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                *diskFull = errno == ENOSPC || errno == EFBIG || errno == EDQUOT;
                ok = false;
                break;
            }
            done += written;
        }
        if (!ok)
            break;
    }
    if (ok && ::fsync(fd) != 0)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

RestoreOutcome refuse(const QString& text)
{
    RestoreOutcome outcome;
    outcome.message = text;
    return outcome;
}

} // namespace

RestoreOutcome restoreDatabase(
    Database& live, const QString& chosen, const BackupSettings& settings, const QDateTime& now)
{
    const QString livePath = QFileInfo(live.path()).absoluteFilePath();
    if (!live.isOpen() || livePath.isEmpty())
        return refuse(QStringLiteral("恢复失败：数据库没有打开！"));
    const QFileInfo chosenInfo(chosen);
    if (!chosenInfo.isFile())
        return refuse(QStringLiteral("恢复失败：找不到备份文件！"));
    if (chosenInfo.canonicalFilePath() == QFileInfo(livePath).canonicalFilePath())
        return refuse(QStringLiteral("恢复失败：所选文件就是正在使用的数据库！"));

    // The copy beside HH.mdb comes first: keeping the current data as one more
    // backup may prune the oldest backup, which may be the chosen one.
    const QString temporary = TemporaryFiles::besideTarget(livePath);
    bool diskFull = false;
    if (!copyAndSync(chosenInfo.absoluteFilePath(), temporary, &diskFull)) {
        QFile::remove(temporary);
        return refuse(diskFull ? QStringLiteral("恢复失败：磁盘空间不足！")
                               : QStringLiteral("恢复失败：备份文件不能复制到数据文件夹！"));
    }
    const Backups::Summary summary = Backups::inspect(temporary, true);
    QFile::remove(temporary + QStringLiteral("-journal"));
    if (!summary.opens || !summary.sound) {
        QFile::remove(temporary);
        return refuse(QStringLiteral("恢复失败：备份文件已损坏，或不是本程序的数据！"));
    }

    AutoBackup keep(live, settings);
    if (!keep.runToEnd(now)) {
        QFile::remove(temporary);
        return refuse(QStringLiteral("恢复失败：当前数据没能备份，没有恢复。\r\n") + keep.error());
    }

    live.close();
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(livePath).constData()) != 0) {
        QFile::remove(temporary);
        live.open(livePath, QString::fromLatin1(kDatabasePassword));
        return refuse(QStringLiteral("恢复失败：数据库文件不能替换！"));
    }
    const int fd
        = ::open(QFile::encodeName(QFileInfo(livePath).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    RestoreOutcome outcome;
    outcome.restored = true;
    outcome.message = QStringLiteral("恢复完成！");
    outcome.keptBackup = keep.target();
    return outcome;
}

RestoreOutcome restoreServer(
    Connection& server, const QString& chosen, const BackupSettings& settings, const QDateTime& now)
{
    if (!QFileInfo(chosen).isFile())
        return refuse(QStringLiteral("恢复失败：找不到备份文件！"));
    const Backups::Summary summary = Backups::inspect(chosen, true);
    if (!summary.opens || !summary.sound)
        return refuse(QStringLiteral("恢复失败：备份文件已损坏，或不是本程序的数据！"));
    Database file;
    if (!file.open(chosen, QString::fromLatin1(kDatabasePassword)))
        return refuse(QStringLiteral("恢复失败：备份文件已损坏，或不是本程序的数据！"));
    if (!QDir().mkpath(settings.folder))
        return refuse(QStringLiteral("恢复失败：无法创建备份文件夹！"));
    QString kept;
    for (int sequence = 1; kept.isEmpty() || QFileInfo::exists(kept); ++sequence)
        kept = QDir(settings.folder).filePath(Backups::fileName(now, sequence));

    // The backup of the current data is taken under the same lock as the
    // replacement: no sale can come in between and be lost.
    ServerReset reset(server);
    Transfer::Counts counts;
    QString error;
    if (!reset.lock() || !reset.backUp(kept))
        return refuse(QStringLiteral("恢复失败：当前数据没能备份，没有恢复。"));
    const bool replaced
        = server.exec(QStringLiteral("TRUNCATE ") + Schema::tableNames().join(QStringLiteral(", ")))
        && Transfer::copyRows(file, server, counts, &error) && reset.commit();
    if (!replaced) {
        // The rollback leaves the server as it was; the backup just written is
        // a good copy of that data and stays.
        return refuse(QStringLiteral("恢复失败：") + (error.isEmpty() ? server.lastError() : error));
    }
    Backups::prune(settings.folder, settings.keep);
    RestoreOutcome outcome;
    outcome.restored = true;
    outcome.message = QStringLiteral("恢复完成！");
    outcome.keptBackup = kept;
    return outcome;
}

} // namespace tillora
