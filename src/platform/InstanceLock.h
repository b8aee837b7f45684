#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

namespace tillora {

// One running copy per data directory, through a lock file in that directory.
// A restarted copy waits a few seconds for the old one to let go of the lock.
class InstanceLock {
public:
    // Why the last tryLock() failed.
    enum class Failure {
        None,
        HeldByAnotherCopy, // a running copy holds the lock
        FolderNotWritable, // no file can be made in the folder (permissions, read-only mount)
        WriteFailed, // the lock file could not be written (a full disk, a vanished folder)
    };

    explicit InstanceLock(const QString& dataDir);
    ~InstanceLock();

    // True when this process now holds the lock; waits up to waitMs for another holder.
    bool tryLock(int waitMs = 5000);
    bool isLocked() const;
    void unlock();
    Failure failure() const { return m_failure; }

private:
    bool canCreateFiles() const;

    QString m_dataDir;
    std::unique_ptr<QLockFile> m_lock;
    Failure m_failure = Failure::None;
};

} // namespace tillora
