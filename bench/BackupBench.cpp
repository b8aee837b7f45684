/*
 * Times the automatic backup of a million-sale database as the till runs it, in steps driven from
 * an event loop. runBackup writes the large file into a temporary folder and opens it once. It
 * then backs the file up three times, at 64, 128 and 256 pages a step, into the same subfolder, so
 * the backups pile up there. backUp drives one backup until its finished signal, then gathers the
 * step times AutoBackup recorded and the longest gap a 1 ms timer saw. Last, the first listed
 * backup is inspected twice, once as the restore window lists it and once as a restore checks it.
 */
#include "BackupBench.h"

#include "LargeDatabase.h"
#include "Stats.h"
#include "store/AutoBackup.h"
#include "store/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace bench {

namespace {

// One backup's figures. If the backup cannot start, all figures stay zero and ok stays false.
struct Run {
    bool ok = false;
    double longestStepMs = 0;
    double longestStepCpuMs = 0;
    Summary step;
    double longestStallMs = 0; // the longest the event loop waited, steps and all
    double wholeMs = 0;
    int steps = 0;
};

// The backup as the program runs it: steps from the event loop, while a 1 ms
// timer stands in for the sales window and notes every wait longer than its beat.
Run backUp(tillora::Database& db, const QString& folder, int pages)
{
    tillora::AutoBackup backup(db, tillora::BackupSettings { folder, 1 });
    backup.setPagesPerStep(pages);
    Run run;
    QEventLoop loop;
    QObject::connect(&backup, &tillora::AutoBackup::finished, &loop, [&](bool ok) {
        run.ok = ok;
        loop.quit();
    });
    QElapsedTimer beat;
    QTimer probe;
    probe.setInterval(1);
    // Each tick restarts beat, so nsecsElapsed is the gap since the previous tick. Idle ticks read
    // about 1 ms, while a step that holds the loop for 20 ms shows as a gap near 20 ms.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        run.longestStallMs = std::max(run.longestStallMs, beat.nsecsElapsed() / 1e6);
        beat.restart();
    });
    QElapsedTimer whole;
    whole.start();
    // Both clocks start before backup.start, so any work start() does at once counts in the whole
    // time and in the first gap.
    beat.start();
    probe.start();
    if (!backup.start(QDateTime::currentDateTime()))
        return run;
    // Blocks until the finished handler quits the loop; the backup's steps and the probe both run
    // from inside it.
    loop.exec();
    run.wholeMs = double(whole.nsecsElapsed()) / 1e6;
    run.longestStepMs = double(backup.longestStepNs()) / 1e6;
    run.steps = backup.steps();
    run.longestStepCpuMs = double(backup.longestStepCpuNs()) / 1e6;
    std::vector<double> steps;
    for (const qint64 ns : backup.stepTimesNs())
        steps.push_back(double(ns) / 1e6);
    run.step = summarize(steps);
    if (qEnvironmentVariableIsSet("BACKUP_BENCH_STEPS")) {
        for (size_t i = 0; i < steps.size(); ++i) {
            // 16 ms is the per-step target the report names, so only slower steps are listed, each
            // with its index.
            if (steps[i] > 16)
                std::printf("    step %zu of %zu: %.2f ms\n", i, steps.size(), steps[i]);
        }
    }
    if (!run.ok)
        std::printf("  backup failed: %s\n", qPrintable(backup.error()));
    return run;
}

} // namespace

void runBackup()
{
    std::printf("backup\n");
    QTemporaryDir dir;
    const QString path = writeLargeDatabaseIn(dir.path());
    tillora::Database db;
    // An empty path means the large file could not be written; writeLargeDatabaseIn has already
    // printed why.
    if (path.isEmpty() || !db.open(path, QString::fromLatin1(tillora::kDatabasePassword))) {
        std::printf("  no database to back up\n");
        return;
    }
    for (const int pages : { 64, 128, 256 }) {
        const Run run = backUp(db, QDir(dir.path()).filePath(QStringLiteral("备份")), pages);
        std::printf("  %3d pages a step: %5d steps, step median %5.2f ms p99 %5.2f ms longest %6.2f ms "
                    "(processor time of the costliest step %5.2f ms; target: under 16 ms); "
                    "longest wait of the window %6.2f ms; whole backup %5.1f s\n",
            pages, run.steps, run.step.median, run.step.p99, run.longestStepMs, run.longestStepCpuMs,
            run.longestStallMs, run.wholeMs / 1e3);
    }
    // What the restore window pays for each backup it lists, and the check a
    // restore makes of the chosen file.
    const auto entries = tillora::Backups::list(QDir(dir.path()).filePath(QStringLiteral("备份")));
    if (!entries.isEmpty()) {
        QElapsedTimer timer;
        timer.start();
        // With false the inspection costs what the restore window pays for each listed backup;
        // with true it makes a restore's full check.
        const auto listed = tillora::Backups::inspect(entries.front().path, false);
        const double listMs = double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        const auto checked = tillora::Backups::inspect(entries.front().path, true);
        std::printf("  one backup listed (%lld sales) in %.0f ms; checked for a restore in %.1f s (%s)\n",
            static_cast<long long>(listed.sales), listMs, double(timer.nsecsElapsed()) / 1e9,
            checked.sound ? "sound" : "NOT sound");
    }
}

} // namespace bench
