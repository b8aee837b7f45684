/*
 * Tests the settings window and the windows it opens, on top of OpenSales: openAs calls open for a
 * user and takes a fresh settings window from window(), whose generated form s() returns. Outcomes
 * are checked through the prompter's recorded messages, control state, the session's in-memory
 * copies, and what a new connection reads back through stored() and rows(). breakConfiguration and
 * refusal triggers make writes fail on purpose. Later tests compare control placement with the
 * form's geometry, record which window each button opens, and check that Enter presses no button
 * and that boxes cap their text. File-local helpers sit in anonymous namespaces just before the
 * tests that use them.
 */
#include "settings/SettingsWindow.h"

#include "common/Digest.h"
#include "common/PasswordHash.h"
#include "customers/CustomerWindow.h"
#include "receipt/ReceiptLayout.h"
#include "settings/AddUserWindow.h"
#include "settings/EditUserWindow.h"
#include "settings/LogoWindow.h"
#include "settings/NumberFormatWindow.h"
#include "settings/PaymentMethodWindow.h"
#include "settings/PrinterWindow.h"
#include "settings/UserPage.h"
#include "store/Config.h"
#include "store/Products.h"
#include "support/ControlTable.h"
#include "support/Engine.h"
#include "support/Refusals.h"
#include "support/SalesFixture.h"
#include "ui_AddUserWindow.h"
#include "ui_CustomerWindow.h"
#include "ui_EditUserWindow.h"
#include "ui_NumberFormatWindow.h"
#include "ui_PaymentMethodWindow.h"
#include "ui_SettingsWindow.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tillora;
using namespace tillora::test;

namespace {

// Indices of 高级选择夹1's tabs; the tabText checks in PagesPlaceTheirControls tie each index to its
// title.
enum Page { PrintPage = 0, ProductsPage = 1, UsersPage = 2 };

class Settings : public ::testing::Test, protected OpenSales {
protected:
    void openAs(const QString& user = QStringLiteral("admin"))
    {
        // The user logged in decides which pages and buttons the settings window enables, so the
        // window is created only after open.
        open(user);
        settings = window().createSettingsWindow();
    }
    Ui::SettingsWindow& s() { return settings->ui(); }
    // Reads a configuration value by column name through a connection opened and closed per call,
    // so it shows what is stored rather than what the session holds.
    QString stored(const char* column)
    {
        const std::unique_ptr<Connection> dbConnection = h.dir.connect();
        Connection& db = *dbConnection;
        return Config(db, h.prompter).readText(QString::fromUtf8(column));
    }
    Rows rows(const QString& sql)
    {
        const std::unique_ptr<Connection> dbConnection = h.dir.connect();
        Connection& db = *dbConnection;
        // A failed query yields empty Rows instead of an error, so a count check fails rather than
        // the test crashing.
        return db.query(sql).value_or(Rows {});
    }
    void breakConfiguration()
    {
        // Runs through the app's own connection, so the settings window's next reads and writes of
        // 配置文件 fail. A failed ASSERT here returns only from this helper, so callers that must stop
        // wrap the call.
        ASSERT_TRUE(h.app->database().exec(QStringLiteral("ALTER TABLE 配置文件 RENAME TO gone")));
    }
    // Every row is tested, so when several rows carry the same text the last of them becomes
    // current. Column 1 holds the name in these lists.
    void choose(QTreeWidget* list, const QString& text, int column = 1)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            if (list->topLevelItem(i)->text(column) == text)
                list->setCurrentItem(list->topLevelItem(i));
        }
    }
    QStringList column(QTreeWidget* list, int c)
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(c);
        return out;
    }
    // Replaced by each openAs; the previous window is destroyed then.
    std::unique_ptr<SettingsWindow> settings;
};

} // namespace

TEST_F(Settings, OpensWithTheStoredSettings)
{
    // Stored before opening, so the window must read them when it is built.
    h.configure(QStringLiteral("纸张边距"), QStringLiteral("2.9"));
    h.configure(QStringLiteral("显示打印完毕"), QStringLiteral("真"));
    openAs();
    EXPECT_TRUE(s().高级选择夹1->isTabVisible(PrintPage));
    EXPECT_EQ(s().高级选择夹1->currentIndex(), PrintPage);
    EXPECT_EQ(s().编辑框_店名->text(), QStringLiteral("Corvane"));
    EXPECT_EQ(s().编辑框_备注->text(), ui().编辑框_备注->text());
    EXPECT_EQ(s().编辑框_边距->text(), QStringLiteral("2.9"));
    EXPECT_EQ(s().编辑框_偏差->text(), QStringLiteral("0"));
    // The sale number is shown but cannot be edited in this window.
    EXPECT_EQ(s().编辑框3->text(), QStringLiteral("0000000000001"));
    EXPECT_FALSE(s().编辑框3->isEnabled());
    EXPECT_TRUE(s().选择框_显示打印完毕->isChecked());
    EXPECT_FALSE(s().选择框_提示再次打印->isChecked());
    EXPECT_TRUE(s().选择框_打印单价->isChecked());
    EXPECT_TRUE(s().选择框_保存销售记录->isChecked());
    // The receipt barcode and the cash drawer are off until a shop switches them on.
    EXPECT_FALSE(s().选择框_打印条码->isChecked());
    EXPECT_FALSE(s().选择框_开钱箱->isChecked());
    // isVisibleTo asks about settings itself, so the check holds while settings has not been
    // shown.
    EXPECT_FALSE(s().按钮_字体设置->isVisibleTo(settings.get()));
    // The product list stays empty until its page is made current.
    EXPECT_EQ(s().超级列表框1->topLevelItemCount(), 0) << "lists wait for their page";
    EXPECT_TRUE(h.prompter.calls.empty());
}

TEST_F(Settings, OrdinaryUsersSeeTheListsOnly)
{
    addUser(QStringLiteral("小王"), QStringLiteral("普通用户"));
    openAs(QStringLiteral("小王"));
    EXPECT_FALSE(s().高级选择夹1->isTabVisible(PrintPage));
    // With the print tab hidden, the current tab must be another one.
    EXPECT_NE(s().高级选择夹1->currentIndex(), PrintPage);
    EXPECT_GT(s().超级列表框1->topLevelItemCount(), 0) << "the page shown has its list";
    for (QPushButton* button :
        { s().按钮_添加, s().按钮_修改, s().按钮_删除, s().按钮_添加1, s().按钮_修改1, s().按钮_删除1 })
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    // Set to 1 first, so the button's write of 0 can be seen.
    h.configure(QStringLiteral("直接登录"), QStringLiteral("1"));
    s().按钮_取消直接登录->click();
    ASSERT_EQ(h.prompter.calls.size(), 1u);
    EXPECT_EQ(h.prompter.calls[0].text, QStringLiteral("设置成功！"));
    EXPECT_EQ(h.prompter.calls[0].title, QStringLiteral("提示"));
    // The prompt is owned by the settings window.
    EXPECT_EQ(h.prompter.calls[0].owner, settings.get());
    EXPECT_EQ(stored("直接登录"), QStringLiteral("0"));
    EXPECT_EQ(stored("用户登录"), QStringLiteral("小王"));
}

