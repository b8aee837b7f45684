/*
 * Drives CustomerWindow through its Ui form on a fresh data directory holding the customers 张三, 李四
 * and 369, and checks what it lists, what it stores and what it says through the recording
 * prompter. CustomerHarness opens the window on the harness's services and wraps the list, the two
 * form boxes and the search row. stored reads the table through a second connection, while listed
 * reads the tree. Fixture tests share one harness opened in SetUp, and tests that loop over cases
 * build a new harness per case, so each case starts from the untouched database.
 */
#include "customers/CustomerWindow.h"

#include "store/Session.h"
#include "support/ControlTable.h"
#include "support/DataDir.h"
#include "support/RecordingPrompter.h"
#include "support/Refusals.h"
#include "support/Seams.h"
#include "support/WindowHarness.h"
#include "ui_CustomerWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QStyleOptionButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace tillora;
using namespace tillora::test;

namespace {

// A customer as the list and the table show it.
using Customer = QStringList; // name, number

// The template database's customers in ID order; their IDs are 1, 2 and 4.
const QList<Customer> kTemplateCustomers = {
    { QStringLiteral("张三"), QStringLiteral("13800000001") },
    { QStringLiteral("李四"), QStringLiteral("13900000002") },
    { QStringLiteral("369"), QStringLiteral("456") },
};
// Column 0 of each row keeps the row's ID under Qt::UserRole. The gap before 4 shows that the ID
// comes from the table and is not counted.
const std::vector<qint64> kTemplateIds = { 1, 2, 4 };

// Renaming the table away makes every later statement on 客户资料 fail, including the read in
// stored().
const QString kRenameTable = QStringLiteral("ALTER TABLE 客户资料 RENAME TO 客户资料_旧");

// A fresh data directory and the window over its database, on recording seams.
struct CustomerHarness : WindowHarness {
    // Anything put into the database before this call is already in the window's first list.
    void open() { window = std::make_unique<CustomerWindow>(services()); }
    Ui::CustomerWindow& ui() { return window->ui(); }
    QTreeWidget* list() { return ui().超级列表框1; }
    void choose(int row) { list()->setCurrentItem(list()->topLevelItem(row)); }
    void fillForm(const QString& name, const QString& number)
    {
        ui().编辑框_客户->setText(name);
        ui().编辑框_电话->setText(number);
    }
    Customer form() { return { ui().编辑框_客户->text(), ui().编辑框_电话->text() }; }
    // byPart ticks 选择框1, the 模糊查找 box, before 查询 is pressed.
    void search(bool byPart, const QString& name, const QString& number)
    {
        ui().选择框1->setChecked(byPart);
        ui().编辑框3->setText(name);
        ui().编辑框4->setText(number);
        ui().按钮__查询->click();
    }

    // Writes straight into the table, past the window, so the window shows the row only when it
    // next reads the table.
    void insert(const Customer& customer)
    {
        execute(
            QStringLiteral("INSERT INTO 客户资料 (姓名, 电话) VALUES (?, ?)"), { customer[0], customer[1] });
    }
    // The stored customers in ID order, read through a second connection.
    QList<Customer> stored()
    {
        // A second connection shows the rows as the database holds them, apart from the window's
        // own connection.
        const std::unique_ptr<Connection> otherConnection = dir.connect();
        Connection& other = *otherConnection;
        QList<Customer> out;
        // When the query fails, as after kRenameTable, the result is an empty list.
        if (const auto rows = other.query(QStringLiteral("SELECT 姓名, 电话 FROM 客户资料 ORDER BY ID")))
            for (const Row& row : *rows)
                out << Customer { row.text(1), row.text(2) };
        return out;
    }
    // The listed customers, after checking that cell 0 counts the rows from 1.
    QList<Customer> listed()
    {
        QList<Customer> out;
        for (int i = 0; i < list()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list()->topLevelItem(i);
            // A wrong number is reported without stopping the loop, so the names and phone numbers
            // are still compared.
            EXPECT_EQ(item->text(0), QString::number(i + 1));
            out << Customer { item->text(1), item->text(2) };
        }
        return out;
    }

    std::unique_ptr<CustomerWindow> window;
};

class Customers : public ::testing::Test, protected CustomerHarness {
protected:
    void SetUp() override { open(); }
};

} // namespace

