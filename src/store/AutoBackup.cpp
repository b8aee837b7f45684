#include "store/AutoBackup.h"

#include "store/Connection.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/ShopKey.h"
#include "store/TemporaryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>

namespace tillora {

namespace {

const QString kGroup = QStringLiteral("backup");
// How much of the copy is written between two pushes to the disk: 8 MB.
constexpr int kPagesPerFlush = 2048;

QString nativeFolder(const QString& folder)
{
    return QDir::toNativeSeparators(QDir(folder).absolutePath());
}

// The processor time this thread has used: what a step costs by itself, apart
// from the time it waited for the disk or for another process.
qint64 threadCpuNs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The copy is written without syncs of its own (the last step would otherwise
// wait for the whole file to reach the disk, with the sales window held): it
// is synced here, off that window's thread, before it is checked and renamed.
bool syncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool passesIntegrityCheck(const QString& path, const QString& key)
{
    if (!syncFile(path))
        return false;
    Database copy;
    if (!copy.open(path, key) || !Schema::isPresent(copy))
        return false;
    const auto check = copy.query(QStringLiteral("PRAGMA integrity_check"));
    return check && check->size() == 1u && check->front().text(1) == QLatin1String("ok");
}

} // namespace

QString backupErrorText(int sqliteCode, const QString& detail)
{
    const QString where = detail.isEmpty() ? QString() : QStringLiteral("\r\n") + detail;
    switch (sqliteCode & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("备份失败：磁盘空间不足！") + where;
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return QStringLiteral("备份失败：备份文件夹不能写入！") + where;
    case SQLITE_IOERR:
        return QStringLiteral("备份失败：写入备份文件出错，请检查磁盘空间！") + where;
    default:
        return QStringLiteral("备份失败：%1！").arg(QString::fromUtf8(sqlite3_errstr(sqliteCode))) + where;
    }
}

// ---- settings ----

QString BackupSettings::settingsFile(const Connection& db)
{
    if (!db.tillSettingsFile().isEmpty())
        return db.tillSettingsFile();
    return QFileInfo(db.path()).absoluteDir().filePath(QStringLiteral("tillora.conf"));
}

QString BackupSettings::defaultFolder(const QString& settingsFile)
{
    return QFileInfo(settingsFile).absoluteDir().filePath(QStringLiteral("备份"));
}

BackupSettings BackupSettings::read(const QString& settingsFile)
{
    BackupSettings settings;
    QSettings file(settingsFile, QSettings::IniFormat);
    file.beginGroup(kGroup);
    const QString folder = file.value(QStringLiteral("folder")).toString().trimmed();
    settings.folder = folder.isEmpty()
        ? defaultFolder(settingsFile)
        : QDir(QFileInfo(settingsFile).absolutePath()).absoluteFilePath(folder);
    bool number = false;
    const int keep = file.value(QStringLiteral("keep")).toString().trimmed().toInt(&number);
    // Fewer than one backup kept would delete each one as it is made.
    settings.keep = number && keep >= 1 ? keep : kDefaultKeep;
    return settings;
}

bool BackupSettings::write(const QString& settingsFile) const
{
    QSettings file(settingsFile, QSettings::IniFormat);
    file.beginGroup(kGroup);
    const bool isDefault = QDir::cleanPath(QDir(folder).absolutePath())
        == QDir::cleanPath(QDir(defaultFolder(settingsFile)).absolutePath());
    file.setValue(QStringLiteral("folder"), isDefault ? QString() : QDir(folder).absolutePath());
    file.setValue(QStringLiteral("keep"), keep);
    file.endGroup();
    file.sync();
    return file.status() == QSettings::NoError;
}

// ---- the files ----

namespace Backups {

QString fileName(const QDateTime& taken, int sequence)
{
    QString name = QStringLiteral("HH-") + taken.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (sequence > 1)
        name += QStringLiteral("-%1").arg(sequence);
    return name + QStringLiteral(".mdb");
}

bool isOurs(const QString& fileName, QDateTime* taken)
{
    static const QRegularExpression pattern(QStringLiteral("^HH-(\\d{8}-\\d{6})(-\\d+)?\\.mdb$"));
    const auto match = pattern.match(fileName);
    if (!match.hasMatch())
        return false;
    const QDateTime when = QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
    if (!when.isValid())
        return false;
    if (taken)
        *taken = when;
    return true;
}

QVector<Entry> list(const QString& folder)
{
    QVector<Entry> entries;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& file : files) {
        QDateTime taken;
        if (isOurs(file.fileName(), &taken))
            entries.push_back({ file.absoluteFilePath(), taken });
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.taken != b.taken ? a.taken > b.taken : a.path > b.path;
    });
    return entries;
}

bool takenOn(const QString& folder, const QDate& day)
{
    const QVector<Entry> entries = list(folder);
    return std::any_of(
        entries.begin(), entries.end(), [&day](const Entry& entry) { return entry.taken.date() == day; });
}

int prune(const QString& folder, int keep)
{
    const QVector<Entry> entries = list(folder);
    int removed = 0;
    for (qsizetype i = std::max(keep, 1); i < entries.size(); ++i)
        removed += QFile::remove(entries.at(i).path) ? 1 : 0;
    return removed;
}

Summary inspect(const QString& path, bool checkIntegrity)
{
    return inspect(path, checkIntegrity, ShopKey().keysToTry());
}

Summary inspect(const QString& path, bool checkIntegrity, const QStringList& keys)
{
    Summary summary;
    Database file;
    // Opened as it is: a missing file is not created, and nothing is written.
    if (!QFileInfo(path).isFile() || !ShopKey::open(file, path, keys) || !Schema::isPresent(file))
        return summary;
    summary.key = file.password();
    const auto rows = file.query(QStringLiteral(
        "SELECT count(*), (SELECT 销售时间 FROM 销售记录 ORDER BY ID DESC LIMIT 1) FROM 销售记录"));
    if (!rows || rows->empty())
        return summary;
    summary.opens = true;
    summary.sales = rows->front().integer(1);
    summary.newestSale = rows->front().text(2);
    if (checkIntegrity) {
        const auto check = file.query(QStringLiteral("PRAGMA integrity_check"));
        summary.sound = check && check->size() == 1u && check->front().text(1) == QLatin1String("ok");
    }
    return summary;
}

} // namespace Backups