TEST_F(Settings, PrintSwitchesWriteAtOnce)
{
    openAs();
    struct Case {
        QCheckBox* box;
        const char* column;
        // Returns the session's in-memory value, which must follow the box whenever the write
        // succeeds.
        std::function<bool()> copy;
    };
    Session& session = h.app->session();
    const std::vector<Case> cases = {
        { s().选择框_显示打印完毕, "显示打印完毕", [&] { return session.printOptions.showPrintedNotice; } },
        { s().选择框_提示再次打印, "提示再次打印", [&] { return session.printOptions.askReprint; } },
        { s().选择框_打印单价, "打印单价", [&] { return session.printOptions.printUnitPrice; } },
        { s().选择框_保存销售记录, "保存销售记录", [&] { return session.saveSalesRecords; } },
        { s().选择框_打印条码, "打印条码", [&] { return session.printOptions.printOrderBarcode; } },
        { s().选择框_开钱箱, "开钱箱", [&] { return session.printOptions.openDrawer; } },
    };
    for (const Case& c : cases) {
        // Two clicks per box, so both 真 and 假 get written and the session follows in both
        // directions.
        for (int click = 0; click < 2; ++click) {
            c.box->click();
            const bool on = c.box->isChecked();
            EXPECT_EQ(stored(c.column), on ? QStringLiteral("真") : QStringLiteral("假")) << c.column;
            EXPECT_EQ(c.copy(), on) << c.column;
        }
    }
    EXPECT_TRUE(h.prompter.calls.empty());
    // A failed write keeps the copy, while the box stays as clicked.
    breakConfiguration();
    // The cash drawer's switch is the till's own where tills share the server:
    // breaking the shop's table does not refuse it.
    const auto keptByTill = [](const Case& c) { return testsOnServer() && qstrcmp(c.column, "开钱箱") == 0; };
    for (const Case& c : cases) {
        if (keptByTill(c))
            continue;
        // Captured before the click: after a failed write the session keeps its value while the
        // box flips anyway.
        const bool before = c.copy();
        c.box->click();
        EXPECT_EQ(c.copy(), before) << c.column;
        EXPECT_NE(c.box->isChecked(), before);
    }
    const size_t refused
        = size_t(std::count_if(cases.begin(), cases.end(), [&](const Case& c) { return !keptByTill(c); }));
    EXPECT_EQ(h.prompter.texts(), std::vector<QString>(refused, QStringLiteral("数据添加失败")));
}

TEST_F(Settings, DistancesAreStoredAsTypedAndUsedAsWholeNumbers)
{
    openAs();
    // The text is stored exactly as typed and the session holds a whole number: 2.9 gives 2, -1.5
    // gives -1 (toward zero), and letters or nothing give 0.
    const std::vector<std::pair<QString, int>> cases = {
        { QStringLiteral("2.9"), 2 },
        { QStringLiteral("-1.5"), -1 },
        { QStringLiteral("abc"), 0 },
        { QString(), 0 },
    };
    for (const auto& [typed, used] : cases) {
        // Cleared per case, so each save must report exactly one success message.
        h.prompter.clear();
        s().编辑框_边距->setText(typed);
        s().编辑框_偏差->setText(typed);
        s().按钮_保存->click();
        EXPECT_EQ(h.prompter.texts(), std::vector<QString> { QStringLiteral("基本信息已经保存！") });
        EXPECT_EQ(stored("纸张边距"), typed);
        EXPECT_EQ(stored("打印偏差"), typed);
        EXPECT_EQ(h.app->session().printOptions.paperMargin, used) << typed.toStdString();
        EXPECT_EQ(h.app->session().printOptions.printOffset, used) << typed.toStdString();
    }
    // The next opening shows the letters again.
    s().编辑框_边距->setText(QStringLiteral("abc"));
    s().按钮_保存->click();
    // A new settings window reads the stored text, so the letters come back exactly as they were
    // saved.
    EXPECT_EQ(window().createSettingsWindow()->ui().编辑框_边距->text(), QStringLiteral("abc"));
}

TEST_F(Settings, SavingUpdatesTheSalesWindowAtOnce)
{
    openAs();
    // Quotes, CR LF and double quotes must survive both the write and the copy to the sales form
    // unchanged.
    const QString remark = QStringLiteral("欢迎'再'来\r\n\"第二行\"");
    s().编辑框_店名->setText(QStringLiteral("O'Brien 小店"));
    s().编辑框_备注->setText(remark);
    // Saving must leave the sale number as it was.
    const QString number = ui().编辑框_单号->text();
    s().按钮_保存->click();
    EXPECT_EQ(ui().编辑框_店名->text(), QStringLiteral("O'Brien 小店"));
    EXPECT_EQ(ui().编辑框_备注->text(), remark);
    EXPECT_EQ(ui().编辑框_单号->text(), number);
    EXPECT_EQ(stored("店名"), QStringLiteral("O'Brien 小店"));
    EXPECT_EQ(stored("备注"), remark);
}

// The box holds no more than the column takes, so the shop name's write fails
// only when the database refuses it; nothing of the save is then written.
TEST_F(Settings, ARefusedShopNameStoresNothing)
{
    openAs();
    // The trigger refuses only an update of 店名 in 配置文件, so the other columns of the save would
    // still be writable.
    ASSERT_TRUE(h.app->database().exec(refusalTrigger(
        QStringLiteral("拒绝店名"), QStringLiteral("UPDATE OF 店名"), QStringLiteral("配置文件"))));
    s().编辑框_店名->setText(QString(50, QChar(0x5E97)));
    // A margin is entered as well; after the refusal it stays 0, which shows the whole save was
    // held back, not just the name.
    s().编辑框_边距->setText(QStringLiteral("7"));
    s().按钮_保存->click();
    EXPECT_EQ(h.prompter.texts(), std::vector<QString> { QStringLiteral("数据添加失败!") });
    EXPECT_EQ(stored("店名"), QStringLiteral("Corvane"));
    EXPECT_EQ(stored("纸张边距"), QStringLiteral("0"));
    // The sales form keeps the old name too.
    EXPECT_EQ(ui().编辑框_店名->text(), QStringLiteral("Corvane"));
}

TEST_F(Settings, FailedReadsAtOpening)
{
    open();
    breakConfiguration();
    // Built after the table is gone, so every read made while opening fails.
    settings = window().createSettingsWindow();
    // With the read failing, both distance boxes show 假 and the shop name box stays empty.
    EXPECT_EQ(s().编辑框_边距->text(), QStringLiteral("假"));
    EXPECT_EQ(s().编辑框_偏差->text(), QStringLiteral("假"));
    EXPECT_TRUE(s().编辑框_店名->text().isEmpty());
    // Any number of prompts may come, but each must be the read-failure message.
    for (const QString& text : h.prompter.texts())
        EXPECT_EQ(text, QStringLiteral("查询失败！"));
}