TEST_F(Customers, OpensWithTheStoredCustomersNumberedAndTagged)
{
    // The window is fixed at 440 x 411, with equal minimum and maximum sizes.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tillora"));
    EXPECT_EQ(window->minimumSize(), QSize(440, 411));
    EXPECT_EQ(window->maximumSize(), QSize(440, 411));
    const QStringList titles = { QStringLiteral("序号"), QStringLiteral("客户"), QStringLiteral("电话") };
    const std::vector<int> widths = { 50, 100, 100 };
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(list()->headerItem()->text(column), titles[column]);
        EXPECT_EQ(list()->columnWidth(column), widths[column]);
    }
    EXPECT_EQ(listed(), kTemplateCustomers);
    for (int i = 0; i < list()->topLevelItemCount(); ++i)
        EXPECT_EQ(list()->topLevelItem(i)->data(0, Qt::UserRole).toLongLong(), kTemplateIds[i]);
    // Nothing is current and the form is empty at first, and the search starts in by-part mode.
    EXPECT_EQ(list()->currentItem(), nullptr);
    EXPECT_EQ(form(), Customer({ QString(), QString() }));
    EXPECT_TRUE(ui().选择框1->isChecked());
    EXPECT_TRUE(prompter.calls.empty());
}

TEST_F(Customers, ControlsStandWhereTheFormPutsThem)
{
    // Each entry names a Ui member, its geometry inside the window and, for labels, buttons and
    // the check box, its caption.
    const std::vector<ControlSpec> controls = {
        { "超级列表框1", QRect(8, 8, 256, 312), nullptr },
        { "标签_客户", QRect(280, 16, 48, 24), "客户：" },
        { "编辑框_客户", QRect(272, 40, 152, 48), nullptr },
        { "标签_电话", QRect(280, 96, 40, 24), "电话：" },
        { "编辑框_电话", QRect(269, 144, 160, 32), nullptr },
        { "按钮_添加", QRect(280, 208, 136, 24), "添加" },
        { "按钮_修改", QRect(280, 240, 136, 24), "修改" },
        { "按钮_删除", QRect(280, 272, 136, 24), "删除" },
        { "标签1_客户", QRect(8, 344, 40, 24), "客户：" },
        { "编辑框3", QRect(48, 344, 96, 24), nullptr },
        { "标签1_电话", QRect(152, 344, 32, 24), "电话：" },
        // The number box gives up 14 pixels and the search button moves left,
        // so that "模糊查找" fits beside its box on one line.
        { "编辑框4", QRect(192, 344, 114, 24), nullptr },
        { "按钮__查询", QRect(314, 344, 48, 24), "查询" },
        { "选择框1", QRect(366, 344, 70, 24), "模糊查找" },
    };
    ASSERT_NO_FATAL_FAILURE(expectControls(*window, controls));
}

// "模糊查找" stands on one line in the box's own font: the box is wide enough
// for its indicator and the whole caption, and still inside the window beside
// the search button.
TEST_F(Customers, TheFuzzySearchCaptionFitsOnOneLine)
{
    // The window is shown so that the style measures the box as it is drawn.
    window->show();
    QCheckBox* box = ui().选择框1;
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    // SE_CheckBoxContents is the part of the box beside its indicator, where the caption must fit.
    const QRect area = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    const QFontMetrics metrics(box->font());
    EXPECT_FALSE(box->text().contains(QLatin1Char('\n')));
    EXPECT_LE(metrics.horizontalAdvance(box->text()), area.width())
        << "caption " << metrics.horizontalAdvance(box->text()) << " in " << area.width() << " of "
        << box->width();
    EXPECT_LE(metrics.height(), area.height());
    // geometry().right() is the last pixel column, so it may be at most width() - 1. The next two
    // checks keep the number box, the button and the check box in that order without overlap.
    EXPECT_LE(box->geometry().right(), window->width() - 1);
    EXPECT_LT(ui().按钮__查询->geometry().right(), box->geometry().left());
    EXPECT_LT(ui().编辑框4->geometry().right(), ui().按钮__查询->geometry().left());
}

TEST_F(Customers, ChoosingARowFillsTheForm)
{
    // Rows are chosen out of order to see the form follow the current row each time.
    choose(2);
    EXPECT_EQ(form(), kTemplateCustomers[2]);
    choose(0);
    EXPECT_EQ(form(), kTemplateCustomers[0]);
}

