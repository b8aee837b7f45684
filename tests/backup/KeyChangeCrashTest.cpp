// kill -9 of a key change at every stage of its work: the file must open through
// the key file afterwards, whole and with every sale.
#include "store/Database.h"
#include "store/KeyChange.h"
#include "store/ShopKey.h"
#include "store/TemplateDatabase.h"
#include "store/TemporaryFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>

using namespace tillora;

namespace {

const QString kFixed = QString::fromLatin1(kDatabasePassword);
// A round is a few changes of a small file; a hung changer fails it.
constexpr int kRoundTimeoutMs = 60000;

qint64 salesIn(Database& db)
{
    const auto rows = db.query(QStringLiteral("SELECT count(*) FROM 销售记录"));
    return rows ? rows->front().integer(1) : -1;
}

QString integrityOf(Database& db)
{
    const auto rows = db.query(QStringLiteral("PRAGMA integrity_check"));
    return rows && !rows->empty() ? rows->front().text(1) : db.lastError();
}

bool addSales(Database& db, int count)
{
    return db.exec(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                       "INSERT INTO 销售记录 (销售票号, 销售时间, 数量, 金额, 收银员, 备注) "
                       "SELECT printf('%013d', i), '2026-12-12 10:00:00', '1', '2.5', 'admin', "
                       "hex(randomblob(100)) FROM n"),
        { count });
}

QStringList temporaryFilesIn(const QString& folder)
{
    QStringList ours;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        if (TemporaryFiles::isOurs(name))
            ours << name;
    }
    return ours;
}

quint64 inodeOf(const QString& path)
{
    struct stat status { };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? quint64(status.st_ino) : 0;
}

// The stages of a change, each told by what it leaves on disk.
enum class Moment {
    AnyTime, // a random time after the start
    Copying, // the copy beside HH.mdb has appeared
    Rekeying, // the copy's rollback journal exists: its pages are being re-keyed
    Checking, // the journal is gone, the copy not yet renamed: it is being checked
    WritingKeyFile, // the new key file is being written beside the old one
    KeyFileWritten, // the key file holds the new key; HH.mdb is not yet replaced
    Renamed, // HH.mdb is the re-keyed copy
    Finished, // the changer reported a finished change
};

// What one look at the data folder and the key file saw of a change.
struct Sight {
    bool copy = false;
    bool journal = false;
    bool newKeyFile = false;
    QString key;
    quint64 inode = 0;
};

bool reached(Moment moment, const Sight& was, const Sight& now, bool journalSeen)
{
    switch (moment) {
    case Moment::Copying:
        return now.copy;
    case Moment::Rekeying:
        return now.journal;
    case Moment::Checking:
        return journalSeen && now.copy && !now.journal;
    case Moment::WritingKeyFile:
        return now.newKeyFile;
    case Moment::KeyFileWritten:
        return now.key != was.key;
    case Moment::Renamed:
        return now.inode != was.inode;
    case Moment::AnyTime:
    case Moment::Finished:
        break;
    }
    return false;
}

struct Round {
    const char* name;
    Moment moment;
};

// The stages, each kTimesEach times. The first round also measures how long a
// change takes, for the random moments.
const Round kRounds[] = {
    { "after a finished change", Moment::Finished },
    { "during the copy", Moment::Copying },
    { "during the re-keying", Moment::Rekeying },
    { "during the check of the copy", Moment::Checking },
    { "during the key file write", Moment::WritingKeyFile },
    { "between the key file and the rename", Moment::KeyFileWritten },
    { "just after the rename", Moment::Renamed },
    { "at a random time", Moment::AnyTime },
};
constexpr int kTimesEach = 2;

