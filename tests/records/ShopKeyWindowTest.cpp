/*
 * Drives the shop key window over an opened sales fixture. A new key is typed into both boxes and
 * the change button pressed; the window then either refuses with a single prompt, or, once
 * confirmed, re-keys the live database file, stores the key and calls the restart callback.
 * Questions are answered from a queue set before each click. The saved file is checked by opening
 * it with a separate Database under a given key. The export button is tested both after a change
 * and against a target that is the database file itself.
 */
#include "records/ShopKeyWindow.h"

#include "app/SalesWindow.h"
#include "store/ShopKey.h"
#include "support/SalesFixture.h"
#include "ui_ShopKeyWindow.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tillora;
using namespace tillora::test;

namespace {

// The fixed key the fixture's file is opened with before any change; tests compare against it to
// see whether the file was re-keyed.
const QString kFixed = QString::fromLatin1(kDatabasePassword);

// The administrator's sales window, and the key window opened from it.
class ShopKeyWindowTest : public ::testing::Test, protected OpenSales {
protected:
    void SetUp() override
    {
        open();
        // The parent is reached through OpenSales::window() because the member window declared
        // below hides the base's function of that name; the restart callback only counts calls, so
        // a test sees a restart as restarts going up.
        window = std::make_unique<ShopKeyWindow>(
            Services { h.app->database(), h.prompter, h.clock, h.shell, h.app->session() },
            [this] { ++restarts; }, &OpenSales::window());
    }
    void type(const QString& key, const QString& again)
    {
        window->ui().文本_新密钥->setText(key);
        window->ui().文本_确认密钥->setText(again);
    }
    bool liveFileOpensWith(const QString& key) const
    {
        // A fresh Database opened on the same path, so the check reads the file as stored rather
        // than through the app's open connection.
        Database db;
        return db.open(h.dir.databasePath(), key);
    }

    std::unique_ptr<ShopKeyWindow> window;
    int restarts = 0;
};

} // namespace

TEST_F(ShopKeyWindowTest, TheWindowTellsTheKeyInUse)
{
    Ui::ShopKeyWindow& ui = window->ui();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("店铺密钥"));
    EXPECT_TRUE(ui.标签_状态->text().startsWith(QStringLiteral("现在用的是程序自带的固定密钥")));
    EXPECT_FALSE(ui.按钮_导出密钥->isEnabled());
    EXPECT_EQ(ui.文本_新密钥->echoMode(), QLineEdit::Password);
    ui.按钮_生成密钥->click();
    // Generating fills both boxes with the same 32-character key and switches the new-key box from
    // password echo to normal echo.
    EXPECT_EQ(ui.文本_新密钥->text().size(), 32);
    EXPECT_EQ(ui.文本_新密钥->text(), ui.文本_确认密钥->text());
    EXPECT_EQ(ui.文本_新密钥->echoMode(), QLineEdit::Normal);
    const QString shots = QStringLiteral(SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(shots));
    window->show();
    EXPECT_TRUE(window->grab().save(shots + QStringLiteral("/ShopKeyWindow.png")));
}

TEST_F(ShopKeyWindowTest, AKeyIsRefusedUnlessTypedTwiceAlikeAndLongEnough)
{
    struct Case {
        QString key;
        QString again;
        bool confirmed; // the question answered
        QStringList said;
    };
    // Three cases are refused before any question is asked (last letter differs, seven characters,
    // both empty); only the fourth reaches the confirmation, which the queued false declines.
    const Case cases[] = {
        { QStringLiteral("abcdefgh"), QStringLiteral("abcdefgH"), true,
            { QStringLiteral("两次输入的密钥不一样！") } },
        { QStringLiteral("abcdefg"), QStringLiteral("abcdefg"), true,
            { QStringLiteral("密钥至少要8个字！") } },
        { QString(), QString(), true, { QStringLiteral("密钥至少要8个字！") } },
        { QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh"), false,
            { QStringLiteral("确定要更换店铺密钥吗？\r\n更换后程序会重新启动。") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        h.prompter.clear();
        // Reassigned on each pass, so a false left unused by a refused case does not carry into
        // the next one.
        h.prompter.answers = { false };
        type(c.key, c.again);
        window->ui().按钮_更换密钥->click();
        const std::vector<QString> said = h.prompter.texts();
        EXPECT_EQ(QStringList(said.begin(), said.end()), c.said);
        EXPECT_EQ(restarts, 0);
        // After every case the database stays open, no key file exists and the file still opens
        // with the fixed key.
        EXPECT_TRUE(h.app->database().isOpen());
        EXPECT_FALSE(ShopKey().exists());
        EXPECT_TRUE(liveFileOpensWith(kFixed));
    }
}

TEST_F(ShopKeyWindowTest, AChangedKeyIsExportedAndTheProgramRestarts)
{
    const QString exported = QDir(h.dir.path()).filePath(QStringLiteral("店铺密钥.key"));
    const QString key = QStringLiteral("本店的 key 2026");
    type(key, key);
    // The first true confirms the change and the second accepts the export that follows it; the
    // queued file name is where the key is written.
    h.prompter.answers = { true, true };
    h.prompter.files = { exported };
    window->ui().按钮_更换密钥->click();

    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(h.prompter.texts().back().startsWith(QStringLiteral("密钥文件已导出：")));
    // Reading the exported file back yields the typed key, and the live file now opens only with
    // that key.
    EXPECT_EQ(ShopKey::importFrom(exported), key);
    EXPECT_EQ(ShopKey().currentKey(), key);
    EXPECT_TRUE(liveFileOpensWith(key));
    EXPECT_FALSE(liveFileOpensWith(kFixed));
    EXPECT_TRUE(window->ui().按钮_导出密钥->isEnabled());
}

TEST_F(ShopKeyWindowTest, AnExportOntoTheDataIsRefused)
{
    const QString key = ShopKey::generate();
    type(key, key);
    // The false declines the follow-up after the change, so the key can only be exported by the
    // button below.
    h.prompter.answers = { true, false };
    window->ui().按钮_更换密钥->click();
    ASSERT_EQ(restarts, 1);
    QFile data(h.dir.databasePath());
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    // The bytes of the database file before the export attempt; a refused export onto that same
    // path must leave them unchanged.
    const QByteArray before = data.readAll();
    data.close();
    h.prompter.files = { h.dir.databasePath() };
    window->ui().按钮_导出密钥->click();
    EXPECT_EQ(h.prompter.texts().back(), QStringLiteral("导出失败！"));
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    EXPECT_EQ(data.readAll(), before);
}
