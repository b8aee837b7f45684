#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tillora::test {

// Runs program to its end and gives its exit code (-1: it did not end within
// two minutes, -2: it crashed) and what it wrote.
inline int runProgram(const QString& program, const QStringList& arguments, QString* out = nullptr,
    QString* err = nullptr, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(120'000))
        return -1;
    if (out)
        *out = QString::fromUtf8(process.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
}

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
