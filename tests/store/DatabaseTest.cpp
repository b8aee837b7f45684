/*
 * Tests the encrypted shop database file and the Database, Row and Transaction types built on it.
 * It covers opening only with the right password, writing the template so that a file is replaced
 * only when complete, the exact default rows of a fresh database, id numbering, cascades and
 * constraints, bound parameters, null handling and transactions. Before each test, NewDatabase
 * opens a second connection on a fresh data directory. Its rows helper records a failure on error
 * but still returns a usable empty Rows. Disk faults are made with small SmallFilesystem mounts.
 */
#include "store/Database.h"

#include "store/TemplateDatabase.h"
#include "support/DataDir.h"
#include "support/Mounts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <functional>
#include <gtest/gtest.h>

using namespace tillora;
using tillora::test::DataDir;
using tillora::test::SmallFilesystem;

namespace {

// The password the program opens its files with, as a QString for Database::open.
const QString kPassword = QString::fromLatin1(kDatabasePassword);

class NewDatabase : public ::testing::Test {
protected:
    void SetUp() override { dir.openSecondConnection(db); }
    Rows rows(const QString& sql, const QVariantList& params = {})
    {
        auto result = db.query(sql, params);
        EXPECT_TRUE(result.has_value()) << db.lastError().toStdString();
        // On failure the error has already been recorded, and an empty list lets the caller's
        // loops simply do nothing.
        return result.value_or(Rows {});
    }
    DataDir dir;
    Database db;
};

} // namespace

TEST(DatabaseFile, IsEncryptedAndOpensOnlyWithItsPassword)
{
    DataDir dir;
    QFile file(dir.databasePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A plain SQLite file starts with this 16-byte header, its NUL included, so a different start
    // shows the pages are encrypted.
    EXPECT_NE(file.read(16), QByteArray("SQLite format 3\0", 16));
    file.close();

    // The empty password and two other wrong ones must all be refused, and a refused open must
    // leave the object closed.
    for (const QString& wrong : { QString(), QStringLiteral("47395261"), QStringLiteral("4739526") }) {
        Database db;
        EXPECT_FALSE(db.open(dir.databasePath(), wrong)) << wrong.toStdString();
        EXPECT_FALSE(db.isOpen());
    }
    Database db;
    EXPECT_TRUE(db.open(dir.databasePath(), kPassword));
}

TEST(DatabaseFile, DamagedOrMissingFileFailsAtOpen)
{
    DataDir dir(DataDir::Content::Empty);
    Database db;
    // open must not create a missing file the way a default SQLite open would.
    EXPECT_FALSE(db.open(dir.databasePath(), kPassword)) << "a missing file is not created";
    EXPECT_FALSE(QFileInfo::exists(dir.databasePath()));

    QFile file(dir.databasePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 8192 bytes of 'x' are no database at all, so open must fail instead of treating the file as
    // usable.
    file.write(QByteArray(8192, 'x'));
    file.close();
    EXPECT_FALSE(db.open(dir.databasePath(), kPassword));
}

TEST(DatabaseFile, TemplateReplacesAFileOnlyWhenComplete)
{
    DataDir dir(DataDir::Content::Empty);
    const QString path = dir.databasePath();
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();

    // The file already holds other bytes, and writing the template must replace them with a
    // database that opens with the password.
    ASSERT_TRUE(writeTemplateDatabase(path, QString::fromLatin1(kDatabasePassword)));
    Database db;
    EXPECT_TRUE(db.open(path, kPassword));
    db.close();
    // No temporary file is left beside it.
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("HH.mdb") });
}

