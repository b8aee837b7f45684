/*
 * Checks Config, which reads and writes single named settings and whole groups of them on a shop's
 * database, and reports some read failures through a Prompter. Each ConfigRecord case gets a fresh
 * seeded database from EngineTest and a Config built over it. The cases cover how stored texts
 * become yes/no values, whole distances and logo numbers, what a refused or failing write leaves
 * behind, and which failures raise a prompt and which stay quiet. The last case opens two server
 * connections to check that print distances stay per till while shop texts are shared.
 */
#include "store/Config.h"

#include "EngineFixture.h"
#include "store/Database.h"
#include "support/RecordingPrompter.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tillora;
using tillora::test::EngineTest;
using tillora::test::RecordingPrompter;

namespace {

// Fixture giving each case a Config over the fixture's db with a prompter that records calls.
// prompter must stay declared before config: members are built in declaration order, and config
// takes prompter by reference.
class ConfigRecord : public EngineTest {
protected:
    // Renaming the table makes every later statement on it fail. ASSERT_TRUE here only returns
    // from this helper, so a failed rename still lets the calling case run on.
    void breakTable() { ASSERT_TRUE(db.exec(QStringLiteral("ALTER TABLE 配置文件 RENAME TO gone"))); }
    RecordingPrompter prompter;
    Config config { db, prompter };
};

} // namespace

// The cases use TEST_P, so this instantiation is what gives them their engine parameter and makes
// them run.
TILLORA_ON_BOTH_ENGINES(ConfigRecord);

TEST_P(ConfigRecord, ReadsTextsAndYesNo)
{
    // The expected values are the ones the seeded record holds.
    EXPECT_EQ(config.readText(QStringLiteral("店名")), QStringLiteral("Corvane"));
    EXPECT_TRUE(config.readYesNo(QStringLiteral("打印单价")));
    EXPECT_FALSE(config.readYesNo(QStringLiteral("显示打印完毕")));
    EXPECT_FALSE(config.readPrintLogo());
    // Anything but exactly "真" counts as no.
    for (const QString& text :
        { QStringLiteral("真 "), QStringLiteral("1"), QStringLiteral("true"), QString() }) {
        ASSERT_TRUE(config.writeText(QStringLiteral("打印单价"), text));
        EXPECT_FALSE(config.readYesNo(QStringLiteral("打印单价"))) << text.toStdString();
    }
    // Reads that succeed, including the ones yielding no, raise no prompt.
    EXPECT_TRUE(prompter.calls.empty());
}

TEST_P(ConfigRecord, DistancesAreStoredAsTypedAndUsedAsWholeNumbers)
{
    // Pairs of typed text and the whole number read back. Fractions drop toward zero ("2.9" gives
    // 2, "-1.5" gives -1), unreadable text gives 0, and full-width digits still count. Because
    // "9999.9" gives 9999 and "-10000" is held, the bound lies between 9999 and 10000.
    const std::vector<std::pair<QString, int>> cases = {
        { QStringLiteral("2.9"), 2 },
        { QStringLiteral("-1.5"), -1 },
        { QStringLiteral("abc"), 0 },
        { QString(), 0 },
        { QStringLiteral("30"), 30 },
        { QStringLiteral("１２"), 12 },
        // Beyond the bound a distance is held at it, either way.
        { QStringLiteral("1e99"), kDistanceLimit },
        { QStringLiteral("99999999999"), kDistanceLimit },
        { QStringLiteral("-10000"), -kDistanceLimit },
        { QStringLiteral("9999.9"), 9999 },
    };
    for (const auto& [typed, used] : cases) {
        ASSERT_TRUE(config.writeText(QStringLiteral("纸张边距"), typed));
        // The text comes back exactly as typed; only readDistance turns it into a number.
        EXPECT_EQ(config.readText(QStringLiteral("纸张边距")), typed);
        EXPECT_EQ(config.readDistance(QStringLiteral("纸张边距")), used) << typed.toStdString();
    }
}

TEST_P(ConfigRecord, WritesQuotesAndRefusesUnknownColumns)
{
    const QString name = QStringLiteral("O'Brien's \"小店\"");
    ASSERT_TRUE(config.writeText(QStringLiteral("店名"), name));
    EXPECT_EQ(config.readText(QStringLiteral("店名")), name);
    // writeYesNo stores the same "真" that readYesNo accepts as yes.
    EXPECT_TRUE(config.writeYesNo(QStringLiteral("客户"), true));
    EXPECT_EQ(config.readText(QStringLiteral("客户")), QStringLiteral("真"));
    // A column name that is not a known setting is refused rather than placed in the statement.
    EXPECT_FALSE(config.writeText(QStringLiteral("店名] = 'x' --"), QStringLiteral("y")));
    EXPECT_FALSE(config.writeText(QStringLiteral("店名"), QString(51, QLatin1Char('x'))));
    EXPECT_EQ(config.readText(QStringLiteral("店名")), name);
}