// ---- the copy ----

AutoBackup::AutoBackup(Database& db, BackupSettings settings, QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_settings(std::move(settings))
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (!step())
            m_timer.stop();
    });
}

AutoBackup::~AutoBackup()
{
    m_timer.stop();
    if (m_worker) {
        m_worker->wait();
        takeWorker();
    }
    // A copy that did not finish is no backup.
    if (!m_ok) {
        release();
        TemporaryFiles::removeWithJournal(m_temporary);
    }
    closeCopyFile();
}

bool AutoBackup::prepare(const QDateTime& now)
{
    m_error.clear();
    m_target.clear();
    m_temporary.clear();
    m_done = false;
    m_ok = false;
    m_steps = 0;
    m_longestStepNs = 0;
    m_longestStepCpuNs = 0;
    m_stepNs.clear();
    m_started = now;
    m_clock.start();
    m_key = m_db.password();
    const QString folder = m_settings.folder;
    if (!m_db.isOpen() || !m_db.handle()) {
        m_error = QStringLiteral("备份失败：数据库没有打开！");
        return false;
    }
    if (!QDir().mkpath(folder)) {
        m_error = QStringLiteral("备份失败：无法创建备份文件夹！\r\n文件夹：") + nativeFolder(folder);
        return false;
    }
    // Partial copies of a run that was killed while backing up.
    TemporaryFiles::removeLeftovers(folder);
    m_temporary = TemporaryFiles::besideTarget(QDir(folder).filePath(Backups::fileName(now)));
    TemporaryFiles::removeWithJournal(m_temporary);
    return true;
}

