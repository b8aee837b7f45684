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

// Writes all of data to the open file fd, through short writes and signals;
// diskFull (when given) tells a failure for want of room.
bool writeAll(int fd, const char* data, qint64 size, bool* diskFull = nullptr);

// Copies from into the new file to (which must not exist) and syncs it, so that
// the copy can be renamed over data: a power cut after the rename must not
// leave a file of zeros. diskFull tells a failure for want of room.
bool copyAndSync(const QString& from, const QString& to, bool* diskFull);

// A rename into folder survives a power cut only once the folder itself is
// written.
void syncFolder(const QString& folder);

} // namespace TemporaryFiles
} // namespace tillora