// The template is written where nothing can be stored: the write fails and leaves
// no file behind, neither HH.mdb nor a half-built temporary one. Root writes
// through permission bits, so the faults are small tmpfs mounts.
TEST(DatabaseFile, FailedTemplateWriteLeavesNothing)
{
    struct Case {
        const char* what;
        qint64 size;
        std::function<bool(SmallFilesystem&)> spoil; // false: the fault could not be made
        QStringList left; // the files there before, which must stay
    };
    const std::vector<Case> cases = {
        { "read-only mount", 256 * 1024, [](SmallFilesystem& fs) { return fs.remountReadOnly(); }, {} },
        { "full disk", 256 * 1024, [](SmallFilesystem& fs) { return fs.fill(); },
            { QStringLiteral("filler") } },
        // Room for the first pages, not for the whole template.
        { "disk too small for the template", 24 * 1024, [](SmallFilesystem&) { return true; }, {} },
    };
    // Each case spoils a fresh mount of its own size before the template write is attempted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmallFilesystem fs(c.size);
        // GTEST_SKIP returns from the whole test, so if one mount cannot be made the remaining
        // cases are skipped as well.
        if (!fs.isMounted())
            GTEST_SKIP() << fs.unavailableReason().toStdString();
        // spoil returning false fails the case, since the fault it needs could not be made.
        ASSERT_TRUE(c.spoil(fs));
        EXPECT_FALSE(writeTemplateDatabase(
            fs.filePath(QStringLiteral("HH.mdb")), QString::fromLatin1(kDatabasePassword)));
        // Only the files made before the write may remain: none, or filler on the full disk.
        // System is listed too, so no leftover escapes the listing.
        EXPECT_EQ(QDir(fs.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), c.left);
    }
}

TEST(DatabaseFile, TemplateIntoMissingFolderFailsCleanly)
{
    DataDir dir(DataDir::Content::Empty);
    // The folders are not created, so the write must report failure.
    EXPECT_FALSE(writeTemplateDatabase(
        dir.path() + QStringLiteral("/no/such/folder/HH.mdb"), QString::fromLatin1(kDatabasePassword)));
}

// One expected cell of a default row: table, ID, column and its text.
struct DefaultRow {
    const char* table;
    qint64 id;
    const char* column;
    QString value;
};

TEST_F(NewDatabase, HoldsExactlyTheDefaultRows)
{
    // Remarks hold CRLF line ends, so the expected texts are built with them.
    const QString crlf = QStringLiteral("\r\n");
    // Texts are compared exactly, so the trailing blank in the record's remark and the leading
    // blank in the line's remark must both be present.
    const std::vector<DefaultRow> expected = {
        { "用户登录", 11, "用户名", QStringLiteral("admin") },
        { "用户登录", 11, "权限", QStringLiteral("管理员") },
        { "用户登录", 11, "密码", QStringLiteral("d41d8cd98f00b204e9800998ecf8427e") },
        { "商品名称", 25, "名称", QStringLiteral("mkf-麦克风") },
        { "商品名称", 25, "单价", QStringLiteral("10.00") },
        { "商品名称", 26, "名称", QStringLiteral("dyx-电源线") },
        { "商品名称", 26, "单价", QStringLiteral("6.00") },
        { "客户资料", 1, "姓名", QStringLiteral("张三") },
        { "客户资料", 2, "姓名", QStringLiteral("李四") },
        { "客户资料", 4, "姓名", QStringLiteral("369") },
        { "客户资料", 4, "电话", QStringLiteral("456") },
        { "付款方式", 1, "方式", QStringLiteral("现金") },
        { "付款方式", 3, "方式", QStringLiteral("微信") },
        { "付款方式", 9, "方式", QStringLiteral("QQ红包") },
        { "付款方式", 10, "方式", QStringLiteral("支付宝") },
        { "付款方式", 12, "方式", QStringLiteral("银行卡") },
        { "付款方式", 13, "方式", QStringLiteral("财付通") },
        { "销售记录", 401, "销售票号", QStringLiteral("1608180000001") },
        { "销售记录", 401, "销售时间", QStringLiteral("2016-08-18 20:55:36") },
        { "销售记录", 401, "数量", QStringLiteral("1") },
        { "销售记录", 401, "金额", QStringLiteral("10.00") },
        { "销售记录", 401, "收银员", QStringLiteral("admin") },
        { "销售记录", 401, "备注",
            QStringLiteral("1.所购商品7日内凭购物小票调换") + crlf
                + QStringLiteral("2.所调换商品不能影响二次销售 ") },
        { "销售详情", 480, "关联", QStringLiteral("401") },
        { "销售详情", 480, "名称", QStringLiteral("麦克风") },
        { "销售详情", 480, "数量", QStringLiteral("1") },
        { "销售详情", 480, "单价", QStringLiteral("10.00") },
        { "销售详情", 480, "金额", QStringLiteral("10.00") },
        { "销售详情", 480, "折后", QStringLiteral("10.00") },
        { "销售详情", 480, "备注",
            QStringLiteral(" 1.所购商品7日内凭购物小票调换") + crlf
                + QStringLiteral("2.所调换商品不能影响二次销售") },
    };
    for (const DefaultRow& row : expected) {
        // A table name cannot be bound as a parameter, so it is spliced into the text, while the
        // ID is bound.
        const Rows found = rows(
            QStringLiteral("SELECT * FROM %1 WHERE ID=?").arg(QString::fromUtf8(row.table)), { row.id });
        // Each ID must name exactly one row in its table.
        ASSERT_EQ(found.size(), 1u) << row.table << " " << row.id;
        EXPECT_EQ(found.front().text(QString::fromUtf8(row.column)), row.value)
            << row.table << "." << row.column;
    }
    // Then each table's full ID list is checked, so no extra default row passes unnoticed. For
    // 配置文件 only its single ID is checked here.
    const std::vector<std::pair<const char*, std::vector<qint64>>> ids = {
        { "用户登录", { 11 } },
        { "配置文件", { 1 } },
        { "商品名称", { 25, 26 } },
        { "客户资料", { 1, 2, 4 } },
        { "付款方式", { 1, 3, 9, 10, 12, 13 } },
        { "销售记录", { 401 } },
        { "销售详情", { 480 } },
    };
    for (const auto& [table, wanted] : ids) {
        std::vector<qint64> got;
        for (const Row& row :
            rows(QStringLiteral("SELECT ID FROM %1 ORDER BY ID").arg(QString::fromUtf8(table))))
            got.push_back(row.integer(1));
        EXPECT_EQ(got, wanted) << table;
    }
}