// Makes the empty, keyed copy. SQLCipher derives the page key from the
// password the first time it writes, a deliberately slow computation (about a
// tenth of a second): a first write here does it before the copy begins, so
// that it never falls into a step. Touches nothing but the new connection, so
// it may run on another thread.
int AutoBackup::openCopy(const QString& path, const QString& key, sqlite3** copy)
{
    int rc = sqlite3_open_v2(
        QFile::encodeName(path).constData(), copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const QByteArray utf8 = key.toUtf8();
    if (rc == SQLITE_OK)
        rc = sqlite3_key(*copy, utf8.constData(), int(utf8.size()));
    // The copy is a new file that nobody reads before it is checked and
    // renamed: a journal would only double the writes, and one sync before the
    // check does what a sync at each step would. A small cache makes each step
    // write its own pages, instead of the last step writing what the cache held.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(*copy,
            "PRAGMA cipher_page_size = 4096; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
            "PRAGMA cache_size = 256; CREATE TABLE tillora_key (k); DROP TABLE tillora_key;",
            nullptr, nullptr, nullptr);
    return rc;
}

bool AutoBackup::attach(int openResult)
{
    int rc = openResult;
    if (rc == SQLITE_OK) {
        m_source = m_db.handle();
        m_backup = m_source ? sqlite3_backup_init(m_copy, "main", m_source, "main") : nullptr;
        if (!m_backup)
            rc = m_source ? sqlite3_errcode(m_copy) : SQLITE_MISUSE;
    }
    if (rc == SQLITE_OK) {
        m_copyFd = ::open(QFile::encodeName(m_temporary).constData(), O_RDONLY | O_CLOEXEC);
        m_pagesSinceFlush = 0;
    }
    if (rc != SQLITE_OK) {
        // A folder that cannot be written fails at the first write, not at the open.
        fail(backupErrorText(rc, QStringLiteral("文件夹：") + nativeFolder(m_settings.folder)));
        return false;
    }
    return true;
}

bool AutoBackup::start(const QDateTime& now)
{
    if (isRunning())
        return true;
    if (!prepare(now))
        return false;
    const QString path = m_temporary;
    m_worker = QThread::create([this, path, key = m_key] { m_workerResult = openCopy(path, key, &m_copy); });
    m_phase = Phase::Opening;
    watchWorker();
    m_worker->start();
    return true;
}

bool AutoBackup::runToEnd(const QDateTime& now)
{
    m_timer.stop();
    if (m_worker) {
        m_worker->wait();
        const Phase phase = takeWorker();
        if (phase == Phase::Checking) {
            conclude(m_finished);
            return m_ok;
        }
        if (!attach(m_workerResult))
            return false;
    } else if (!m_backup) {
        if (!prepare(now))
            return false;
        if (!attach(openCopy(m_temporary, m_key, &m_copy)))
            return false;
    }
    while (step()) {
        if (m_progress && m_backup) {
            const int total = sqlite3_backup_pagecount(m_backup);
            const int left = sqlite3_backup_remaining(m_backup);
            if (total > 0)
                m_progress(int(qint64(total - left) * 100 / total));
        }
    }
    return m_ok;
}

AutoBackup::Phase AutoBackup::takeWorker()
{
    const Phase phase = m_phase;
    ++m_workerGeneration;
    delete m_worker;
    m_worker = nullptr;
    m_phase = Phase::None;
    return phase;
}

// A worker's end arrives through the event loop, possibly after runToEnd()
// has already waited for it and taken its result, or started another: only
// the end of the current worker counts.
void AutoBackup::watchWorker()
{
    const quint64 generation = ++m_workerGeneration;
    connect(m_worker, &QThread::finished, this, [this, generation] {
        if (generation == m_workerGeneration)
            workerFinished();
    });
}

void AutoBackup::workerFinished()
{
    if (!m_worker)
        return;
    m_worker->wait();
    const Phase phase = takeWorker();
    if (phase == Phase::Checking)
        conclude(m_finished);
    else if (attach(m_workerResult))
        m_timer.start();
}