TEST_F(Settings, ProductsAreAddedChangedAndDeleted)
{
    openAs();
    // Making the page current fills its list.
    s().高级选择夹1->setCurrentIndex(ProductsPage);
    QTreeWidget* list = s().超级列表框1;
    // Names in column 1, with their row numbers in column 0.
    EXPECT_EQ(column(list, 1), (QStringList { QStringLiteral("mkf-麦克风"), QStringLiteral("dyx-电源线") }));
    EXPECT_EQ(column(list, 0), (QStringList { QStringLiteral("1"), QStringLiteral("2") }));

    s().编辑框_名称->setText(QStringLiteral("it's \"麦\""));
    s().编辑框_单价->setText(QStringLiteral("12.5"));
    s().按钮_添加->click();
    EXPECT_TRUE(h.prompter.calls.empty());
    // Prices are shown with two decimals: 12.5 becomes 12.50. The name box is cleared after a
    // successful add.
    EXPECT_EQ(column(list, 2).last(), QStringLiteral("12.50"));
    EXPECT_EQ(column(list, 1).last(), QStringLiteral("it's \"麦\""));
    EXPECT_TRUE(s().编辑框_名称->text().isEmpty());
    // The sales window's drop-down follows at once.
    EXPECT_TRUE(items(ui().组合框_名称).contains(QStringLiteral("it's \"麦\"")));

    // Right after a refill no row is chosen.
    s().按钮_修改->click();
    // Right after the refill, both clicks are expected to give the same prompt text, checked in
    // order below.
    s().按钮_删除->click();
    EXPECT_EQ(h.prompter.texts(), std::vector<QString>(2, QStringLiteral("请选择要修改的行！")));
    EXPECT_EQ(h.prompter.calls[0].title, QStringLiteral("提示："));

    choose(list, QStringLiteral("dyx-电源线"));
    // Choosing a row copies its price, with two decimals, into the price box.
    EXPECT_EQ(s().编辑框_单价->text(), QStringLiteral("6.00"));
    s().编辑框_单价->setText(QStringLiteral("7"));
    s().按钮_修改->click();
    // Row 1 is dyx-电源线, now 7 shown as 7.00.
    EXPECT_EQ(column(list, 2)[1], QStringLiteral("7.00"));
    choose(list, QStringLiteral("mkf-麦克风"));
    s().按钮_删除->click();
    EXPECT_EQ(column(list, 1), (QStringList { QStringLiteral("dyx-电源线"), QStringLiteral("it's \"麦\"") }));
    // The drop-down lists the same names in the same order as column 1.
    EXPECT_EQ(items(ui().组合框_名称), column(list, 1));
}

TEST_F(Settings, ProductRefusalsAndFailures)
{
    openAs();
    s().高级选择夹1->setCurrentIndex(ProductsPage);
    // Each case is { name, price, expected message }. The first two are refused by the window
    // before any write.
    const std::vector<std::tuple<const char*, const char*, const char*>> cases = {
        { "", "1", "商品名称不能为空！" },
        { "x", "", "商品价格不能为空！" },
        { "refused", "1", "添加失败！" },
    };
    // The trigger aborts only an insert whose name is 'refused', so the third case reaches the
    // database and fails there.
    ASSERT_TRUE(h.app->database().exec(refusalTrigger(QStringLiteral("拒绝"), QStringLiteral("INSERT"),
        QStringLiteral("商品名称"), QStringLiteral("NEW.名称 = 'refused'"))));
    for (const auto& [name, price, message] : cases) {
        h.prompter.clear();
        s().编辑框_名称->setText(QString::fromUtf8(name));
        s().编辑框_单价->setText(QString::fromUtf8(price));
        s().按钮_添加->click();
        EXPECT_EQ(h.prompter.texts(), std::vector<QString> { QString::fromUtf8(message) });
        // Nothing is added in any case; the list keeps its two seeded products.
        EXPECT_EQ(s().超级列表框1->topLevelItemCount(), 2);
    }
}

// Barcodes are given, changed and taken away with the product; one that
// another product carries is refused and the form kept for correcting it.
TEST_F(Settings, ProductBarcodesAreAddedChangedAndDeleted)
{
    openAs();
    s().高级选择夹1->setCurrentIndex(ProductsPage);
    QTreeWidget* list = s().超级列表框1;
    EXPECT_EQ(list->headerItem()->text(3), QStringLiteral("条码"));
    EXPECT_EQ(column(list, 3), (QStringList { QString(), QString() }));
    const auto barcodeOf = [&](const QString& name) {
        const Rows found = h.app->database()
                               .query(QStringLiteral("SELECT * FROM 商品名称 WHERE 名称 = ?"), { name })
                               .value_or(Rows {});
        return found.empty() ? QStringLiteral("<none>") : found.front().text(QStringLiteral("条码"));
    };

    s().编辑框_名称->setText(QStringLiteral("kl-可乐"));
    s().编辑框_单价->setText(QStringLiteral("3.5"));
    // The spaces around the code are dropped before storing and listing.
    s().编辑框_条码->setText(QStringLiteral(" 6901234567892 "));
    s().按钮_添加->click();
    EXPECT_TRUE(h.prompter.calls.empty());
    EXPECT_EQ(column(list, 3).last(), QStringLiteral("6901234567892"));
    EXPECT_TRUE(s().编辑框_条码->text().isEmpty());
    EXPECT_EQ(barcodeOf(QStringLiteral("kl-可乐")), QStringLiteral("6901234567892"));

    // The same code on a new product, or given to another one: refused.
    s().编辑框_名称->setText(QStringLiteral("假可乐"));
    s().编辑框_单价->setText(QStringLiteral("1"));
    s().编辑框_条码->setText(QStringLiteral("6901234567892"));
    s().按钮_添加->click();
    EXPECT_EQ(h.prompter.texts(), std::vector<QString> { QStringLiteral("条码已存在！") });
    // The refused product is not added, and both boxes keep their text for correcting.
    EXPECT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(s().编辑框_名称->text(), QStringLiteral("假可乐"));
    EXPECT_EQ(s().编辑框_条码->text(), QStringLiteral("6901234567892"));
    h.prompter.clear();
    choose(list, QStringLiteral("mkf-麦克风"));
    s().编辑框_条码->setText(QStringLiteral("6901234567892"));
    s().按钮_修改->click();
    EXPECT_EQ(h.prompter.texts(), std::vector<QString> { QStringLiteral("条码已存在！") });
    EXPECT_EQ(s().编辑框_条码->text(), QStringLiteral("6901234567892"));
    // mkf-麦克风 keeps its empty barcode after the refused change.
    EXPECT_TRUE(barcodeOf(QStringLiteral("mkf-麦克风")).isEmpty());

    // Changing a product keeps, changes or takes away its barcode as the box says.
    h.prompter.clear();
    choose(list, QStringLiteral("kl-可乐"));
    // Choosing a row copies its barcode into the box, so a price-only change writes the same code
    // back.
    EXPECT_EQ(s().编辑框_条码->text(), QStringLiteral("6901234567892"));
    s().编辑框_单价->setText(QStringLiteral("4"));
    s().按钮_修改->click();
    EXPECT_EQ(barcodeOf(QStringLiteral("kl-可乐")), QStringLiteral("6901234567892"));
    // Chosen again before each change, since each change refills the list and drops the choice.
    choose(list, QStringLiteral("kl-可乐"));
    s().编辑框_条码->setText(QStringLiteral("12345678"));
    s().按钮_修改->click();
    EXPECT_EQ(column(list, 3).last(), QStringLiteral("12345678"));
    choose(list, QStringLiteral("kl-可乐"));
    // An empty box takes the barcode away.
    s().编辑框_条码->clear();
    s().按钮_修改->click();
    EXPECT_TRUE(barcodeOf(QStringLiteral("kl-可乐")).isEmpty());
    // Now free, the old code goes to another product; deleting that product frees it again.
    choose(list, QStringLiteral("mkf-麦克风"));
    s().编辑框_条码->setText(QStringLiteral("6901234567892"));
    s().按钮_修改->click();
    // mkf-麦克风 is the first row, now carrying the freed code.
    EXPECT_EQ(column(list, 3).first(), QStringLiteral("6901234567892"));
    choose(list, QStringLiteral("mkf-麦克风"));
    s().按钮_删除->click();
    // Deleting the product removes its row and, with it, its barcode.
    EXPECT_EQ(barcodeOf(QStringLiteral("mkf-麦克风")), QStringLiteral("<none>"));
    s().编辑框_名称->setText(QStringLiteral("kl-可乐2"));
    s().编辑框_单价->setText(QStringLiteral("3"));
    s().编辑框_条码->setText(QStringLiteral("6901234567892"));
    s().按钮_添加->click();
    EXPECT_EQ(barcodeOf(QStringLiteral("kl-可乐2")), QStringLiteral("6901234567892"));
    EXPECT_TRUE(h.prompter.calls.empty());
    // A product with a barcode is found by a scan in the sales window.
    EXPECT_EQ(Products::withBarcode(h.app->database(), QStringLiteral("6901234567892")).newest->name,
        QStringLiteral("kl-可乐2"));
}