// A successful add empties the form and lists every customer again, whatever
// search was shown before; the search boxes keep their texts.
TEST(CustomerWindow, AddStoresTheTextsAsTypedAndListsEveryone)
{
    const std::vector<Customer> customers = {
        { QStringLiteral("王五"), QStringLiteral("13700000003") },
        { QString(), QString() }, // both boxes empty
        { QStringLiteral("O'Neil \"老王\""), QStringLiteral("010-'8' \"9\"") },
        { QString(50, QChar(u'王')), QString(100, QChar(u'8')) }, // the longest texts the columns take
    };
    for (const Customer& customer : customers) {
        SCOPED_TRACE(customer.join(QLatin1Char('|')).toStdString());
        CustomerHarness h;
        h.open();
        // Narrowing the list to 李四 first shows that a successful add lists everyone again instead
        // of repeating the search.
        h.search(true, QStringLiteral("李"), QString());
        ASSERT_EQ(h.list()->topLevelItemCount(), 1);
        h.fillForm(customer[0], customer[1]);
        h.ui().按钮_添加->click();
        EXPECT_TRUE(h.prompter.calls.empty());
        // The new customer comes last, after the template rows, in both the table and the list.
        EXPECT_EQ(h.stored(), kTemplateCustomers + QList<Customer> { customer });
        EXPECT_EQ(h.listed(), kTemplateCustomers + QList<Customer> { customer });
        EXPECT_EQ(h.form(), Customer({ QString(), QString() }));
        EXPECT_EQ(h.ui().编辑框3->text(), QStringLiteral("李"));
    }
}

TEST(CustomerWindow, ModifyChangesTheChosenCustomer)
{
    const std::vector<Customer> changes = {
        { QStringLiteral("李四四"), QStringLiteral("13900000009") },
        { QString(), QString() },
        { QStringLiteral("李'四\""), QStringLiteral("'139'") },
    };
    for (const Customer& change : changes) {
        SCOPED_TRACE(change.join(QLatin1Char('|')).toStdString());
        CustomerHarness h;
        h.open();
        // Row 1 is 李四 with ID 2. After the change the row must still carry ID 2, so it is updated
        // in place and not replaced.
        h.choose(1);
        h.fillForm(change[0], change[1]);
        h.ui().按钮_修改->click();
        EXPECT_TRUE(h.prompter.calls.empty());
        QList<Customer> expected = kTemplateCustomers;
        expected[1] = change;
        EXPECT_EQ(h.stored(), expected);
        EXPECT_EQ(h.listed(), expected);
        EXPECT_EQ(h.list()->topLevelItem(1)->data(0, Qt::UserRole).toLongLong(), 2);
        EXPECT_EQ(h.form(), Customer({ QString(), QString() }));
    }
}

TEST_F(Customers, DeleteRemovesTheChosenCustomerWithoutAsking)
{
    // The exact search for 369 leaves one row, the customer with ID 4. Deleting row 0 of the
    // narrowed list therefore has to use the row's stored ID and not its position.
    search(false, QStringLiteral("369"), QString());
    choose(0);
    ui().按钮_删除->click();
    EXPECT_TRUE(prompter.calls.empty());
    const QList<Customer> expected = kTemplateCustomers.mid(0, 2);
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(listed(), expected) << "every customer is listed again";
    EXPECT_EQ(form(), Customer({ QString(), QString() }));
}