bool AutoBackup::step()
{
    if (!m_backup)
        return false;
    // The database was closed under the copy (a restart, a data reset): what is
    // left of the file is no longer the shop's data.
    if (m_db.handle() != m_source) {
        fail(QStringLiteral("备份失败：数据库已关闭！"));
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    const qint64 cpuBefore = threadCpuNs();
    const int rc = sqlite3_backup_step(m_backup, m_pagesPerStep);
    // The copy goes to the disk as it is written: left to pile up in memory,
    // hundreds of megabytes of it would make the kernel hold some later step
    // while it catches up. Starting the write-out costs the kernel some
    // milliseconds of its own, so a helper thread asks for it.
    m_pagesSinceFlush += m_pagesPerStep;
    if (m_copyFd >= 0 && m_pagesSinceFlush >= kPagesPerFlush && !m_flushing.load()) {
        if (m_flusher.joinable())
            m_flusher.join();
        m_flushing = true;
        m_flusher = std::thread([this, fd = m_copyFd] {
            ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
            m_flushing = false;
        });
        m_pagesSinceFlush = 0;
    }
    const qint64 took = timer.nsecsElapsed();
    m_longestStepCpuNs = std::max(m_longestStepCpuNs, threadCpuNs() - cpuBefore);
    m_longestStepNs = std::max(m_longestStepNs, took);
    m_stepNs.push_back(took);
    ++m_steps;
    if (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        return true;
    if (rc != SQLITE_DONE) {
        fail(backupErrorText(rc, QStringLiteral("文件夹：") + nativeFolder(m_settings.folder)));
        return false;
    }
    closeCopyFile();
    const int finished = sqlite3_backup_finish(m_backup);
    m_backup = nullptr;
    const int closed = sqlite3_close(m_copy);
    m_copy = nullptr;
    if (finished != SQLITE_OK || closed != SQLITE_OK) {
        fail(backupErrorText(finished != SQLITE_OK ? finished : closed, QString()));
        return false;
    }
    check();
    return false;
}

// The copy is checked on its own connection. Read through the whole file, the
// check of a large database takes seconds: while the event loop runs it goes on
// another thread, so that the sales window stays free.
void AutoBackup::check()
{
    if (!m_timer.isActive()) {
        conclude(finishCopy(m_temporary, m_key, m_settings, m_started));
        return;
    }
    m_timer.stop();
    m_worker
        = QThread::create([this, path = m_temporary, key = m_key, settings = m_settings, taken = m_started] {
              m_finished = finishCopy(path, key, settings, taken);
          });
    m_phase = Phase::Checking;
    watchWorker();
    m_worker->start();
}

// The end of a checked copy: renamed to its name, and the oldest backups
// beyond the kept number removed. Deleting a file of hundreds of megabytes
// takes a while, so this runs with the check, off the sales window's thread.
AutoBackup::Outcome AutoBackup::finishCopy(
    const QString& temporary, const QString& key, const BackupSettings& settings, const QDateTime& taken)
{
    Outcome outcome;
    if (!passesIntegrityCheck(temporary, key)) {
        outcome.error = QStringLiteral("备份失败：备份文件检查不通过！");
        return outcome;
    }
    const QDir folder(settings.folder);
    QString target;
    for (int sequence = 1; target.isEmpty() || QFileInfo::exists(target); ++sequence)
        target = folder.filePath(Backups::fileName(taken, sequence));
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        outcome.error
            = QStringLiteral("备份失败：备份文件夹不能写入！\r\n文件夹：") + nativeFolder(settings.folder);
        return outcome;
    }
    TemporaryFiles::syncFolder(folder.absolutePath());
    Backups::prune(settings.folder, settings.keep);
    outcome.target = target;
    return outcome;
}

void AutoBackup::conclude(const Outcome& outcome)
{
    if (outcome.target.isEmpty()) {
        fail(outcome.error);
        return;
    }
    m_target = outcome.target;
    m_elapsedMs = m_clock.elapsed();
    m_done = true;
    m_ok = true;
    emit finished(true);
}

void AutoBackup::fail(const QString& error)
{
    m_error = error;
    release();
    TemporaryFiles::removeWithJournal(m_temporary);
    m_elapsedMs = m_clock.isValid() ? m_clock.elapsed() : 0;
    m_done = true;
    m_ok = false;
    emit finished(false);
}

void AutoBackup::closeCopyFile()
{
    if (m_flusher.joinable())
        m_flusher.join();
    if (m_copyFd >= 0)
        ::close(m_copyFd);
    m_copyFd = -1;
}

void AutoBackup::release()
{
    closeCopyFile();
    if (m_backup)
        sqlite3_backup_finish(m_backup);
    m_backup = nullptr;
    if (m_copy)
        sqlite3_close(m_copy);
    m_copy = nullptr;
}

} // namespace tillora