TEST_F(NewDatabase, ConfigurationRowHasItsDefaults)
{
    const Rows config = rows(QStringLiteral("SELECT * FROM 配置文件"));
    // The configuration lives in exactly one row.
    ASSERT_EQ(config.size(), 1u);
    const Row& row = config.front();
    const std::vector<std::pair<const char*, QString>> expected = {
        { "店名", QStringLiteral("Corvane") },
        { "全局单号格式", QStringLiteral("1") },
        { "单号格式", QStringLiteral("000000") },
        { "客户", QStringLiteral("假") },
        { "电话", QStringLiteral("假") },
        { "折扣", QStringLiteral("假") },
        { "付款方式的选中", QStringLiteral("真") },
        { "保存销售记录", QStringLiteral("真") },
        { "显示打印完毕", QStringLiteral("假") },
        { "提示再次打印", QStringLiteral("假") },
        { "打印单价", QStringLiteral("真") },
        { "纸张边距", QStringLiteral("0") },
        { "打印偏差", QStringLiteral("0") },
        { "用户登录", QStringLiteral("admin") },
        { "直接登录", QStringLiteral("0") },
        { "logo高度", QStringLiteral("200") },
        { "logo宽度", QStringLiteral("200") },
        { "logo偏差", QStringLiteral("120") },
        { "是否打印logo", QStringLiteral("假") },
    };
    // Every value, numeric ones included, is compared in its text form.
    for (const auto& [column, value] : expected)
        EXPECT_EQ(row.text(QString::fromUtf8(column)), value) << column;
    // The remark splits on CRLF into three parts: two lines and whatever follows the last CRLF,
    // which is not checked.
    const QStringList remark = row.text(QStringLiteral("备注")).split(QStringLiteral("\r\n"));
    ASSERT_EQ(remark.size(), 3);
    EXPECT_EQ(remark[0], QStringLiteral("1.所购商品7日内凭购物小票调换"));
    EXPECT_EQ(remark[1], QStringLiteral("2.所调换商品不能影响二次销售"));

    QImage logo;
    // The logo column holds JPEG bytes, decoded here to check that the image is 430 by 430.
    ASSERT_TRUE(logo.loadFromData(row.bytes(QStringLiteral("logo")), "JPEG"));
    EXPECT_EQ(logo.size(), QSize(430, 430));
}