// 修改 and 删除 act only on a row made current in this window since the list
// was last filled; otherwise they ask for a row and change nothing.
TEST(CustomerWindow, ModifyAndDeleteWithoutAChosenRowAskForOne)
{
    struct Button {
        // A pointer to a member of the Ui class, so the same situations run against either button.
        QPushButton* Ui::CustomerWindow::*button;
        QString message;
    };
    const std::vector<Button> buttons = {
        { &Ui::CustomerWindow::按钮_修改, QStringLiteral("请选择要修改的行！") },
        { &Ui::CustomerWindow::按钮_删除, QStringLiteral("请选择要删除的行！") },
    };
    const Customer added = { QStringLiteral("王五"), QStringLiteral("137") };
    struct Situation {
        const char* what;
        std::function<void(CustomerHarness&)> before;
        QList<Customer> stored; // what the table holds before the button is pressed
        QList<Customer> listed;
    };
    // In each situation no row is current in the present fill: nothing was touched, the window was
    // only activated, or a row was chosen before the list was narrowed or refilled.
    const std::vector<Situation> situations = {
        { "nothing chosen yet", [](CustomerHarness&) {}, kTemplateCustomers, kTemplateCustomers },
        { "window shown and active",
            [](CustomerHarness& h) {
                h.window->show();
                h.window->activateWindow();
                // The wait makes sure activation has happened before the button is pressed.
                ASSERT_TRUE(QTest::qWaitForWindowActive(h.window.get()));
            },
            kTemplateCustomers, kTemplateCustomers },
        // 张三 was row 0; after the search row 0 is 李四.
        { "list narrowed by a search after choosing",
            [](CustomerHarness& h) {
                h.choose(0);
                h.search(true, QStringLiteral("李"), QString());
            },
            kTemplateCustomers, { kTemplateCustomers[1] } },
        { "list refilled by an add after choosing",
            [&added](CustomerHarness& h) {
                h.choose(0);
                h.fillForm(added[0], added[1]);
                h.ui().按钮_添加->click();
            },
            kTemplateCustomers + QList<Customer> { added }, kTemplateCustomers + QList<Customer> { added } },
    };
    for (const Button& b : buttons) {
        for (const Situation& s : situations) {
            SCOPED_TRACE(b.message.toStdString() + " / " + s.what);
            CustomerHarness h;
            h.open();
            s.before(h);
            // The form holds a new name so that any change made by the button would show in the
            // stored rows.
            h.fillForm(QStringLiteral("改名"), QStringLiteral("000"));
            // Clearing the prompter leaves only the button's message to be counted.
            h.prompter.clear();
            (h.ui().*b.button)->click();
            expectOneMessage(h.prompter, b.message, QStringLiteral("提示："));
            EXPECT_EQ(h.stored(), s.stored);
            EXPECT_EQ(h.listed(), s.listed);
        }
    }
}

// A failed statement is reported; the form and the list stay as they were.
TEST(CustomerWindow, FailedChangesReportAndKeepTheFormAndList)
{
    struct Case {
        const char* what;
        QPushButton* Ui::CustomerWindow::*button;
        Customer form;
        QString breakTable;
        QString message;
    };
    // The boxes take no more than the columns hold; the database can still refuse a row.
    const QString refuseInsert
        = refusalTrigger(QStringLiteral("拒绝添加"), QStringLiteral("INSERT"), QStringLiteral("客户资料"));
    const QString refuseUpdate
        = refusalTrigger(QStringLiteral("拒绝修改"), QStringLiteral("UPDATE"), QStringLiteral("客户资料"));
    const QString number = QStringLiteral("139");
    // Each button is tried against a refusing trigger and against a renamed table, except delete,
    // which has only the renamed case. The expected messages are the window's own texts, including
    // 数据添加失败 for a failed modify.
    const std::vector<Case> cases = {
        { "add, refused", &Ui::CustomerWindow::按钮_添加, { QStringLiteral("王五"), number }, refuseInsert,
            QStringLiteral("添加失败！") },
        { "add, table gone", &Ui::CustomerWindow::按钮_添加, { QStringLiteral("王五"), number }, kRenameTable,
            QStringLiteral("添加失败！") },
        { "modify, refused", &Ui::CustomerWindow::按钮_修改, { QStringLiteral("李四"), number }, refuseUpdate,
            QStringLiteral("数据添加失败") },
        { "modify, table gone", &Ui::CustomerWindow::按钮_修改, { QStringLiteral("李四"), number },
            kRenameTable, QStringLiteral("数据添加失败") },
        { "delete, table gone", &Ui::CustomerWindow::按钮_删除, kTemplateCustomers[1], kRenameTable,
            QStringLiteral("数据删除失败") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CustomerHarness h;
        h.open();
        // Row 1 is chosen first, so modify and delete get past the check for a chosen row and
        // reach the database.
        h.choose(1);
        h.fillForm(c.form[0], c.form[1]);
        // The table is broken after the window has filled its list, so the list still shows the
        // template rows while the statement fails.
        if (!c.breakTable.isEmpty())
            h.execute(c.breakTable);
        (h.ui().*c.button)->click();
        expectOneMessage(h.prompter, c.message, QStringLiteral("信息："));
        EXPECT_EQ(h.form(), c.form);
        EXPECT_EQ(h.listed(), kTemplateCustomers) << "the list is not refilled";
        // After the rename stored() cannot read the table and returns nothing, so the table is
        // compared only while it still exists.
        if (c.breakTable != kRenameTable) {
            EXPECT_EQ(h.stored(), kTemplateCustomers);
        }
    }
}

TEST(CustomerWindow, SearchByNameOrNumberExactlyOrByPart)
{
    // A customer with both kinds of quote checks that typed quotes reach the search unchanged.
    const Customer quoted = { QStringLiteral("O'Neil \"老王\""), QStringLiteral("010-'8'") };
    struct Case {
        bool byPart;
        QString name;
        QString number;
        QList<Customer> found;
    };
    const QList<Customer> everyone = kTemplateCustomers + QList<Customer> { quoted };
    // By part finds the text anywhere in a field, and exactly needs the whole field, so 3 finds
    // 369 only by part. By part, 0000000 matches both phone numbers that contain it.
    const std::vector<Case> cases = {
        { true, QStringLiteral("3"), QString(), { kTemplateCustomers[2] } },
        { false, QStringLiteral("3"), QString(), {} },
        { false, QStringLiteral("369"), QString(), { kTemplateCustomers[2] } },
        { true, QString(), QStringLiteral("45"), { kTemplateCustomers[2] } },
        { false, QString(), QStringLiteral("45"), {} },
        { false, QString(), QStringLiteral("456"), { kTemplateCustomers[2] } },
        { true, QString(), QStringLiteral("0000000"), { kTemplateCustomers[0], kTemplateCustomers[1] } },
        // The name takes precedence over the number.
        { true, QStringLiteral("李"), QStringLiteral("456"), { kTemplateCustomers[1] } },
        { false, QStringLiteral("张三"), QStringLiteral("456"), { kTemplateCustomers[0] } },
        { false, QStringLiteral("张"), QStringLiteral("456"), {} },
        // Quotes are searched for as typed.
        { true, QStringLiteral("'Neil \""), QString(), { quoted } },
        { false, quoted[0], QString(), { quoted } },
        { false, QString(), quoted[1], { quoted } },
        // Both empty right after opening: everyone again.
        { true, QString(), QString(), everyone },
        { false, QString(), QString(), everyone },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            (c.byPart ? "by part: " : "exactly: ") + c.name.toStdString() + " / " + c.number.toStdString());
        CustomerHarness h;
        // Inserted before open, so the first fill already lists it and an empty search shows
        // everyone.
        h.insert(quoted);
        h.open();
        h.search(c.byPart, c.name, c.number);
        EXPECT_TRUE(h.prompter.calls.empty());
        EXPECT_EQ(h.listed(), c.found);
        EXPECT_EQ(h.ui().编辑框3->text(), c.name);
        EXPECT_EQ(h.ui().编辑框4->text(), c.number);
    }
}

