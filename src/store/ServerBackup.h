#pragma once

#include <QDateTime>
#include <QString>

namespace tillora {

struct BackupSettings;

// The daily backup of the shop's data on the server: a database file like a
// single till's HH.mdb, named and pruned like the file's backups. It reads
// through a connection of its own, in one read-only snapshot, so that it may
// run on another thread while the till goes on selling, and no till waits for it.
struct ServerBackupOutcome {
    bool ok = false;
    QString target;
    QString error; // for the user: "备份失败：……"
};

ServerBackupOutcome backUpServer(
    const QString& conninfo, const BackupSettings& settings, const QDateTime& now);

} // namespace tillora