TEST_P(ConfigRecord, FailedReadsReportAndYieldEmptyValues)
{
    breakTable();
    EXPECT_EQ(config.readText(QStringLiteral("店名")), QString());
    EXPECT_FALSE(config.readYesNo(QStringLiteral("打印单价")));
    EXPECT_EQ(config.readDistance(QStringLiteral("纸张边距")), 0);
    EXPECT_FALSE(config.readPrintLogo());
    EXPECT_FALSE(config.writeText(QStringLiteral("店名"), QStringLiteral("x")));
    // Only the four reads prompt. The three plain reads share one message with no icon,
    // readPrintLogo uses its own message with an error icon, and the failed writeText adds no
    // prompt.
    ASSERT_EQ(prompter.calls.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(prompter.calls[i].text, QStringLiteral("查询失败！"));
        EXPECT_EQ(prompter.calls[i].title, QStringLiteral("信息："));
        EXPECT_EQ(prompter.calls[i].icon, Prompter::Icon::None);
    }
    EXPECT_EQ(prompter.calls[3].text, QStringLiteral("logo数据打开失败！"));
    EXPECT_EQ(prompter.calls[3].icon, Prompter::Icon::Error);
}

TEST_P(ConfigRecord, ShopDetailsAndNumberingModeAreStored)
{
    // readShopDetails gives an optional: empty when the statement fails, and with found false when
    // there is no row.
    const auto read = config.readShopDetails();
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->found);
    EXPECT_EQ(read->name, QStringLiteral("Corvane"));
    EXPECT_EQ(read->remark, config.readText(QStringLiteral("备注")));

    const QString name = QStringLiteral("O'Brien's \"小店\"");
    const QString remark = QStringLiteral("谢谢惠顾\r\n欢迎再来'");
    ASSERT_TRUE(config.writeShopDetails(name, remark));
    EXPECT_EQ(config.readShopDetails()->name, name);
    EXPECT_EQ(config.readShopDetails()->remark, remark);
    // An over-long name fails the whole update: the remark stays too.
    EXPECT_FALSE(config.writeShopDetails(QString(51, QLatin1Char('x')), QStringLiteral("new")));
    EXPECT_EQ(config.readShopDetails()->remark, remark);

    for (const int mode : { 1, 2 }) {
        ASSERT_TRUE(config.writeOrderNumberMode(mode));
        // The numbering mode is stored as the decimal text of the number.
        EXPECT_EQ(config.readText(QStringLiteral("全局单号格式")), QString::number(mode));
    }
    EXPECT_TRUE(prompter.calls.empty());
}

TEST_P(ConfigRecord, LogoPictureAndNumbers)
{
    // The new record holds a picture the platform can decode.
    const auto stored = config.readLogo();
    ASSERT_TRUE(stored.has_value());
    EXPECT_FALSE(QImage::fromData(*stored).isNull());

    // Any bytes are kept as they are, zero bytes included.
    const QByteArray bytes("\x00\x01'\"\xff", 5);
    ASSERT_TRUE(config.writeLogo(bytes));
    EXPECT_EQ(config.readLogo(), bytes);

    // A typed number is stored as a whole number; other texts are refused and
    // leave the stored value.
    const std::vector<std::pair<QString, bool>> cases = {
        { QStringLiteral("12"), true },
        { QStringLiteral("-3"), true },
        { QStringLiteral("0"), true },
        { QStringLiteral("2147483647"), true },
        { QStringLiteral("abc"), false },
        { QStringLiteral("2.5"), false },
        { QStringLiteral("2147483648"), false },
        { QStringLiteral("1'; --"), false },
        { QString(), false },
    };
    // previous follows the stored value, so a refused write must read back the value from the case
    // before.
    int previous = 0;
    ASSERT_TRUE(config.readLogoNumber(QStringLiteral("logo宽度"), previous));
    for (const auto& [typed, storedAsNumber] : cases) {
        SCOPED_TRACE(typed.toStdString());
        EXPECT_EQ(config.writeLogoNumber(QStringLiteral("logo宽度"), typed), storedAsNumber);
        // -77 is never typed, so the check shows that readLogoNumber overwrote it.
        int value = -77;
        ASSERT_TRUE(config.readLogoNumber(QStringLiteral("logo宽度"), value));
        // "2147483647" is the largest int and is stored; "2147483648" overflows and is refused, as
        // are fractions such as "2.5", which readDistance would have truncated.
        EXPECT_EQ(value, storedAsNumber ? typed.toInt() : previous);
        previous = value;
    }
    EXPECT_TRUE(prompter.calls.empty());
}

