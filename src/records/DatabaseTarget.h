#pragma once

#include <QString>

namespace tillora {

// Whether writing a file at target (a backup copy, a workbook) would write onto
// the live database: the database file itself, its journal files (-journal,
// -wal, -shm) or the instance lock file of its folder. A target counts however
// it names them: a relative path, "..", a symbolic link (also to a file not yet
// there) or a hard link.
bool writesOntoDatabase(const QString& target, const QString& databasePath);

} // namespace tillora