TEST_F(Settings, UsersAreListedAndTheLoggedInUserCannotBeDeleted)
{
    addUser(QStringLiteral("小王"), QStringLiteral("普通用户"));
    openAs();
    s().高级选择夹1->setCurrentIndex(UsersPage);
    QTreeWidget* list = s().超级列表框2;
    EXPECT_EQ(column(list, 1), (QStringList { QStringLiteral("admin"), QStringLiteral("小王") }));
    EXPECT_EQ(column(list, 2), (QStringList { QStringLiteral("管理员"), QStringLiteral("普通用户") }));

    // Nothing is chosen yet, so each button asks for a row, delete first and then modify.
    s().按钮_删除1->click();
    s().按钮_修改1->click();
    EXPECT_EQ(h.prompter.texts(),
        (std::vector<QString> {
            QStringLiteral("请选择要删除的行！"), QStringLiteral("请选择要修改的行！") }));

    h.prompter.clear();
    // The logged-in admin cannot delete themselves; the message names the user.
    choose(list, QStringLiteral("admin"));
    s().按钮_删除1->click();
    EXPECT_EQ(
        h.prompter.texts(), std::vector<QString> { QStringLiteral("当前用户(admin)正在使用，无法删除！") });
    EXPECT_EQ(h.prompter.calls[0].title, QStringLiteral("提示"));

    h.prompter.clear();
    choose(list, QStringLiteral("小王"));
    // The first delete gets the answer false and removes nothing; the second gets true and deletes
    // 小王.
    h.prompter.answers = { false };
    s().按钮_删除1->click();
    EXPECT_EQ(h.prompter.texts(), std::vector<QString> { QStringLiteral("真的要删除用户 小王 吗？") });
    EXPECT_EQ(h.prompter.calls[0].title, QStringLiteral("注意"));
    EXPECT_EQ(list->topLevelItemCount(), 2);
    h.prompter.answers = { true };
    s().按钮_删除1->click();
    EXPECT_EQ(column(list, 1), QStringList { QStringLiteral("admin") });
    // Only one row is left in the user table itself.
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM 用户登录")).size(), 1u);
}

TEST_F(Settings, AddingUsers)
{
    openAs();
    s().高级选择夹1->setCurrentIndex(UsersPage);
    // Built here with settings as parent; the test wires the list refill that follows each
    // addition.
    AddUserWindow add(
        Services { h.app->database(), h.prompter, h.clock, h.shell, h.app->session() }, settings.get());
    add.setOnAdded([this] { settings->users().FillUserList(); });
    // The role box starts on 管理员.
    EXPECT_EQ(add.ui().组合框_qx->currentText(), QStringLiteral("管理员"));
    struct Case {
        const char* name;
        const char* password;
        const char* confirmation;
        const char* role;
        const char* message; // nullptr: added
    };
    const std::vector<Case> cases = {
        { "", "a", "a", "管理员", "用户不能为空！" },
        { "u", "", "a", "管理员", "密码不能为空！" },
        { "u", "a", "", "管理员", "请输入确认密码！" },
        { "u", "a", "a", "", "请选择权限！" },
        { "u", "a", "b", "管理员", "密码输入不一致，请重新输入！！" },
        { "收银'员\"", "it's", "it's", "店员", nullptr },
        { "收银'员\"", "x", "x", "普通用户", nullptr },
    };
    for (const Case& c : cases) {
        h.prompter.clear();
        add.ui().编辑框_yhm->setText(QString::fromUtf8(c.name));
        add.ui().编辑框_mm->setText(QString::fromUtf8(c.password));
        add.ui().编辑框8->setText(QString::fromUtf8(c.confirmation));
        // The role box is editable, so an empty edit text means no role was chosen.
        add.ui().组合框_qx->setEditText(QString::fromUtf8(c.role));
        add.ui().按钮1->click();
        if (c.message)
            EXPECT_EQ(h.prompter.texts(), std::vector<QString> { QString::fromUtf8(c.message) });
        else
            EXPECT_TRUE(h.prompter.calls.empty()) << c.name;
    }
    // Same names are allowed; the list follows each addition.
    EXPECT_EQ(column(s().超级列表框2, 1),
        (QStringList { QStringLiteral("admin"), QStringLiteral("收银'员\""), QStringLiteral("收银'员\"") }));
    // Exactly one row carries the role 店员. Its stored password must verify against the typed
    // "it's".
    const Rows added = rows(QStringLiteral("SELECT * FROM 用户登录 WHERE 权限='店员'"));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(PasswordHash::check(QStringLiteral("it's"), added.front().text(QStringLiteral("密码"))),
        PasswordHash::Check::Right);
}

TEST_F(Settings, AUserWithATypedRoleIsAnOrdinaryUser)
{
    const std::unique_ptr<Connection> dbConnection = h.dir.connect();
    Connection& db = *dbConnection;
    // The role 'boss' is neither 管理员 nor 普通用户, and the password is the digest of an empty string.
    ASSERT_TRUE(
        db.exec(QStringLiteral("INSERT INTO 用户登录 (用户名, 权限, 密码) VALUES ('店员', 'boss', ?)"),
            { PasswordDigest(QString()) }));
    open(QStringLiteral("店员"));
    // Such a user gets the ordinary user's limits, both in the sales form and in the settings
    // window.
    EXPECT_FALSE(ui().按钮_仅保存小票->isEnabled());
    EXPECT_FALSE(window().createSettingsWindow()->ui().高级选择夹1->isTabVisible(PrintPage));
}