TEST_P(ConfigRecord, RecordWithoutARowGivesEmptyValues)
{
    // Deleting the only row leaves the reads with nothing found rather than a failed statement.
    ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM 配置文件")));
    const auto details = config.readShopDetails();
    ASSERT_TRUE(details.has_value());
    EXPECT_FALSE(details->found);
    // An empty array rather than an empty optional tells a missing row apart from a failure.
    EXPECT_EQ(config.readLogo(), QByteArray());
    int value = 5;
    EXPECT_TRUE(config.readLogoNumber(QStringLiteral("logo高度"), value));
    // With no row, the read succeeds and leaves the caller's value as it was.
    EXPECT_EQ(value, 5);
}

TEST_P(ConfigRecord, FailedStatementsOfTheQuietOperationsAreReportedAsFailures)
{
    breakTable();
    // Unlike the reads in FailedReadsReportAndYieldEmptyValues, these report failure only through
    // their results.
    EXPECT_FALSE(config.readShopDetails().has_value());
    EXPECT_FALSE(config.writeShopDetails(QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_FALSE(config.writeOrderNumberMode(1));
    EXPECT_FALSE(config.readLogo().has_value());
    EXPECT_FALSE(config.writeLogo(QByteArray("x")));
    int value = 5;
    EXPECT_FALSE(config.readLogoNumber(QStringLiteral("logo偏差"), value));
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(config.writeLogoNumber(QStringLiteral("logo偏差"), QStringLiteral("1")));
    // The window shows its own message.
    EXPECT_TRUE(prompter.calls.empty());
}

// Where tills share the server, each keeps its own paper margin, print offset
// and logo position in its settings file; the shop's texts are shared.
TEST(TillSettings, EachTillKeepsItsOwnPrintDistances)
{
    using tillora::test::Engine;
    tillora::test::ShopDatabase shop(Engine::Server);
    // Without a reachable server the case is skipped rather than failed.
    if (!shop.connection())
        GTEST_SKIP() << "no PostgreSQL test server";
    QTemporaryDir folder;
    ServerConnection first, second;
    ASSERT_TRUE(first.open(shop.conninfo()));
    ASSERT_TRUE(second.open(shop.conninfo()));
    // Giving each connection its own file under the temporary folder keeps the two tills apart and
    // removes the files afterwards.
    first.setTillSettingsFile(folder.filePath(QStringLiteral("first.conf")));
    second.setTillSettingsFile(folder.filePath(QStringLiteral("second.conf")));
    RecordingPrompter prompter;
    Config one(first, prompter), two(second, prompter);

    ASSERT_TRUE(one.writeText(QStringLiteral("纸张边距"), QStringLiteral("15")));
    ASSERT_TRUE(one.writeText(QStringLiteral("打印偏差"), QStringLiteral("-3")));
    ASSERT_TRUE(one.writeLogoNumber(QStringLiteral("logo偏差"), QStringLiteral("30")));
    EXPECT_FALSE(one.writeLogoNumber(QStringLiteral("logo偏差"), QStringLiteral("abc")));
    ASSERT_TRUE(one.writeShopDetails(QStringLiteral("新店"), QStringLiteral("谢谢")));

    EXPECT_EQ(one.readDistance(QStringLiteral("纸张边距")), 15);
    EXPECT_EQ(one.readDistance(QStringLiteral("打印偏差")), -3);
    int position = 0;
    ASSERT_TRUE(one.readLogoNumber(QStringLiteral("logo偏差"), position));
    EXPECT_EQ(position, 30);
    // The other till still has the shop's values: the template's.
    EXPECT_EQ(two.readDistance(QStringLiteral("纸张边距")), 0);
    ASSERT_TRUE(two.readLogoNumber(QStringLiteral("logo偏差"), position));
    EXPECT_EQ(position, 120);
    EXPECT_EQ(two.readShopDetails()->name, QStringLiteral("新店"));
    EXPECT_TRUE(prompter.calls.empty());
}
