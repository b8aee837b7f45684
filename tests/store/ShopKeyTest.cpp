#include "store/ShopKey.h"

#include "store/AutoBackup.h"
#include "store/BackupRestore.h"
#include "store/Database.h"
#include "store/DatabaseBackup.h"
#include "store/KeyChange.h"
#include "store/TemplateDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tillora;

namespace {

const QString kFixed = QString::fromLatin1(kDatabasePassword);
const QDateTime kNoon(QDate(2026, 12, 12), QTime(12, 0, 0));

// The sqlcipher command-line tool, apart from this program: how many sales the
// file holds when opened with key, or nothing when the key does not open it.
std::optional<QString> salesSeenBySqlcipher(const QString& path, const QString& key)
{
    QProcess tool;
    tool.start(QStringLiteral("sqlcipher"), { path });
    if (!tool.waitForStarted())
        return std::nullopt;
    QString script = QStringLiteral("PRAGMA key = '%1';\nPRAGMA cipher_page_size = 4096;\n"
                                    "SELECT count(*) FROM 销售记录;\n")
                         .arg(QString(key).replace(QLatin1Char('\''), QStringLiteral("''")));
    tool.write(script.toUtf8());
    tool.closeWriteChannel();
    tool.waitForFinished(30'000);
    const QString out = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    if (tool.exitCode() != 0 || out.isEmpty())
        return std::nullopt;
    return out;
}

qint64 salesIn(Database& db)
{
    const auto rows = db.query(QStringLiteral("SELECT count(*) FROM 销售记录"));
    return rows ? rows->front().integer(1) : -1;
}

// A till's data folder holding HH.mdb with a few sales under the fixed key,
// and this user's key file in a folder of its own.
class ShopKeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(writeTemplateDatabase(database(), kFixed));
        ASSERT_TRUE(live.open(database(), kFixed));
        ASSERT_TRUE(live.exec(QStringLiteral("DELETE FROM 销售记录")));
        for (int i = 1; i <= 3; ++i) {
            ASSERT_TRUE(
                live.exec(QStringLiteral("INSERT INTO 销售记录 (销售票号, 销售时间, 数量, 金额, 收银员) "
                                         "VALUES (?, '2026-12-12 10:00:00', '1', '2.50', 'admin')"),
                    { QStringLiteral("%1").arg(i, 13, 10, QLatin1Char('0')) }));
        }
    }
    QString database() const { return data.filePath(QStringLiteral("HH.mdb")); }
    QString settingsFile() const { return data.filePath(QStringLiteral("tillora.conf")); }
    ShopKey keyFile() const { return ShopKey(config.filePath(QStringLiteral("Tillora/shop.key"))); }
    KeyChangeOutcome change(const QString& key)
    {
        return changeShopKey(live, key, keyFile(), settingsFile());
    }
    void reopen() { ASSERT_TRUE(keyFile().open(live, database())); }

    QTemporaryDir data;
    QTemporaryDir config;
    Database live;
};

TEST_F(ShopKeyTest, WithoutAKeyFileOnlyTheFixedKeyIsTried)
{
    EXPECT_FALSE(keyFile().exists());
    EXPECT_EQ(keyFile().keysToTry(), QStringList { kFixed });
    EXPECT_EQ(keyFile().currentKey(), kFixed);
    // Something else under the key file's name is no key file.
    QDir().mkpath(QFileInfo(keyFile().file()).absolutePath());
    QFile other(keyFile().file());
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("not a key\n");
    other.close();
    EXPECT_FALSE(keyFile().read());
    EXPECT_EQ(keyFile().keysToTry(), QStringList { kFixed });
}