TEST_F(Settings, EditingAUserKeepsThePasswordUnlessOneIsTyped)
{
    const std::unique_ptr<Connection> dbConnection = h.dir.connect();
    Connection& db = *dbConnection;
    ASSERT_TRUE(
        db.exec(QStringLiteral("INSERT INTO 用户登录 (用户名, 权限, 密码) VALUES ('小王', '管理员', ?)"),
            { PasswordDigest(QStringLiteral("secret")) }));
    // The ID of the inserted user, passed to EditUserWindow so its changes go to this row.
    const qint64 id = db.lastInsertId();
    openAs();
    const Services services { h.app->database(), h.prompter, h.clock, h.shell, h.app->session() };
    EditUserWindow edit(services, id, QStringLiteral("小王"), QStringLiteral("管理员"), settings.get());
    EXPECT_TRUE(edit.ui().编辑框_yhm->isReadOnly());
    EXPECT_EQ(edit.ui().组合框_qx->currentText(), QStringLiteral("管理员"));

    edit.ui().组合框_qx->setEditText(QStringLiteral("普通用户"));
    // No password typed: only the role changes, and the stored value stays exactly the digest of
    // "secret".
    edit.ui().按钮1->click();
    EXPECT_EQ(h.prompter.texts(), std::vector<QString> { QStringLiteral("修改成功！下次登录生效！") });
    Row user = db.query(QStringLiteral("SELECT * FROM 用户登录 WHERE ID=?"), { id })->front();
    EXPECT_EQ(user.text(QStringLiteral("权限")), QStringLiteral("普通用户"));
    EXPECT_EQ(user.text(QStringLiteral("密码")), PasswordDigest(QStringLiteral("secret")));

    edit.ui().编辑框_mm->setText(QStringLiteral("新'密码"));
    // With a password typed, the stored value must verify against the new password.
    edit.ui().按钮1->click();
    user = db.query(QStringLiteral("SELECT * FROM 用户登录 WHERE ID=?"), { id })->front();
    EXPECT_EQ(PasswordHash::check(QStringLiteral("新'密码"), user.text(QStringLiteral("密码"))),
        PasswordHash::Check::Right);

    edit.show();
    // 按钮2 hides the window.
    edit.ui().按钮2->click();
    EXPECT_FALSE(edit.isVisible());
}

TEST_F(Settings, PagesAreRendered)
{
    openAs();
    const QString folder = QStringLiteral(SCREENSHOT_DIR);
    // The folder must exist before the first image is saved into it.
    QDir().mkpath(folder);
    const char* names[]
        = { "SettingsWindow-print.png", "SettingsWindow-products.png", "SettingsWindow-users.png" };
    for (int page = 0; page < 3; ++page) {
        s().高级选择夹1->setCurrentIndex(page);
        EXPECT_TRUE(settings->grab().save(folder + QLatin1Char('/') + QString::fromUtf8(names[page])));
    }
    AddUserWindow add(Services { h.app->database(), h.prompter, h.clock, h.shell, h.app->session() });
    EXPECT_TRUE(add.grab().save(folder + QStringLiteral("/AddUserWindow.png")));
    EditUserWindow edit(Services { h.app->database(), h.prompter, h.clock, h.shell, h.app->session() }, 11,
        QStringLiteral("admin"), QStringLiteral("管理员"));
    EXPECT_TRUE(edit.grab().save(folder + QStringLiteral("/EditUserWindow.png")));
}

TEST_F(Settings, TheMenuOpensTheWindowModal)
{
    open();
    bool modal = false;
    // The timer fires inside the modal loop that the menu action starts, records whether that loop
    // belongs to a SettingsWindow, and closes it so trigger() returns.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        modal = dialog && dialog->inherits("tillora::SettingsWindow");
        if (dialog)
            dialog->close();
    });
    ui().菜单_软件设置->trigger();
    EXPECT_TRUE(modal);
}

namespace {

// Every control of a page as the form places it, with positions relative to
// the tab control as they are given; a page's own top-left corner inside the
// tab control is taken off before the shared check compares them.
void expectPageControls(QTabWidget& tabs, int page, std::vector<ControlSpec> controls)
{
    // The page is made current, so it is the one laid out and shown inside the tabs.
    tabs.setCurrentIndex(page);
    QWidget* widget = tabs.widget(page);
    // The page's top-left inside the tabs. For example, if the page sat at (4, 24), a spec at
    // (105, 40) would be checked at (101, 16) in the page's own coordinates.
    const QPoint corner = widget->mapTo(&tabs, QPoint());
    // The specs are taken by value, so this shift never reaches the caller's list.
    for (ControlSpec& c : controls)
        c.geometry.translate(-corner);
    expectControls(*widget, controls);
}

// What a click on a button opened as a modal window: its class and where it
// stood. A timer closes it, so that the click returns.
struct Opened {
    // Empty when the click opened no modal window.
    QString className;
    QPoint position;
};
Opened clickAndCloseModal(QAbstractButton* button)
{
    Opened opened;
    // The timer fires inside the modal loop a click starts, so it sees the dialog while that
    // dialog is up.
    QTimer::singleShot(0, [&opened] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            opened = { QString::fromUtf8(dialog->metaObject()->className()), dialog->pos() };
            dialog->close();
        }
    });
    button->click();
    // The lambda holds a reference to opened, so the timer must have run before opened goes out of
    // scope.
    QCoreApplication::processEvents(); // the timer's turn when nothing opened
    return opened;
}

QPoint fiftyFifty(const QWidget& window)
{
    // Relative to the window's own screen, so the expected position holds wherever that screen
    // begins.
    return window.screen()->geometry().topLeft() + QPoint(50, 50);
}

} // namespace

