#include "store/DatabaseBackup.h"

#include "store/Database.h"
#include "support/DataDir.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tillora;
using tillora::test::DataDir;

namespace {

class DatabaseBackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.openSecondConnection(db);
        ASSERT_TRUE(target.isValid());
    }
    DataDir dir;
    Database db;
    QTemporaryDir target;
};

} // namespace

TEST_F(DatabaseBackupTest, TheCopyOpensWithThePasswordAndHoldsTheSales)
{
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE 销售记录 SET 收银员 = '小王'")));
    const QString path = target.filePath(QStringLiteral("备份.mdb"));
    ASSERT_TRUE(backUpDatabase(db, path));

    Database copy;
    ASSERT_TRUE(copy.open(path, QString::fromLatin1(kDatabasePassword)));
    const auto rows = copy.query(QStringLiteral("SELECT 收银员 FROM 销售记录"));
    ASSERT_TRUE(rows && rows->size() == 1u);
    EXPECT_EQ(rows->front().text(1), QStringLiteral("小王"));
    // Only the backup is left in its folder, and the database takes writes again.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files), QStringList { QStringLiteral("备份.mdb") });
    EXPECT_TRUE(db.exec(QStringLiteral("DELETE FROM 销售记录")));
}

TEST_F(DatabaseBackupTest, AFailedCopyLeavesNothingBehind)
{
    // The folder of the target does not exist.
    const QString missing = target.filePath(QStringLiteral("无/备份.mdb"));
    EXPECT_FALSE(backUpDatabase(db, missing));
    EXPECT_FALSE(QFileInfo::exists(missing));

    // A database that did not open (a file that is none of ours) is not copied.
    Database other;
    const QString path = target.filePath(QStringLiteral("备份.mdb"));
    QFile garbage(dir.path() + QStringLiteral("/garbage.mdb"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(8192, 'x'));
    garbage.close();
    ASSERT_FALSE(other.open(garbage.fileName(), QString::fromLatin1(kDatabasePassword)));
    EXPECT_FALSE(backUpDatabase(other, path));
    EXPECT_TRUE(QDir(target.path()).entryList(QDir::Files).isEmpty());
}
