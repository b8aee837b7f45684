#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace tillora::test {

// The id of a process that has just ended: a name carrying it belongs to no
// running copy.
inline qint64 endedProcess()
{
    QProcess process;
    process.start(QStringLiteral("true"), QStringList {});
    if (!process.waitForStarted())
        return 0;
    const qint64 pid = process.processId();
    process.waitForFinished();
    return pid;
}

} // namespace tillora::test