// A data folder with HH.mdb holding a few thousand sales under the fixed key,
// its tillora.conf, and a key file of its own in another folder.
class KeyChangeCrashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.isValid() && config.isValid());
        ASSERT_TRUE(writeTemplateDatabase(database(), kFixed));
        Database db;
        ASSERT_TRUE(db.open(database(), kFixed));
        ASSERT_TRUE(addSales(db, 5000)) << db.lastError().toStdString();
        sales = salesIn(db);
    }

    QString database() const { return data.filePath(QStringLiteral("HH.mdb")); }
    QString settingsFile() const { return data.filePath(QStringLiteral("tillora.conf")); }
    QString keyFolder() const { return config.filePath(QStringLiteral("Tillora")); }
    ShopKey keyFile() const { return ShopKey(keyFolder() + QStringLiteral("/shop.key")); }

    // Looks for the temporary files of the changer with id pid (none for 0).
    Sight look(qint64 pid) const
    {
        Sight sight;
        const QString copy = QStringLiteral(".HH.mdb.tillora-%1-").arg(pid);
        for (const QString& name :
            QDir(data.path()).entryList({ copy + QLatin1Char('*') }, QDir::Files | QDir::Hidden)) {
            sight.copy = sight.copy || name.endsWith(QLatin1String(".tmp"));
            sight.journal = sight.journal || name.endsWith(QLatin1String(".tmp-journal"));
        }
        const QString newKeyFile = QStringLiteral(".shop.key.tillora-%1-*").arg(pid);
        sight.newKeyFile = !QDir(keyFolder()).entryList({ newKeyFile }, QDir::Files | QDir::Hidden).isEmpty();
        const std::optional<ShopKey::Keys> keys = keyFile().read();
        sight.key = keys ? keys->current : QString();
        sight.inode = inodeOf(database());
        return sight;
    }

    // Starts the changer, kills it at moment (after delayMs for AnyTime) and
    // returns how long it ran.
    qint64 killAt(Moment moment, qint64 delayMs)
    {
        QProcess changer;
        Sight was = look(0);
        QElapsedTimer clock;
        clock.start();
        changer.start(QStringLiteral(KEY_CHANGER), { database(), keyFile().file(), settingsFile() });
        EXPECT_TRUE(changer.waitForStarted(10000));
        bool journalSeen = false;
        const auto atMoment = [&](const Sight& now) {
            switch (moment) {
            case Moment::AnyTime:
                return clock.elapsed() >= delayMs;
            case Moment::Finished:
                changer.waitForReadyRead(0);
                return changer.canReadLine();
            default:
                return reached(moment, was, now, journalSeen);
            }
        };
        while (clock.elapsed() < kRoundTimeoutMs) {
            if (changer.state() == QProcess::NotRunning || changer.waitForFinished(0))
                break;
            const Sight now = look(changer.processId());
            if (atMoment(now))
                break;
            journalSeen = (journalSeen || now.journal) && now.copy;
            was = now;
        }
        // A little spread past the moment itself.
        QThread::usleep(QRandomGenerator::global()->bounded(200));
        const qint64 ran = clock.elapsed();
        changer.kill();
        changer.waitForFinished(5000);
        EXPECT_EQ(changer.exitStatus(), QProcess::CrashExit)
            << "the changer stopped on its own (" << changer.exitCode()
            << "): " << changer.readAllStandardError().toStdString();
        EXPECT_LT(ran, kRoundTimeoutMs) << "the moment never came";
        return ran;
    }

    // The file opens through the key file with the key before or the new one,
    // is sound and holds every sale. Returns the key that opened it.
    QString expectWhole()
    {
        const ShopKey keys = keyFile();
        const std::optional<ShopKey::Keys> held = keys.read();
        EXPECT_EQ(keys.exists(), held.has_value()) << "a key file that cannot be read";
        EXPECT_TRUE(held || !ShopKey::isMarked(settingsFile()))
            << "tillora.conf says keyed, but there is no key file";
        Database db;
        if (!keys.open(db, database())) {
            ADD_FAILURE() << "no key of the key file opens HH.mdb";
            return {};
        }
        const QStringList expected
            = held ? QStringList { held->current, held->previous } : QStringList { kFixed };
        EXPECT_TRUE(expected.contains(db.password()))
            << "opened with a key that is neither the new nor the old";
        EXPECT_EQ(integrityOf(db), QStringLiteral("ok"));
        EXPECT_EQ(salesIn(db), sales);
        return db.password();
    }

    bool hasEmptyLock() const
    {
        const QFileInfo lock(settingsFile() + QStringLiteral(".lock"));
        return lock.exists() && lock.size() == 0;
    }

    QTemporaryDir data;
    QTemporaryDir config;
    qint64 sales = 0;
};

} // namespace

TEST_F(KeyChangeCrashTest, KilledAtAnyStageTheFileOpensWholeWithTheOldOrTheNewKey)
{
    qint64 changeMs = 0;
    int underKeyBefore = 0;
    int emptyLocks = 0;
    for (int time = 0; time < kTimesEach; ++time) {
        for (const Round& round : kRounds) {
            SCOPED_TRACE(round.name);
            const qint64 delay = QRandomGenerator::global()->bounded(std::max<qint64>(2 * changeMs, 100));
            const qint64 ran = killAt(round.moment, delay);
            if (round.moment == Moment::Finished && changeMs == 0)
                changeMs = ran;
            const std::optional<ShopKey::Keys> keys = keyFile().read();
            const QString opened = expectWhole();
            underKeyBefore += keys && opened == keys->previous;
            emptyLocks += hasEmptyLock();
            if (HasFailure())
                return;
        }
    }
    std::printf("%d of %d kills left the file under the key before the change, %d an empty "
                "tillora.conf.lock\n",
        underKeyBefore, kTimesEach * int(std::size(kRounds)), emptyLocks);

    // The copies the killed changes left do not stop the next change, and the
    // program's next start recognises every one of them as its own.
    const QStringList leftovers = temporaryFilesIn(data.path());
    ASSERT_FALSE(leftovers.isEmpty()) << "no kill fell before a rename";
    std::printf("%d temporary files left by the kills\n", int(leftovers.size()));
    Database live;
    ASSERT_TRUE(keyFile().open(live, database()));
    const QString key = ShopKey::generate();
    const KeyChangeOutcome outcome = changeShopKey(live, key, keyFile(), settingsFile());
    ASSERT_TRUE(outcome.changed) << outcome.message.toStdString();
    EXPECT_EQ(keyFile().currentKey(), key);
    ASSERT_TRUE(live.open(database(), key));
    EXPECT_EQ(integrityOf(live), QStringLiteral("ok"));
    EXPECT_EQ(salesIn(live), sales);
    live.close();
    TemporaryFiles::removeLeftovers(data.path());
    EXPECT_EQ(temporaryFilesIn(data.path()), QStringList {});
}
