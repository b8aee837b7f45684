/*
 * Runs the built program with --import-key as a new PC's user, whose config home is an empty
 * temporary folder. It checks two things: an exported shop key becomes that user's key file and
 * opens a data file rekeyed under it, and bad arguments end with the expected exit code and
 * message without writing any key file.
 */
#include "store/Database.h"
#include "store/KeyChange.h"
#include "store/ShopKey.h"
#include "store/TemplateDatabase.h"
#include "support/Processes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tillora;

namespace {

// The password the template database is first written under, before it is rekeyed.
const QString kFixed = QString::fromLatin1(kDatabasePassword);

// A till's data folder whose HH.mdb is under the shop's key, that key
// exported to a key file, and a new PC's user without any key file: the real
// program's --import-key is run as that user.
class KeyImport : public ::testing::Test {
protected:
    // The order matters: the file is written under kFixed, rekeying needs that old password, and
    // only then is the new key exported.
    void SetUp() override
    {
        ASSERT_TRUE(writeTemplateDatabase(database(), kFixed));
        ASSERT_TRUE(rekeyFile(database(), kFixed, key));
        ASSERT_TRUE(ShopKey::exportTo(exported(), key));
    }
    QString database() const { return data.filePath(QStringLiteral("HH.mdb")); }
    QString exported() const { return other.filePath(QStringLiteral("店铺密钥.key")); }
    // Lies under the folder that run sets as XDG_CONFIG_HOME, where the test expects the program
    // to write the imported key.
    ShopKey newPcKeyFile() const { return ShopKey(newPc.filePath(QStringLiteral("Tillora/shop.key"))); }
    int run(const QStringList& arguments, QString* out = nullptr, QString* err = nullptr) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The program sees only this folder as its config home, never the real user's key file.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), newPc.path());
        return test::runProgram(QStringLiteral(TILLORA_BINARY), arguments, out, err, environment);
    }

    // Made with each test's fixture, before SetUp rekeys the file under it.
    const QString key = ShopKey::generate();
    QTemporaryDir data;
    QTemporaryDir other;
    QTemporaryDir newPc;
};

} // namespace

TEST_F(KeyImport, TheExportedKeyOpensTheFileOnANewPc)
{
    Database db;
    // With no key file yet, opening fails, so a later success comes from the import.
    EXPECT_FALSE(newPcKeyFile().open(db, database()));

    QString out;
    QString err;
    ASSERT_EQ(run({ QStringLiteral("--import-key"), exported(), QStringLiteral("--data-dir"), data.path() },
                  &out, &err),
        0)
        << err.toStdString();
    EXPECT_TRUE(out.startsWith(QStringLiteral("店铺密钥已导入："))) << out.toStdString();
    EXPECT_EQ(newPcKeyFile().currentKey(), key);
    EXPECT_TRUE(newPcKeyFile().open(db, database()));
    // The import also marks the data folder's configuration file.
    EXPECT_TRUE(ShopKey::isMarked(data.filePath(QStringLiteral("tillora.conf"))));
}

TEST_F(KeyImport, AWrongOrMissingKeyFileIsRefusedAndNothingIsWritten)
{
    // A well-formed key file holding a different key, so only the key itself fails to open the
    // data.
    const QString otherKey = other.filePath(QStringLiteral("别的.key"));
    ASSERT_TRUE(ShopKey::exportTo(otherKey, ShopKey::generate()));
    struct Case {
        const char* what;
        QStringList arguments;
        int exitCode;
        const char* said;
    };
    // The database file stands in as a file that is not a key file; a missing file gives that same
    // message, and naming no file gives an exit code and text of its own.
    const Case cases[] = {
        { "no key file named", { QStringLiteral("--import-key") }, 64, "用法：" },
        { "not a key file",
            { QStringLiteral("--import-key"), database(), QStringLiteral("--data-dir"), data.path() }, 1,
            "不是店铺密钥文件" },
        { "no such file",
            { QStringLiteral("--import-key"), other.filePath(QStringLiteral("无.key")),
                QStringLiteral("--data-dir"), data.path() },
            1, "不是店铺密钥文件" },
        { "another shop's key",
            { QStringLiteral("--import-key"), otherKey, QStringLiteral("--data-dir"), data.path() }, 1,
            "这个密钥打不开数据文件" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString err;
        EXPECT_EQ(run(c.arguments, nullptr, &err), c.exitCode) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.said))) << err.toStdString();
        // Checked after every case, so a failed import never leaves a key file behind.
        EXPECT_FALSE(newPcKeyFile().exists());
    }
}
