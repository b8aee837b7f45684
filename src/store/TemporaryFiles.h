#pragma once

#include <QString>

namespace tillora {

// The program writes whole files (the template database, backup copies,
// workbooks) into a temporary file beside the target and renames it into place.
// A copy that is killed halfway leaves that temporary file behind, so the names
// carry a mark of their own and the writer's process id: later runs recognise
// the leftovers and remove them, and only them.
namespace TemporaryFiles {

// A new temporary name beside target, in target's folder:
// ".<file name>.tillora-<pid>-<random>.tmp".
QString besideTarget(const QString& target);

// Whether fileName (without folder) is a temporary name of ours, and of which
// process; SQLite's -journal, -wal and -shm files beside such a file count too.
bool isOurs(const QString& fileName, qint64* pid = nullptr);

// Removes from folder the regular files with our temporary names whose process
// has ended. Files of a running process (this one or another copy writing into
// the same folder) stay, and so does anything named otherwise. Returns how many
// were removed.
int removeLeftovers(const QString& folder);

// Removes a database file that was not finished, with its rollback journal.
void removeWithJournal(const QString& path);

} // namespace TemporaryFiles
} // namespace tillora
