#include "InstanceLock.h"

#include <QDir>
#include <QTemporaryFile>

namespace tillora {

InstanceLock::InstanceLock(const QString& dataDir)
    : m_dataDir(dataDir)
    , m_lock(std::make_unique<QLockFile>(QDir(dataDir).filePath(QStringLiteral(".tillora.lock"))))
{
    // QLockFile's own stale detection stays on: a lock file whose process is gone
    // (killed, crashed, power cut) is taken over instead of blocking every later start.
    // A live holder keeps its lock however old the file is, through the file lock
    // QLockFile also holds on it.
}

InstanceLock::~InstanceLock() = default; // QLockFile's destructor releases a held lock

bool InstanceLock::tryLock(int waitMs)
{
    m_failure = Failure::None;
    if (m_lock->isLocked())
        return true;
    if (m_lock->tryLock(waitMs < 0 ? 0 : waitMs))
        return true;
    switch (m_lock->error()) {
    case QLockFile::LockFailedError:
        // The lock file is there and is not ours. Either a running copy holds it, or a
        // stale one was left in a folder that has since become read-only, where it cannot
        // be replaced: only a folder that takes new files tells the first case.
        m_failure = canCreateFiles() ? Failure::HeldByAnotherCopy : Failure::FolderNotWritable;
        break;
    case QLockFile::PermissionError:
        m_failure = Failure::FolderNotWritable;
        break;
    case QLockFile::NoError:
    case QLockFile::UnknownError:
        m_failure = Failure::WriteFailed;
        break;
    }
    return false;
}

// Whether a new file can be made in the data folder. Permission bits do not stop
// root, so this asks the file system itself instead of the folder's mode.
bool InstanceLock::canCreateFiles() const
{
    QTemporaryFile probe(QDir(m_dataDir).filePath(QStringLiteral(".tillora.probe-XXXXXX")));
    return probe.open(); // removed again when it goes out of scope
}

bool InstanceLock::isLocked() const
{
    return m_lock->isLocked();
}

void InstanceLock::unlock()
{
    if (m_lock->isLocked())
        m_lock->unlock();
}

} // namespace tillora
