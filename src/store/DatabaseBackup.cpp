/*
 * Copies the database file to a temporary file beside target while a write transaction is held,
 * opens the copy with the live password and runs integrity_check on it, then renames it onto
 * target. When a step fails, the temporary file is removed and false is returned; target changes
 * only through the final rename.
 */
#include "store/DatabaseBackup.h"

#include "store/Database.h"
#include "store/TemporaryFiles.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace tillora {

bool backUpDatabase(Database& db, const QString& target)
{
    const QFileInfo info(target);
    const QString temporary = TemporaryFiles::besideTarget(target);
    bool copied = false;
    {
        // No write can happen while the file is copied.
        Transaction hold(db);
        // The block ends the transaction, which writes nothing and is rolled back, before the copy
        // is opened.
        copied = hold.isActive() && QFile::copy(db.path(), temporary);
    }
    bool sound = false;
    if (copied) {
        Database copy;
        if (copy.open(temporary, db.password())) {
            const auto check = copy.query(QStringLiteral("PRAGMA integrity_check"));
            // integrity_check gives the single row "ok" for a sound file and otherwise one row for
            // each problem.
            sound = check && !check->empty() && check->front().text(1) == QLatin1String("ok");
        }
    }
    if (!sound
        || std::rename(QFile::encodeName(temporary).constData(),
               QFile::encodeName(info.absoluteFilePath()).constData())
            != 0) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

} // namespace tillora
