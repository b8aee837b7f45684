#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>
#include <atomic>
#include <functional>
#include <thread>

class QThread;

struct sqlite3;
struct sqlite3_backup;

namespace tillora {

class Connection;
class Database;

// Where the till keeps its automatic backups and how many: the [backup] group
// of tillora.conf in the data folder, never the database (a restore must not
// change where backups go).
struct BackupSettings {
    static constexpr int kDefaultKeep = 30;

    QString folder; // absolute; the default is 备份 in the data folder
    int keep = kDefaultKeep;

    // tillora.conf of the till that works on db: beside HH.mdb, or the till's
    // own settings file when the data lives on a server.
    static QString settingsFile(const Connection& db);
    static QString defaultFolder(const QString& settingsFile);
    static BackupSettings read(const QString& settingsFile);
    // A folder equal to the default is stored as empty, so that it follows the
    // data folder when that moves.
    bool write(const QString& settingsFile) const;
};

// The backup files of the program in a folder: "HH-yyyyMMdd-HHmmss.mdb" (with
// "-2", "-3" … when two are taken in one second). Nothing else in the folder is
// ever listed, pruned or replaced.
namespace Backups {

struct Entry {
    QString path;
    QDateTime taken;
};

QString fileName(const QDateTime& taken, int sequence = 1);
// Whether fileName (without folder) is one of ours, and when it was taken.
bool isOurs(const QString& fileName, QDateTime* taken = nullptr);
// Newest first.
QVector<Entry> list(const QString& folder);
bool takenOn(const QString& folder, const QDate& day);
// Removes the oldest of our backups beyond keep; returns how many went.
int prune(const QString& folder, int keep);

// What a backup file holds, read without changing it.
struct Summary {
    bool opens = false; // opens with one of the keys and holds the program's tables
    bool sound = false; // and passes the engine's integrity check (when asked)
    qint64 sales = 0;
    QString newestSale; // 销售时间 of the sale stored last
    QString key; // the key that opened it
};
// Tries the keys of the shop's key file and the fixed password.
Summary inspect(const QString& path, bool checkIntegrity);
Summary inspect(const QString& path, bool checkIntegrity, const QStringList& keys);

} // namespace Backups

// A consistent copy of the open database file, taken with SQLite's online
// backup a few pages at a time: between two steps the event loop runs, and
// sales saved meanwhile through the same connection go into the copy as well.
// The copy is written under a temporary name in the folder, checked (it opens
// with the password and passes the integrity check) and renamed to a name with
// the date and time; then the oldest backups beyond the kept number go.
// Whatever fails leaves the live file untouched and no partial file behind.
class AutoBackup : public QObject {
    Q_OBJECT
public:
    AutoBackup(Database& db, BackupSettings settings, QObject* parent = nullptr);
    ~AutoBackup() override;

    void setPagesPerStep(int pages) { m_pagesPerStep = pages; }
    // Starts the copy; the steps run from the event loop, and finished() tells
    // the end. False when it could not start (error() says why).
    bool start(const QDateTime& now);
    // Takes the whole copy now, or finishes the one under way, without
    // returning to the event loop.
    bool runToEnd(const QDateTime& now);
    // Told the share copied so far, in percent, after each step of runToEnd().
    void setProgress(std::function<void(int percent)> progress) { m_progress = std::move(progress); }
    bool isRunning() const { return m_backup != nullptr || m_worker != nullptr; }

    // The message for the user when the backup failed ("备份失败：……").
    QString error() const { return m_error; }
    // The finished backup's file.
    QString target() const { return m_target; }
    // The longest time one step kept the caller waiting, and the whole copy's.
    qint64 longestStepNs() const { return m_longestStepNs; }
    // The most processor time one step used.
    qint64 longestStepCpuNs() const { return m_longestStepCpuNs; }
    qint64 elapsedMs() const { return m_elapsedMs; }
    int steps() const { return m_steps; }
    const QVector<qint64>& stepTimesNs() const { return m_stepNs; }

signals:
    void finished(bool ok);

private:
    // What the worker thread is doing: making the copy's file, or checking it.
    enum class Phase { None, Opening, Checking };

    bool prepare(const QDateTime& now);
    static int openCopy(const QString& path, const QString& key, sqlite3** copy);
    bool attach(int openResult);
    void watchWorker();
    void workerFinished();
    Phase takeWorker();
    // One step: true while more remain.
    bool step();
    void check();
    struct Outcome {
        QString target; // empty when it failed
        QString error;
    };
    static Outcome finishCopy(
        const QString& temporary, const QString& key, const BackupSettings& settings, const QDateTime& taken);
    void conclude(const Outcome& outcome);
    void fail(const QString& error);
    void release();
    void closeCopyFile();

    Database& m_db;
    BackupSettings m_settings;
    std::function<void(int)> m_progress;
    int m_pagesPerStep = 64; // about 1.5 ms a step on a 2-core till
    QTimer m_timer;
    QDateTime m_started;
    QElapsedTimer m_clock;
    sqlite3* m_source = nullptr;
    sqlite3* m_copy = nullptr;
    int m_copyFd = -1; // the copy's file, to push its pages to the disk
    int m_pagesSinceFlush = 0;
    std::thread m_flusher;
    std::atomic<bool> m_flushing { false };
    sqlite3_backup* m_backup = nullptr;
    QThread* m_worker = nullptr;
    Phase m_phase = Phase::None;
    quint64 m_workerGeneration = 0;
    int m_workerResult = 0;
    Outcome m_finished;
    QString m_temporary;
    QString m_key; // the live file's: a backup opens with the same key
    QString m_target;
    QString m_error;
    bool m_done = false;
    bool m_ok = false;
    qint64 m_longestStepNs = 0;
    qint64 m_longestStepCpuNs = 0;
    QVector<qint64> m_stepNs;
    qint64 m_elapsedMs = 0;
    int m_steps = 0;
};

// The message of a failed write by its SQLite result code.
QString backupErrorText(int sqliteCode, const QString& detail);

} // namespace tillora