TEST_F(NewDatabase, NewRowsTakeTheHighestIdPlusOneAndIdsAreNotReused)
{
    // Each table's next id is one above its highest default id: 11 to 12, 1 to 2, 26 to 27, 4 to
    // 5, 13 to 14, 401 to 402 and 480 to 481.
    const std::vector<std::pair<QString, qint64>> cases = {
        { QStringLiteral("INSERT INTO 用户登录 (用户名) VALUES ('x')"), 12 },
        { QStringLiteral("INSERT INTO 配置文件 (店名) VALUES ('x')"), 2 },
        { QStringLiteral("INSERT INTO 商品名称 (名称) VALUES ('x')"), 27 },
        { QStringLiteral("INSERT INTO 客户资料 (姓名) VALUES ('x')"), 5 },
        { QStringLiteral("INSERT INTO 付款方式 (方式) VALUES ('x')"), 14 },
        { QStringLiteral("INSERT INTO 销售记录 (销售票号) VALUES ('x')"), 402 },
        { QStringLiteral("INSERT INTO 销售详情 (关联) VALUES (401)"), 481 },
    };
    for (const auto& [sql, id] : cases) {
        ASSERT_TRUE(db.exec(sql)) << sql.toStdString() << db.lastError().toStdString();
        EXPECT_EQ(db.lastInsertId(), id) << sql.toStdString();
    }
    // Deleting 14 and inserting again gives 15, not 14, so ids follow the highest ever used rather
    // than the highest present.
    ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM 付款方式 WHERE ID=14")));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO 付款方式 (方式) VALUES ('y')")));
    EXPECT_EQ(db.lastInsertId(), 15);
}

TEST_F(NewDatabase, DeletingARecordDeletesItsLines)
{
    // With this second line, record 401 has two lines, and deleting the record must remove both.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO 销售详情 (关联, 名称) VALUES (401, 'second')")));
    ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM 销售记录 WHERE ID=401")));
    EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM 销售详情")).empty());
}

TEST_F(NewDatabase, LinesMustBelongToARecord)
{
    // Record 999 does not exist, so a line pointing at it is refused.
    EXPECT_FALSE(db.exec(QStringLiteral("INSERT INTO 销售详情 (关联) VALUES (999)")));
    // Text in the link column is refused as well, so the link's type is enforced along with its
    // target.
    EXPECT_FALSE(
        db.exec(QStringLiteral("INSERT INTO 销售详情 (关联) VALUES (?)"), { QStringLiteral("abc") }));
}

TEST_F(NewDatabase, TextSizesAndWholeNumbersAreEnforced)
{
    struct Case {
        const char* sql;
        QVariant value;
        bool stored;
    };
    // Limits count characters, not bytes: 50 CJK characters (150 bytes in UTF-8) fit 名称, while 51
    // ASCII ones do not. 电话 takes up to 100, 店名 refuses 51, 备注 takes 5000, and logo宽度 takes only
    // whole numbers, refusing 2.5 as a number or as text.
    const std::vector<Case> cases = {
        { "INSERT INTO 商品名称 (名称) VALUES (?)", QString(50, QChar(0x9EA6)), true },
        { "INSERT INTO 商品名称 (名称) VALUES (?)", QString(51, QLatin1Char('a')), false },
        { "INSERT INTO 客户资料 (电话) VALUES (?)", QString(100, QLatin1Char('1')), true },
        { "INSERT INTO 客户资料 (电话) VALUES (?)", QString(101, QLatin1Char('1')), false },
        { "UPDATE 配置文件 SET 店名=? WHERE ID=1", QString(51, QChar(0x5E97)), false },
        { "UPDATE 配置文件 SET 备注=? WHERE ID=1", QString(5000, QLatin1Char('m')), true },
        { "UPDATE 配置文件 SET logo宽度=? WHERE ID=1", 300, true },
        { "UPDATE 配置文件 SET logo宽度=? WHERE ID=1", 2.5, false },
        { "UPDATE 配置文件 SET logo宽度=? WHERE ID=1", QStringLiteral("abc"), false },
        { "UPDATE 配置文件 SET logo宽度=? WHERE ID=1", QStringLiteral("2.5"), false },
    };
    // Each statement's success must equal whether the case expects the value to be stored, and the
    // message gives the value's length.
    for (const Case& c : cases)
        EXPECT_EQ(db.exec(QString::fromUtf8(c.sql), { c.value }), c.stored)
            << c.sql << " " << c.value.toString().size();
    // The width is still 300 after the refused updates, so a refused statement leaves the row
    // unchanged.
    EXPECT_EQ(rows(QStringLiteral("SELECT logo宽度 FROM 配置文件")).front().integer(1), 300);
}

