/*
 * Restores a chosen backup either over the open local database file or into the shop's server
 * database, refusing with a message whenever a check fails. restoreDatabase works on a copy beside
 * the live file: it inspects the copy, rekeys it when needed, keeps the current data with
 * AutoBackup, then closes the connection and renames the copy over the live path. restoreServer
 * reads the chosen file in place and, under a ServerReset lock, backs up the server data,
 * truncates every schema table and copies the file's rows before committing. Every refusal comes
 * from refuse(), with restored false and only the message set.
 */
#include "store/BackupRestore.h"

#include "store/AutoBackup.h"
#include "store/Database.h"
#include "store/KeyChange.h"
#include "store/Schema.h"
#include "store/ServerReset.h"
#include "store/ShopKey.h"
#include "store/TemporaryFiles.h"
#include "store/Transfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace tillora {

namespace {

RestoreOutcome refuse(const QString& text)
{
    RestoreOutcome outcome;
    outcome.message = text;
    return outcome;
}

// The backup's own key is tried first. removeDuplicates keeps the first occurrence, so a backupKey
// that the key file also holds still leads the list.
QStringList keysFor(const QString& backupKey)
{
    QStringList keys = ShopKey().keysToTry();
    if (!backupKey.isEmpty())
        keys.prepend(backupKey);
    keys.removeDuplicates();
    return keys;
}

RestoreOutcome refuseUnreadable(const Backups::Summary& summary)
{
    // needsKey is set only when no key opened the file; a file that opened but failed the
    // integrity check counts as damaged.
    RestoreOutcome outcome = refuse(QStringLiteral("恢复失败：备份文件已损坏，或不是本程序的数据！"));
    outcome.needsKey = !summary.opens;
    return outcome;
}

} // namespace

RestoreOutcome restoreDatabase(Database& live, const QString& chosen, const BackupSettings& settings,
    const QDateTime& now, const QString& backupKey)
{
    const QString livePath = QFileInfo(live.path()).absoluteFilePath();
    if (!live.isOpen() || livePath.isEmpty())
        return refuse(QStringLiteral("恢复失败：数据库没有打开！"));
    const QFileInfo chosenInfo(chosen);
    if (!chosenInfo.isFile())
        return refuse(QStringLiteral("恢复失败：找不到备份文件！"));
    // Canonical paths resolve links, so a file that reaches the live database by another path is
    // refused as well.
    if (chosenInfo.canonicalFilePath() == QFileInfo(livePath).canonicalFilePath())
        return refuse(QStringLiteral("恢复失败：所选文件就是正在使用的数据库！"));

    // The copy beside HH.mdb comes first: keeping the current data as one more
    // backup may prune the oldest backup, which may be the chosen one.
    const QString temporary = TemporaryFiles::besideTarget(livePath);
    bool diskFull = false;
    if (!TemporaryFiles::copyAndSync(chosenInfo.absoluteFilePath(), temporary, &diskFull)) {
        QFile::remove(temporary);
        return refuse(diskFull ? QStringLiteral("恢复失败：磁盘空间不足！")
                               : QStringLiteral("恢复失败：备份文件不能复制到数据文件夹！"));
    }
    const Backups::Summary summary = Backups::inspect(temporary, true, keysFor(backupKey));
    // The inspection opened the copy as a database, and any journal left beside it is removed
    // before the result is judged.
    QFile::remove(temporary + QStringLiteral("-journal"));
    if (!summary.opens || !summary.sound) {
        QFile::remove(temporary);
        return refuseUnreadable(summary);
    }
    // The copy is rekeyed only when the key that opened it differs from the live one. A failed
    // rekey may already have written to the copy, so it is removed together with its journal.
    if (summary.key != live.password() && !rekeyFile(temporary, summary.key, live.password())) {
        TemporaryFiles::removeWithJournal(temporary);
        return refuse(QStringLiteral("恢复失败：备份文件没能换上本店的密钥！"));
    }

    // The current data is kept only after the chosen file is safely copied, because this backup
    // may prune the chosen file. If it fails, nothing has been replaced yet.
    AutoBackup keep(live, settings);
    if (!keep.runToEnd(now)) {
        QFile::remove(temporary);
        return refuse(QStringLiteral("恢复失败：当前数据没能备份，没有恢复。\r\n") + keep.error());
    }

    // The restored file keeps who may read the live one.
    QFile::setPermissions(temporary, QFile::permissions(livePath));
    // The key is read while the connection is open, so the live file can be reopened if the rename
    // fails.
    const QString liveKey = live.password();
    live.close();
    // The connection is closed first so the rename replaces a file that nothing holds. On failure
    // the live file is reopened, so a refused restore leaves it open.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(livePath).constData()) != 0) {
        QFile::remove(temporary);
        live.open(livePath, liveKey);
        return refuse(QStringLiteral("恢复失败：数据库文件不能替换！"));
    }
    // The folder is synced so the rename itself reaches the disk.
    TemporaryFiles::syncFolder(QFileInfo(livePath).absolutePath());
    RestoreOutcome outcome;
    outcome.restored = true;
    outcome.message = QStringLiteral("恢复完成！");
    outcome.keptBackup = keep.target();
    return outcome;
}

RestoreOutcome restoreServer(Connection& server, const QString& chosen, const BackupSettings& settings,
    const QDateTime& now, const QString& backupKey)
{
    if (!QFileInfo(chosen).isFile())
        return refuse(QStringLiteral("恢复失败：找不到备份文件！"));
    const Backups::Summary summary = Backups::inspect(chosen, true, keysFor(backupKey));
    if (!summary.opens || !summary.sound)
        return refuseUnreadable(summary);
    Database file;
    if (!file.open(chosen, summary.key))
        return refuse(QStringLiteral("恢复失败：备份文件已损坏，或不是本程序的数据！"));
    if (!QDir().mkpath(settings.folder))
        return refuse(QStringLiteral("恢复失败：无法创建备份文件夹！"));
    QString kept;
    // kept starts empty, so the loop runs at least once. Sequence 1 gives the plain time name,
    // then "-2", "-3" and so on until a name is free.
    for (int sequence = 1; kept.isEmpty() || QFileInfo::exists(kept); ++sequence)
        kept = QDir(settings.folder).filePath(Backups::fileName(now, sequence));

    // The backup of the current data is taken under the same lock as the
    // replacement: no sale can come in between and be lost.
    ServerReset reset(server);
    Transfer::Counts counts;
    QString error;
    // The lock is taken before the backup, so the backup and the replacement see the same data.
    if (!reset.lock() || !reset.backUp(kept))
        return refuse(QStringLiteral("恢复失败：当前数据没能备份，没有恢复。"));
    // && stops at the first failure: the rows are copied only after TRUNCATE succeeds, and commit
    // runs only when both did.
    const bool replaced
        = server.exec(QStringLiteral("TRUNCATE ") + Schema::tableNames().join(QStringLiteral(", ")))
        && Transfer::copyRows(file, server, counts, &error) && reset.commit();
    if (!replaced) {
        // The rollback leaves the server as it was; the backup just written is
        // a good copy of that data and stays.
        return refuse(QStringLiteral("恢复失败：") + (error.isEmpty() ? server.lastError() : error));
    }
    // Pruning waits until the restore succeeded, and the backup just kept counts toward keep.
    Backups::prune(settings.folder, settings.keep);
    RestoreOutcome outcome;
    outcome.restored = true;
    outcome.message = QStringLiteral("恢复完成！");
    outcome.keptBackup = kept;
    return outcome;
}

} // namespace tillora
