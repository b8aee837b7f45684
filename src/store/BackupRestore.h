#pragma once

#include <QDateTime>
#include <QString>

namespace tillora {

class Connection;
class Database;
struct BackupSettings;

// Puts a backup (or any copy of HH.mdb) in place of the open database file:
// the chosen file is copied beside the live file under a temporary name and
// that copy is checked (it opens with the password, holds the program's tables
// and passes the integrity check); the current data is kept as one more backup;
// then the connection is closed and the copy renamed over the live file. A
// refused or failed restore leaves the live file as it was and open.
struct RestoreOutcome {
    bool restored = false;
    QString message; // for the user: "恢复完成！" or "恢复失败：……"
    QString keptBackup; // where the data before the restore went
    // The chosen file opened with none of the keys: it may be damaged, or
    // keyed with a key this PC's key file does not hold (asked for then).
    bool needsKey = false;
};

// backupKey: the key from the backup's own key file, tried first. A backup
// under another key than the live file's is put under the live file's key, so
// that the restored data opens with the shop's key file.
RestoreOutcome restoreDatabase(Database& live, const QString& chosen, const BackupSettings& settings,
    const QDateTime& now, const QString& backupKey = {});

// The same for the shop's data on the server, through the import's copy: the
// chosen file is checked, then in one transaction that keeps every till from
// saving, the server's current data is written to one more backup, all rows
// are replaced by the file's (with their IDs) and the transaction commits. A
// refused or failed restore leaves the server's data as it was.
RestoreOutcome restoreServer(Connection& server, const QString& chosen, const BackupSettings& settings,
    const QDateTime& now, const QString& backupKey = {});

} // namespace tillora