TEST_F(NewDatabase, AnyTextIsStoredAndReadBackAsTyped)
{
    // Quotes, an injected statement, LIKE and glob wildcards, outer blanks and a CRLF must all
    // survive unchanged.
    const QStringList texts = { QStringLiteral("it's"), QStringLiteral("\"quoted\""),
        QStringLiteral("a'; DROP TABLE 商品名称; --"), QStringLiteral("%_*?"), QStringLiteral("  blanks  "),
        QStringLiteral("行1\r\n行2") };
    for (const QString& text : texts) {
        ASSERT_TRUE(
            db.exec(QStringLiteral("INSERT INTO 商品名称 (名称, 单价) VALUES (?, ?)"), { text, text }));
        // An equality match on the bound name finds the row only if nothing was trimmed, escaped
        // or read as a wildcard.
        const Rows found = rows(QStringLiteral("SELECT * FROM 商品名称 WHERE 名称=?"), { text });
        ASSERT_EQ(found.size(), 1u) << text.toStdString();
        EXPECT_EQ(found.front().text(QStringLiteral("单价")), text);
    }
}

TEST_F(NewDatabase, NullReadsAsEmptyAndMissingColumnsToo)
{
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO 商品名称 (名称) VALUES (NULL)")));
    const Rows found = rows(QStringLiteral("SELECT * FROM 商品名称 WHERE ID=?"), { db.lastInsertId() });
    ASSERT_EQ(found.size(), 1u);
    // A NULL reads back as empty text.
    EXPECT_EQ(found.front().text(QStringLiteral("名称")), QString());
    EXPECT_TRUE(found.front().text(QStringLiteral("名称")).isEmpty());
    // A column the table lacks reads as empty text and as 0, and position 9 past the last column
    // reads as empty too.
    EXPECT_EQ(found.front().text(QStringLiteral("代码")), QString());
    EXPECT_EQ(found.front().integer(QStringLiteral("代码")), 0);
    EXPECT_EQ(found.front().text(9), QString());
}

TEST_F(NewDatabase, TransactionIsAllOrNothing)
{
    {
        // The transaction begins when it is constructed.
        Transaction transaction(db);
        ASSERT_TRUE(transaction.isActive());
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO 销售记录 (销售票号) VALUES ('t')")));
        // Leaving without commit rolls back.
    }
    EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM 销售记录 WHERE 销售票号='t'")).empty());
    {
        Transaction transaction(db);
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO 销售记录 (销售票号) VALUES ('t')")));
        // Only after a successful commit does the row outlive the transaction's scope.
        ASSERT_TRUE(transaction.commit());
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM 销售记录 WHERE 销售票号='t'")).size(), 1u);
}

TEST_F(NewDatabase, FailuresAreReportedNotThrown)
{
    EXPECT_FALSE(db.query(QStringLiteral("SELECT * FROM no_such_table")).has_value());
    EXPECT_FALSE(db.lastError().isEmpty());
    // A placeholder with no value bound makes the statement fail.
    EXPECT_FALSE(db.exec(QStringLiteral("SELECT ?"), {}));
    // After close, both calls report failure instead of throwing.
    db.close();
    EXPECT_FALSE(db.query(QStringLiteral("SELECT 1")).has_value());
    EXPECT_FALSE(db.exec(QStringLiteral("SELECT 1")));
}

// The server gives unquoted column names back in lower case; the data layer
// asks for them as the file spells them.
TEST(Row, ColumnsAreFoundByNameInAnyCase)
{
    // Column names are shared between rows, and this list holds both "id" and "Id" to test how the
    // lookup picks one.
    const Row row(std::make_shared<QStringList>(
                      QStringList { QStringLiteral("id"), QStringLiteral("名称"), QStringLiteral("Id") }),
        { qint64(7), QStringLiteral("麦克风"), qint64(9) });
    // No column is spelled "ID", so the lookup ignores case and takes the first match, "id", with
    // value 7.
    EXPECT_EQ(row.integer(QStringLiteral("ID")), 7);
    // An exact spelling wins over an earlier match that differs only in case.
    EXPECT_EQ(row.integer(QStringLiteral("Id")), 9) << "an exact name comes first";
    EXPECT_EQ(row.text(QStringLiteral("名称")), QStringLiteral("麦克风"));
    // A name matching no column gives empty text.
    EXPECT_TRUE(row.text(QStringLiteral("单价")).isEmpty());
}