// With both search boxes empty the search runs the statement that last filled
// the list again, reading the table anew.
TEST_F(Customers, EmptySearchRepeatsTheLastFill)
{
    // This by-part search for 李 is the fill that the next empty search repeats.
    search(true, QStringLiteral("李"), QString());
    ASSERT_EQ(listed(), QList<Customer> { kTemplateCustomers[1] });

    const Customer other = { QStringLiteral("李五"), QStringLiteral("135") };
    insert(other);
    // Exact mode is chosen here, yet the empty search repeats the last by-part statement and also
    // finds the newly inserted 李五.
    search(false, QString(), QString());
    EXPECT_EQ(listed(), (QList<Customer> { kTemplateCustomers[1], other }));

    choose(0);
    fillForm(QStringLiteral("李六"), QStringLiteral("136"));
    // The modify refills the list with everyone, so that fill is what the next empty search
    // repeats, now with 李六 in place of 李四.
    ui().按钮_修改->click();
    search(true, QString(), QString());
    EXPECT_EQ(listed(),
        (QList<Customer> { kTemplateCustomers[0], { QStringLiteral("李六"), QStringLiteral("136") },
            kTemplateCustomers[2], other }));
    EXPECT_TRUE(prompter.calls.empty());
}

TEST(CustomerWindow, UnreadableTableLeavesTheListEmpty)
{
    CustomerHarness h;
    // The table is gone before the window opens, so its first fill fails and reports.
    h.execute(kRenameTable);
    h.open();
    expectOneMessage(h.prompter, QStringLiteral("查询失败！"), QStringLiteral("信息："));
    EXPECT_EQ(h.list()->topLevelItemCount(), 0);
}

TEST_F(Customers, Screenshot)
{
    // SCREENSHOT_DIR is a macro naming the folder for the picture. The picture shows a chosen row
    // and filled search boxes.
    const QString folder = QStringLiteral(SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    choose(1);
    ui().编辑框3->setText(QStringLiteral("李"));
    ui().编辑框4->setText(QStringLiteral("139"));
    EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/CustomerWindow.png")));
}
