/*
 * Writes a backup of the server's data into a new local database file. It opens its own server
 * connection and reads all tables in one read-only snapshot. It copies them into a temporary file,
 * made with the schema and opened with the shop's key. It then checks that file before renaming it
 * to the first free backup name and pruning old backups. Every failure after the temporary file
 * exists removes it and returns a message for the user.
 */
#include "store/ServerBackup.h"

#include "store/AutoBackup.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/ServerConnection.h"
#include "store/ShopKey.h"
#include "store/TemporaryFiles.h"
#include "store/Transfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tillora {

namespace {

ServerBackupOutcome failure(const QString& text)
{
    ServerBackupOutcome outcome;
    outcome.error = text;
    return outcome;
}

} // namespace

ServerBackupOutcome backUpServer(
    const QString& conninfo, const BackupSettings& settings, const QDateTime& now)
{
    const QString where = QStringLiteral("\r\n文件夹：") + QDir::toNativeSeparators(settings.folder);
    if (!QDir().mkpath(settings.folder))
        return failure(QStringLiteral("备份失败：无法创建备份文件夹！") + where);
    TemporaryFiles::removeLeftovers(settings.folder);

    ServerConnection server;
    if (!server.open(conninfo))
        return failure(QStringLiteral("备份失败：连接数据库失败！"));
    // One snapshot for all seven tables: the lines always match their sales.
    Transaction snapshot(server);
    // SET TRANSACTION must come before the transaction's first query, so it follows BEGIN
    // directly.
    if (!snapshot.isActive()
        || !server.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY")))
        return failure(QStringLiteral("备份失败：") + server.lastError());

    const QString temporary
        = TemporaryFiles::besideTarget(QDir(settings.folder).filePath(Backups::fileName(now)));
    // The tills' data is kept safe by the server; the local copy by the shop's key file.
    const QString key = ShopKey().currentKey();
    QString error;
    Transfer::Counts copied;
    Transfer::Counts held;
    bool written = false;
    {
        Database copy;
        // The rows are counted on the server inside the same snapshot, so held is what was copied
        // and can be compared with the file.
        written = copy.open(temporary, key, Database::OpenMode::CreateIfMissing) && Schema::create(copy)
            && Transfer::copyAll(server, copy, copied, &error) && Transfer::countRows(server, held, &error);
        if (!written && error.isEmpty())
            error = copy.lastError();
    }
    if (!written) {
        TemporaryFiles::removeWithJournal(temporary);
        // Judged by the word "full", in any case, in the error text.
        const bool full = error.contains(QStringLiteral("full"), Qt::CaseInsensitive);
        return failure(full ? QStringLiteral("备份失败：磁盘空间不足！") + where
                            : QStringLiteral("备份失败：") + error + where);
    }
    Transfer::Counts inFile;
    const Backups::Summary summary = Backups::inspect(temporary, true, { key });
    bool sound = summary.opens && summary.sound;
    if (sound) {
        Database check;
        // The file must open again with the key and hold exactly as many rows in each table as the
        // server held.
        sound = check.open(temporary, key) && Transfer::countRows(check, inFile, &error) && inFile == held;
    }
    // Flushed to disk before the rename, so the backup name never points at data still only in
    // memory. A file that cannot be opened or flushed fails the check.
    const int fd = ::open(QFile::encodeName(temporary).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        sound = false;
    if (fd >= 0)
        ::close(fd);
    if (!sound) {
        TemporaryFiles::removeWithJournal(temporary);
        return failure(QStringLiteral("备份失败：备份文件检查不通过！"));
    }
    QString target;
    // The first pass always runs, since target starts empty. The sequence goes up until a name is
    // free; for example, if 1 is taken, 2 is tried.
    for (int sequence = 1; target.isEmpty() || QFileInfo::exists(target); ++sequence)
        target = QDir(settings.folder).filePath(Backups::fileName(now, sequence));
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        TemporaryFiles::removeWithJournal(temporary);
        return failure(QStringLiteral("备份失败：备份文件夹不能写入！") + where);
    }
    // Pruning happens only after the new file is in place.
    Backups::prune(settings.folder, settings.keep);
    ServerBackupOutcome outcome;
    outcome.ok = true;
    outcome.target = target;
    return outcome;
}

} // namespace tillora