TEST_F(Settings, PagesPlaceTheirControls)
{
    openAs();
    // Shown, so the tab widget and its pages get their real geometry.
    settings->show();
    QTabWidget& tabs = *s().高级选择夹1;
    EXPECT_EQ(settings->size(), QSize(417, 511));
    EXPECT_EQ(tabs.geometry(), QRect(0, 0, 412, 480));
    EXPECT_EQ(tabs.tabText(PrintPage), QStringLiteral("打印设置"));
    EXPECT_EQ(tabs.tabText(ProductsPage), QStringLiteral("设置常用商品名"));
    EXPECT_EQ(tabs.tabText(UsersPage), QStringLiteral("设置用户（收银员）"));
    {
        SCOPED_TRACE("打印设置");
        ASSERT_NO_FATAL_FAILURE(expectPageControls(tabs, PrintPage,
            {
                { "标签1", QRect(105, 40, 37, 24), "店名：" },
                { "编辑框_店名", QRect(161, 40, 232, 24) },
                { "标签2", QRect(177, 64, 208, 24), "* [请将店名字数控制在16字以内]" },
                { "标签3", QRect(106, 96, 40, 16), "备注：" },
                { "编辑框_备注", QRect(161, 96, 240, 120) },
                { "标签4", QRect(163, 220, 238, 24), "* [备注内容可通过 Enter 键使文字换行]" },
                { "按钮5", QRect(32, 136, 72, 56), "设置\nLogo" },
                { "标签5", QRect(28, 260, 64, 24), "销售票号：" },
                { "编辑框3", QRect(106, 262, 160, 24) },
                { "按钮1", QRect(273, 260, 80, 24), "格式设置" },
                { "按钮_字体设置", QRect(264, 304, 112, 24), "打印字体设置" },
                { "选择框_保存销售记录", QRect(24, 312, 104, 16), "保存销售记录" },
                { "选择框_打印条码", QRect(154, 312, 110, 16), "打印单号条码" },
                { "选择框_开钱箱", QRect(274, 312, 100, 16), "自动开钱箱" },
                { "选择框_显示打印完毕", QRect(24, 332, 104, 24), "显示打印完毕" },
                { "选择框_提示再次打印", QRect(154, 332, 104, 24), "提示再次打印" },
                { "选择框_打印单价", QRect(274, 332, 88, 24), "打印单价" },
                { "标签6", QRect(48, 368, 64, 24), "纸张边距：" },
                { "编辑框_边距", QRect(112, 368, 40, 24) },
                { "标签8", QRect(163, 373, 40, 16), "毫米" },
                { "标签10", QRect(200, 372, 194, 24), "* [输入正数边距增大，负数缩小]" },
                { "标签7", QRect(46, 396, 56, 24), "打印偏差：" },
                { "编辑框_偏差", QRect(112, 400, 40, 24) },
                { "标签9", QRect(162, 402, 40, 16), "毫米" },
                { "标签11", QRect(202, 396, 194, 24), "* [输入正数偏差向右，负数向左]" },
                { "按钮_选择打印机", QRect(24, 432, 144, 32), "选择打印机" },
                { "按钮_保存", QRect(224, 432, 144, 32), "保存设置" },
            }));
    }
    {
        SCOPED_TRACE("设置常用商品名");
        ASSERT_NO_FATAL_FAILURE(expectPageControls(tabs, ProductsPage,
            {
                { "超级列表框1", QRect(8, 40, 280, 344) },
                { "标签13", QRect(302, 180, 66, 24), "商品名称：" },
                { "编辑框_名称", QRect(294, 212, 104, 24) },
                { "标签14", QRect(294, 292, 66, 16), "商品单价：" },
                { "编辑框_单价", QRect(294, 324, 104, 24) },
                { "标签_条码", QRect(294, 364, 66, 16), "商品条码：" },
                { "编辑框_条码", QRect(294, 388, 104, 24) },
                { "选择框1", QRect(16, 392, 168, 24), "自动记忆商品信息" },
                { "按钮_删除", QRect(16, 440, 75, 24), "删除" },
                { "按钮_修改", QRect(112, 440, 75, 24), "修改" },
                { "按钮_添加", QRect(216, 440, 70, 24), "添加" },
            }));
        // The option 选择框1 starts out checked.
        EXPECT_TRUE(s().选择框1->isChecked());
    }
    {
        SCOPED_TRACE("设置用户（收银员）");
        ASSERT_NO_FATAL_FAILURE(expectPageControls(tabs, UsersPage,
            {
                { "超级列表框2", QRect(16, 40, 216, 424) },
                { "按钮_添加1", QRect(256, 219, 96, 24), "添加" },
                { "按钮_修改1", QRect(256, 285, 96, 24), "修改" },
                { "按钮_删除1", QRect(256, 351, 96, 24), "删除" },
                { "按钮_取消直接登录", QRect(256, 419, 96, 24), "取消直接登录" },
            }));
    }
}