TEST_F(ShopKeyTest, TheKeyFileKeepsBothKeysForItsUserOnly)
{
    // Keys of any characters, a generated one among them.
    const QString generated = ShopKey::generate();
    EXPECT_EQ(generated.size(), 32);
    EXPECT_NE(generated, ShopKey::generate());
    const ShopKey::Keys keys { QStringLiteral("店铺 key='x'\n2"), generated };
    ASSERT_TRUE(keyFile().write(keys));
    const auto read = keyFile().read();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->current, keys.current);
    EXPECT_EQ(read->previous, keys.previous);
    EXPECT_EQ(keyFile().keysToTry(), (QStringList { keys.current, keys.previous, kFixed }));
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(keyFile().file()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Written whole: no temporary file stays beside it.
    EXPECT_EQ(
        QDir(QFileInfo(keyFile().file()).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(ShopKeyTest, AfterAKeyChangeTheFileOpensOnlyWithTheNewKey)
{
    const QString key = ShopKey::generate();
    const KeyChangeOutcome outcome = change(key);
    ASSERT_TRUE(outcome.changed) << outcome.message.toStdString();
    EXPECT_FALSE(live.isOpen());

    // Another program with the fixed key sees nothing; with the shop's key, the sales.
    EXPECT_EQ(salesSeenBySqlcipher(database(), kFixed), std::nullopt);
    EXPECT_EQ(salesSeenBySqlcipher(database(), key), QStringLiteral("3"));
    Database other;
    EXPECT_FALSE(other.open(database(), kFixed));

    // The program's next start opens it through the key file.
    EXPECT_EQ(keyFile().currentKey(), key);
    EXPECT_TRUE(ShopKey::isMarked(settingsFile()));
    reopen();
    EXPECT_EQ(live.password(), key);
    EXPECT_EQ(salesIn(live), 3);
    EXPECT_EQ(QDir(data.path()).entryList(QDir::Files | QDir::Hidden),
        (QStringList { QStringLiteral("HH.mdb"), QStringLiteral("tillora.conf") }));

    // A second change keeps the key before it beside the new one.
    const QString second = ShopKey::generate();
    ASSERT_TRUE(change(second).changed);
    EXPECT_EQ(keyFile().keysToTry(), (QStringList { second, key, kFixed }));
    EXPECT_EQ(salesSeenBySqlcipher(database(), key), std::nullopt);
    EXPECT_EQ(salesSeenBySqlcipher(database(), second), QStringLiteral("3"));
}

TEST_F(ShopKeyTest, AKeyFileThatCannotBeWrittenLeavesTheFileAsItWas)
{
    // The key file's folder is a file: nothing can be written there (also as root).
    QFile blocker(config.filePath(QStringLiteral("Tillora")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const KeyChangeOutcome outcome = change(ShopKey::generate());
    EXPECT_FALSE(outcome.changed);
    EXPECT_TRUE(outcome.message.startsWith(QStringLiteral("更换密钥失败：密钥文件不能写入！")))
        << outcome.message.toStdString();
    ASSERT_TRUE(live.isOpen());
    EXPECT_EQ(salesIn(live), 3);
    EXPECT_FALSE(ShopKey::isMarked(settingsFile()));
    EXPECT_EQ(
        QDir(data.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("HH.mdb") });
    live.close();
    EXPECT_EQ(salesSeenBySqlcipher(database(), kFixed), QStringLiteral("3"));
}

TEST_F(ShopKeyTest, BackupsWrittenAfterAKeyChangeOpenOnlyWithTheNewKey)
{
    const QString key = ShopKey::generate();
    ASSERT_TRUE(change(key).changed);
    reopen();

    BackupSettings settings;
    settings.folder = data.filePath(QStringLiteral("备份"));
    AutoBackup daily(live, settings);
    ASSERT_TRUE(daily.runToEnd(kNoon)) << daily.error().toStdString();
    const QString reset = data.filePath(QStringLiteral("初始化备份.mdb"));
    ASSERT_TRUE(backUpDatabase(live, reset));

    for (const QString& backup : { daily.target(), reset }) {
        SCOPED_TRACE(backup.toStdString());
        EXPECT_EQ(salesSeenBySqlcipher(backup, kFixed), std::nullopt);
        EXPECT_EQ(salesSeenBySqlcipher(backup, key), QStringLiteral("3"));
        const Backups::Summary summary = Backups::inspect(backup, true, keyFile().keysToTry());
        EXPECT_TRUE(summary.sound);
        EXPECT_EQ(summary.key, key);
    }
}

// Restoring a backup written under another key puts its data under the live
// file's key; a key the key file does not hold is asked for.
TEST_F(ShopKeyTest, ABackupUnderAnotherKeyIsRestoredUnderTheShopsKey)
{
    BackupSettings settings;
    settings.folder = data.filePath(QStringLiteral("备份"));
    const QString strangerKey = QStringLiteral("another shop's key");
    const QString stranger = data.filePath(QStringLiteral("stranger.mdb"));
    {
        ASSERT_TRUE(writeTemplateDatabase(stranger, strangerKey));
        Database db;
        ASSERT_TRUE(db.open(stranger, strangerKey));
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM 销售记录")));
        ASSERT_TRUE(
            db.exec(QStringLiteral("INSERT INTO 销售记录 (销售票号, 销售时间, 数量, 金额, 收银员) "
                                   "VALUES ('9999999999999', '2026-12-01 09:00:00', '1', '1.00', 'admin')")));
    }
    const QString key = ShopKey::generate();
    ASSERT_TRUE(change(key).changed);
    // The key file of the test's user is the one the restore reads.
    const ShopKey userKeys;
    ASSERT_TRUE(userKeys.write({ key, kFixed }));
    reopen();

    const RestoreOutcome refused = restoreDatabase(live, stranger, settings, kNoon);
    EXPECT_FALSE(refused.restored);
    EXPECT_TRUE(refused.needsKey);
    EXPECT_EQ(salesIn(live), 3);

    const RestoreOutcome restored = restoreDatabase(live, stranger, settings, kNoon, strangerKey);
    ASSERT_TRUE(restored.restored) << restored.message.toStdString();
    EXPECT_EQ(salesSeenBySqlcipher(database(), key), QStringLiteral("1"));
    EXPECT_EQ(salesSeenBySqlcipher(database(), strangerKey), std::nullopt);
    // The data before the restore was kept under the shop's key too.
    EXPECT_EQ(salesSeenBySqlcipher(restored.keptBackup, key), QStringLiteral("3"));
}

TEST_F(ShopKeyTest, AnExportedKeyFileBringsTheKeyBack)
{
    const QString exported = config.filePath(QStringLiteral("店铺密钥.key"));
    EXPECT_FALSE(ShopKey::importFrom(exported));
    ASSERT_TRUE(ShopKey::exportTo(exported, QStringLiteral("秘密 key 123")));
    EXPECT_EQ(ShopKey::importFrom(exported), QStringLiteral("秘密 key 123"));
    // The program's own key file reads as an exported one.
    ASSERT_TRUE(keyFile().write({ QStringLiteral("current one"), QStringLiteral("old one") }));
    EXPECT_EQ(ShopKey::importFrom(keyFile().file()), QStringLiteral("current one"));
    EXPECT_FALSE(ShopKey::importFrom(database()));
}

} // namespace