TEST_F(Settings, UserWindowsPlaceTheirControls)
{
    openAs();
    const Services services { h.app->database(), h.prompter, h.clock, h.shell, h.app->session() };
    AddUserWindow add(services, settings.get());
    EXPECT_EQ(add.size(), QSize(389, 295));
    EXPECT_EQ(add.windowTitle(), QStringLiteral("Tillora"));
    {
        SCOPED_TRACE("AddUserWindow");
        ASSERT_NO_FATAL_FAILURE(expectControls(add,
            {
                { "标签12", QRect(16, 32, 64, 16), "用户名：" },
                { "编辑框_yhm", QRect(92, 24, 114, 24) },
                { "标签15", QRect(16, 72, 48, 16), "密码：" },
                { "编辑框_mm", QRect(92, 64, 114, 24) },
                { "标签16", QRect(8, 120, 80, 16), "确认密码：" },
                { "编辑框8", QRect(92, 112, 114, 24) },
                { "标签17", QRect(8, 168, 64, 24), "用户权限：" },
                { "组合框_qx", QRect(92, 165, 114, 27) },
                { "标签1", QRect(216, 24, 160, 160),
                    "*普通用户和管理员区别：\r\n\r\n1.不可设置店铺信息\r\n\r\n2.没有管理用户的权限\r\n\r\n"
                    "3.不可更改销售票号、收银员\r\n\r\n4.不可删除销售记录\r\n\r\n5.不可取消“保存销售记录。" },
                { "按钮1", QRect(80, 216, 80, 32), "添加" },
                { "按钮2", QRect(200, 216, 80, 32), "关闭" },
            }));
    }
    // The add window hides both passwords as they are typed, while the edit window below shows
    // them as typed.
    EXPECT_EQ(add.ui().编辑框_mm->echoMode(), QLineEdit::Password);
    EXPECT_EQ(add.ui().编辑框8->echoMode(), QLineEdit::Password);
    // The role box is editable, so a role can be typed that is not in the list.
    EXPECT_TRUE(add.ui().组合框_qx->isEditable());

    EditUserWindow edit(services, 1, QStringLiteral("admin"), QStringLiteral("管理员"), settings.get());
    EXPECT_EQ(edit.size(), QSize(452, 280));
    EXPECT_EQ(edit.windowTitle(), QStringLiteral("Tillora"));
    {
        SCOPED_TRACE("EditUserWindow");
        ASSERT_NO_FATAL_FAILURE(expectControls(edit,
            {
                { "标签12", QRect(16, 16, 64, 16), "用户名：" },
                { "编辑框_yhm", QRect(92, 8, 114, 24) },
                { "标签15", QRect(16, 56, 48, 16), "密码：" },
                { "编辑框_mm", QRect(92, 48, 114, 24) },
                { "标签16", QRect(8, 104, 80, 16), "确认密码：" },
                { "编辑框8", QRect(92, 96, 114, 24) },
                { "标签17", QRect(8, 152, 64, 24), "用户权限：" },
                { "组合框_qx", QRect(92, 149, 114, 27) },
                { "标签1", QRect(216, 8, 208, 224),
                    "\r\n 普通用户不和管理元区别：\r\n\r\n 1.不可设置店铺信息\r\n\r\n "
                    "2.没有管理用户的权限\r\n\r\n"
                    " 3.不可删除收银员\r\n\r\n 4.不可删除销售记录\r\n\r\n 5.不可取消包保存销售记录\r\n." },
                { "按钮1", QRect(16, 200, 80, 32), "修改" },
                { "按钮2", QRect(128, 200, 80, 32), "关闭" },
            }));
    }
    EXPECT_EQ(edit.ui().编辑框_mm->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(edit.ui().编辑框8->echoMode(), QLineEdit::Normal);
}

// Each button that opens a satellite window opens it: the modal ones over the
// settings window, AddUserWindow modeless beside it. The user windows stand at
// (50, 50) of the screen, as the settings window itself does.
TEST_F(Settings, ButtonsOpenTheirWindows)
{
    openAs();
    settings->show();
    // The settings window stands at (50, 50) of its screen.
    EXPECT_EQ(settings->pos(), fiftyFifty(*settings));
    const std::vector<std::pair<QAbstractButton*, QString>> modal = {
        { s().按钮5, QStringLiteral("tillora::LogoWindow") },
        { s().按钮1, QStringLiteral("tillora::NumberFormatWindow") },
        { s().按钮_选择打印机, QStringLiteral("tillora::PrinterWindow") },
    };
    // Each of these buttons opens a modal window, found by its class name.
    for (const auto& [button, className] : modal)
        EXPECT_EQ(clickAndCloseModal(button).className, className) << button->objectName().toStdString();

    s().高级选择夹1->setCurrentIndex(UsersPage);
    s().按钮_添加1->click();
    // AddUserWindow is opened as a child of settings, so findChildren finds it. It is modeless, so
    // the click returns while it stays open.
    const auto added = settings->findChildren<AddUserWindow*>();
    ASSERT_EQ(added.size(), 1);
    EXPECT_TRUE(added.front()->isVisible());
    EXPECT_FALSE(added.front()->isModal());
    EXPECT_EQ(added.front()->pos(), fiftyFifty(*added.front()));
    added.front()->close();

    // A row must be chosen, or 修改1 would only prompt for one.
    choose(s().超级列表框2, QStringLiteral("admin"));
    const Opened edit = clickAndCloseModal(s().按钮_修改1);
    EXPECT_EQ(edit.className, QStringLiteral("tillora::EditUserWindow"));
    // Compared with settings' screen, since the edit window is already closed when the check runs.
    EXPECT_EQ(edit.position, fiftyFifty(*settings));
    EXPECT_TRUE(h.prompter.calls.empty());
}

namespace {

// Presses Enter in each visible, enabled box of a shown window (the edit box
// of an editable combo box too) and names the boxes in which Enter clicked a
// button. A guard closes any modal window such a click opened.
QStringList boxesWhereEnterClicks(QWidget& window)
{
    // Owns every connection made below; its destruction on return disconnects the lambdas that
    // capture locals by reference.
    QObject context;
    QString clicked;
    for (QPushButton* button : window.findChildren<QPushButton*>())
        QObject::connect(
            button, &QPushButton::clicked, &context, [&clicked, button] { clicked = button->objectName(); });
    // Every 10 ms it closes any modal window other than the one under test, so a click that opened
    // one does not stay blocked in it.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, &context, [&window] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog && dialog != &window)
            dialog->close();
    });
    guard.start(10);
    QStringList found;
    QList<QWidget*> boxes;
    // An editable combo box's edit field is a QLineEdit child, so it is found here as well.
    for (QLineEdit* box : window.findChildren<QLineEdit*>())
        boxes << box;
    for (QPlainTextEdit* box : window.findChildren<QPlainTextEdit*>())
        boxes << box;
    for (QWidget* box : boxes) {
        if (!box->isVisible() || !box->isEnabled())
            continue;
        clicked.clear();
        box->setFocus();
        // Both the main Return key and the keypad Enter key are pressed.
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClick(box, Qt::Key_Enter);
        // Handles queued events, so a click set off by the key is recorded before the next box.
        QCoreApplication::processEvents();
        if (!clicked.isEmpty()) {
            // A combo box's edit field has no name of its own, so the named parent is reported
            // instead.
            const QWidget* named = box->objectName().isEmpty() ? box->parentWidget() : box;
            found << named->objectName() + QStringLiteral(" → ") + clicked;
        }
    }
    return found;
}

} // namespace

// No button of these windows is pressed by Enter: a box's Enter ends nowhere
// but in the box (the remark box takes it as a new line).
TEST_F(Settings, EnterInABoxPressesNoButton)
{
    openAs();
    const Services services { h.app->database(), h.prompter, h.clock, h.shell, h.app->session() };
    settings->show();
    for (int page : { PrintPage, ProductsPage, UsersPage }) {
        s().高级选择夹1->setCurrentIndex(page);
        EXPECT_EQ(boxesWhereEnterClicks(*settings), QStringList()) << "page " << page;
    }
    // Enter in the remark box added a line break to its text.
    EXPECT_TRUE(s().编辑框_备注->toPlainText().contains(QLatin1Char('\n')));

    // LogoWindow takes this geometry object by reference, so it must outlive the window.
    LogoGeometry geometry;
    std::vector<std::unique_ptr<QDialog>> windows;
    windows.push_back(std::make_unique<AddUserWindow>(services, settings.get()));
    windows.push_back(std::make_unique<EditUserWindow>(
        services, 1, QStringLiteral("admin"), QStringLiteral("管理员"), settings.get()));
    windows.push_back(std::make_unique<NumberFormatWindow>(services, settings.get()));
    windows.push_back(std::make_unique<LogoWindow>(services, geometry, settings.get()));
    windows.push_back(std::make_unique<PrinterWindow>(*h.printers, h.prompter, settings.get()));
    windows.push_back(std::make_unique<PaymentMethodWindow>(services, settings.get()));
    windows.push_back(std::make_unique<CustomerWindow>(services, settings.get()));
    for (const auto& window : windows) {
        window->show();
        // Each extra window is shown, checked and closed in turn.
        EXPECT_EQ(boxesWhereEnterClicks(*window), QStringList()) << window->metaObject()->className();
        window->close();
    }
    // No prompt came from any of these key presses.
    EXPECT_EQ(h.prompter.texts(), std::vector<QString>());
}

// Boxes whose text goes into a column of limited size take no more than the
// column holds, typed or pasted.
TEST_F(Settings, BoxesTakeAtMostWhatTheirColumnsHold)
{
    openAs();
    const Services services { h.app->database(), h.prompter, h.clock, h.shell, h.app->session() };
    AddUserWindow add(services, settings.get());
    EditUserWindow edit(services, 1, QStringLiteral("admin"), QStringLiteral("管理员"), settings.get());
    NumberFormatWindow format(services, settings.get());
    PaymentMethodWindow methods(services, settings.get());
    CustomerWindow customers(services, settings.get());
    const std::vector<std::pair<QLineEdit*, int>> boxes = {
        { s().编辑框_店名, 50 },
        { s().编辑框_边距, 50 },
        { s().编辑框_偏差, 50 },
        { s().编辑框_名称, 50 },
        { s().编辑框_条码, 50 },
        { add.ui().编辑框_yhm, 50 },
        { add.ui().组合框_qx->lineEdit(), 50 },
        { edit.ui().组合框_qx->lineEdit(), 50 },
        { format.ui().编辑框1, 50 },
        { methods.ui().编辑框1, 50 },
        { customers.ui().编辑框_客户, 50 },
        { customers.ui().编辑框_电话, 100 },
    };
    for (const auto& [box, length] : boxes) {
        SCOPED_TRACE(box->objectName().toStdString());
        box->clear();
        // Pasting 20 characters over the limit keeps the first `length` of them.
        box->insert(QString(length + 20, QChar(u'店')));
        EXPECT_EQ(box->text().size(), length);
        box->clear();
        // Typing 3 characters over the limit stops at the limit as well.
        QTest::keyClicks(box, QString(length + 3, QLatin1Char('7')));
        EXPECT_EQ(box->text().size(), length);
    }
    // The longest shop name the box takes is stored.
    s().编辑框_店名->clear();
    // 60 characters pasted leave 50 in the box, and exactly those 50 are stored.
    s().编辑框_店名->insert(QString(60, QChar(u'店')));
    s().编辑框_边距->setText(QStringLiteral("0"));
    s().编辑框_偏差->setText(QStringLiteral("0"));
    s().按钮_保存->click();
    EXPECT_EQ(h.prompter.texts(), std::vector<QString> { QStringLiteral("基本信息已经保存！") });
    EXPECT_EQ(stored("店名"), QString(50, QChar(u'店')));
}

// A margin or offset far beyond any paper is refused where it is typed, with
// nothing of the save stored; one stored by an older program is held within
// the same bound when it is read.
TEST_F(Settings, DistancesFarBeyondThePaperAreRefused)
{
    // Stored before opening; reading it clamps the session's offset to -kDistanceLimit.
    h.configure(QStringLiteral("打印偏差"), QStringLiteral("-99999999999"));
    openAs();
    EXPECT_EQ(h.app->session().printOptions.printOffset, -kDistanceLimit);
    // The message starts with the field's name, and this hint is appended to it.
    const QString hint = QStringLiteral("超出范围，请输入-9999到9999之间的数！");
    struct Case {
        const char* margin;
        const char* offset;
        const char* refusal; // nullptr: saved
    };
    // Refused are 11 digits, 1e10, -10000 and 2147483648. Saved are the bounds 9999 and -9999, and
    // also 9999.9 and abc, which become 9999 and 0 once read as whole numbers.
    const std::vector<Case> cases = {
        { "99999999999", "0", "纸张边距" },
        { "0", "-10000", "打印偏差" },
        { "1e10", "0", "纸张边距" },
        { "0", "2147483648", "打印偏差" },
        { "9999", "-9999", nullptr },
        { "9999.9", "abc", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.margin) + " " + c.offset);
        // Taken before each save, so a refusal can be shown to have left both values untouched.
        const QString marginBefore = stored("纸张边距");
        const QString offsetBefore = stored("打印偏差");
        h.prompter.clear();
        s().编辑框_店名->setText(QStringLiteral("新店"));
        s().编辑框_边距->setText(QString::fromUtf8(c.margin));
        s().编辑框_偏差->setText(QString::fromUtf8(c.offset));
        s().按钮_保存->click();
        if (c.refusal) {
            EXPECT_EQ(h.prompter.texts(), std::vector<QString> { QString::fromUtf8(c.refusal) + hint });
            EXPECT_EQ(stored("纸张边距"), marginBefore);
            EXPECT_EQ(stored("打印偏差"), offsetBefore);
            // The shop name typed with the refused distance is not stored either.
            EXPECT_EQ(stored("店名"), QStringLiteral("Corvane"));
        } else {
            EXPECT_EQ(h.prompter.texts(), std::vector<QString> { QStringLiteral("基本信息已经保存！") });
            EXPECT_EQ(stored("纸张边距"), QString::fromUtf8(c.margin));
            EXPECT_EQ(stored("打印偏差"), QString::fromUtf8(c.offset));
            // Resets the shop name, so the next refused case can check that it stayed unchanged.
            h.configure(QStringLiteral("店名"), QStringLiteral("Corvane"));
        }
    }
    // These are the values from the last saved case: 9999.9 becomes 9999 and abc becomes 0.
    EXPECT_EQ(h.app->session().printOptions.paperMargin, 9999);
    EXPECT_EQ(h.app->session().printOptions.printOffset, 0);
}

// The price box takes a decimal number only; a price that an older file holds
// as letters can be shown and chosen, but not stored again.
TEST_F(Settings, ProductPricesAreNumbers)
{
    {
        // Inside its own scope, so this connection is closed before the window opens.
        const std::unique_ptr<Connection> dbConnection = h.dir.connect();
        Connection& db = *dbConnection;
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO 商品名称 (名称, 单价) VALUES ('旧货', 'abc.00')")));
    }
    openAs();
    s().高级选择夹1->setCurrentIndex(ProductsPage);
    QLineEdit* price = s().编辑框_单价;
    // The box drops keys that would not leave a decimal number: "abc" leaves nothing, the x of
    // "12.5x" is dropped, and the second dot of "1.2.3" is dropped to give 1.23.
    const std::vector<std::pair<const char*, const char*>> typed = {
        { "abc", "" },
        { "12.5x", "12.5" },
        { "-3.25", "-3.25" },
        { "1.2.3", "1.23" },
    };
    for (const auto& [keys, shown] : typed) {
        price->clear();
        QTest::keyClicks(price, QString::fromUtf8(keys));
        EXPECT_EQ(price->text(), QString::fromUtf8(shown)) << keys;
    }

    s().编辑框_名称->setText(QStringLiteral("新货"));
    // The box accepts these partial texts while typing, but 添加 refuses them as prices.
    for (const char* text : { "-", ".", "-." }) {
        h.prompter.clear();
        price->setText(QString::fromUtf8(text));
        s().按钮_添加->click();
        EXPECT_EQ(h.prompter.texts(), std::vector<QString> { QStringLiteral("商品价格只能是数字！") })
            << text;
    }

    choose(s().超级列表框1, QStringLiteral("旧货"));
    // A price stored as letters is still shown when its row is chosen.
    EXPECT_EQ(price->text(), QStringLiteral("abc.00"));
    h.prompter.clear();
    s().按钮_修改->click();
    EXPECT_EQ(h.prompter.texts(), std::vector<QString> { QStringLiteral("商品价格只能是数字！") });
    // The refused change leaves the old text in the table.
    EXPECT_EQ(
        rows(QStringLiteral("SELECT * FROM 商品名称 WHERE 名称='旧货'")).front().text(QStringLiteral("单价")),
        QStringLiteral("abc.00"));
    price->setText(QStringLiteral("8"));
    h.prompter.clear();
    s().按钮_修改->click();
    EXPECT_TRUE(h.prompter.calls.empty());
    // A numeric price stores with two decimals: 8 becomes 8.00.
    EXPECT_EQ(
        rows(QStringLiteral("SELECT * FROM 商品名称 WHERE 名称='旧货'")).front().text(QStringLiteral("单价")),
        QStringLiteral("8.00"));
}
