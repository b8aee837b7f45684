/*
 * Tests exporting sales lists and sale details to .xls workbooks and resetting the data with a
 * backup, all through the fixture's recording prompter, shell and fixed clock. Exporting puts a
 * sale and its detail line into the database before the program opens, and Resetting adds a
 * counter in place of a real restart. Workbooks are checked by running an external Python reader
 * and parsing the JSON it prints. OntoTheDatabase builds paths that end at the database's own
 * files, SmallDisk supplies a filesystem that can be filled, and leftover() plants temporary files
 * named like those of an interrupted write.
 */
#include "records/DataReset.h"
#include "records/RecordDetailWindow.h"
#include "records/RecordsWindow.h"
#include "support/Processes.h"
#include "support/SalesFixture.h"
#include "ui_RecordDetailWindow.h"
#include "ui_RecordsWindow.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace tillora;
using namespace tillora::test;

namespace {

// The rows of a workbook as xlrd reads them, every cell checked to be text.
std::vector<QStringList> readWorkbook(const QString& path, QString* problem)
{
    // Runs the reader script in "book" mode on the file; its JSON gives the sheet names, nrows,
    // and rows keyed by row number as a string.
    QProcess reader;
    reader.start(QStringLiteral("python3"), { QStringLiteral(XLS_READER), QStringLiteral("book"), path });
    // Waits up to 60 seconds; a timeout, a failed start or a nonzero exit puts the reader's stderr
    // into problem and returns no rows.
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
        *problem = QString::fromLocal8Bit(reader.readAllStandardError());
        return {};
    }
    const QJsonObject book = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    // Any sheet list other than exactly one "Sheet1" is a problem, but the rows are still read.
    if (book.value(QStringLiteral("sheets")).toArray() != QJsonArray { QStringLiteral("Sheet1") })
        *problem = QStringLiteral("sheets are not just Sheet1");
    std::vector<QStringList> rows;
    const QJsonObject cells = book.value(QStringLiteral("rows")).toObject();
    // A row number missing from "rows" gives an empty list, so the row count always follows nrows.
    for (int r = 0; r < book.value(QStringLiteral("nrows")).toInt(); ++r) {
        QStringList row;
        for (const QJsonValue& cell : cells.value(QString::number(r)).toArray()) {
            // Each cell is a [type, value] pair; a later problem replaces an earlier one, so only
            // the last is reported.
            if (cell.toArray().at(0).toInt() != 1) // xlrd's text cell type
                *problem = QStringLiteral("a cell that is not text in row %1").arg(r);
            row << cell.toArray().at(1).toString();
        }
        rows.push_back(row);
    }
    return rows;
}

// A temporary file as a copy killed while writing it would have left it.
QString leftover(const QString& folder, const QString& target, qint64 pid)
{
    // The name is the target's name behind a dot, then "tillora-", the process id and a fixed
    // suffix, with ".tmp" at the end.
    const QString path
        = QDir(folder).filePath(QStringLiteral(".%1.tillora-%2-0badc0de.tmp").arg(target).arg(pid));
    QFile file(path);
    // Writes 4096 bytes; any failure returns an empty string, which callers check before use.
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(4096, 'x')) != 4096)
        return {};
    return path;
}

// Two files that both fail to open give equal empty digests.
QByteArray digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

class Exporting : public ::testing::Test, protected OpenSales {
protected:
    void SetUp() override
    {
        // The rows go in through a second connection of their own, before open() starts the
        // program on the same file.
        Database db;
        h.dir.openSecondConnection(db);
        // Two sales of the fixed clock's day, one with quotes and a two-line remark.
        ASSERT_TRUE(db.exec(
            QStringLiteral("INSERT INTO 销售记录 (销售票号, 销售时间, 数量, 金额, 收银员, 备注) VALUES "
                           "('S1', '2017-06-07 08:00:00', '2', '20.00', 'it''s \"me\"', ?)"),
            { QStringLiteral("第一行\r\n第二行 ") }));
        // The detail line is tied to the sale by the id of the row just inserted.
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO 销售详情 (关联, 名称, 数量, 单价, 金额, 折后) VALUES "
                                           "(?, '麦克风', '2', '10.00', '20.00', '20.00')"),
            { db.lastInsertId() }));
        open();
    }
    // Every window and DataReset under test gets the program's live connection plus the fixture's
    // recording helpers.
    Services services() { return { h.app->database(), h.prompter, h.clock, h.shell, h.app->session() }; }
    QString target(const QString& name) const { return QDir(out.path()).filePath(name); }
    // Receives the exports; it is removed when the test ends.
    QTemporaryDir out;
};

} // namespace

TEST_F(Exporting, TheRecordsListGoesIntoAWorkbookAsShown)
{
    RecordsWindow records(services(), &window());
    const QString path = target(QStringLiteral("day.xls"));
    // Queued answer for the save dialog.
    h.prompter.files = { path };
    records.ui().按钮_导出表->click();

    // Exactly two prompts: the save dialog, then the success message.
    ASSERT_EQ(h.prompter.calls.size(), 2u);
    const auto& dialog = h.prompter.calls[0];
    EXPECT_EQ(dialog.kind, RecordingPrompter::Kind::SaveFile);
    // The proposed name starts with the day as yymmdd: 2017-06-07 gives 170607.
    EXPECT_EQ(dialog.dialog.proposedName, QStringLiteral("170607查询结果"));
    EXPECT_EQ(dialog.dialog.defaultSuffix, QStringLiteral("xls"));
    EXPECT_EQ(h.prompter.calls[1].text, QStringLiteral("保存成功！\r\n保存在：") + path);
    EXPECT_EQ(h.prompter.calls[1].title, QStringLiteral("提示："));
    EXPECT_EQ(h.prompter.calls[1].icon, Prompter::Icon::Information);

    QString problem;
    const auto rows = readWorkbook(path, &problem);
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0],
        (QStringList { QStringLiteral("序号"), QStringLiteral("销售票号"), QStringLiteral("销售时间"),
            QStringLiteral("数量"), QStringLiteral("金额"), QStringLiteral("收银员"),
            QStringLiteral("备注") }));
    // '2017-06-07 08:00:00' is shown as 2017年6月7日8时, and the quotes, CRLF and trailing space of
    // the cashier and remark come back unchanged as text cells.
    EXPECT_EQ(rows[1],
        (QStringList { QStringLiteral("1"), QStringLiteral("S1"), QStringLiteral("2017年6月7日8时"),
            QStringLiteral("2"), QStringLiteral("20.00"), QStringLiteral("it's \"me\""),
            QStringLiteral("第一行\r\n第二行 ") }));
}

TEST_F(Exporting, EmptyListsAndCancelledDialogsWriteNothing)
{
    RecordsWindow records(services(), &window());
    records.ui().编辑框_查单号->setText(QStringLiteral("999999"));
    records.ui().按钮_搜索->click();
    // An empty list is refused before any dialog opens, so the one prompt is the message.
    records.ui().按钮_导出表->click();
    EXPECT_EQ(h.prompter.texts(), std::vector<QString> { QStringLiteral("没有数据可以导出！") });
    EXPECT_EQ(h.prompter.calls[0].title, QStringLiteral("提示："));

    h.prompter.clear();
    records.ui().编辑框_查单号->setText(QStringLiteral("1"));
    records.ui().按钮_搜索->click();
    // No file is queued, so the dialog comes back cancelled; the failure is the second prompt and
    // nothing appears in the folder.
    records.ui().按钮_导出表->click();
    ASSERT_EQ(h.prompter.calls.size(), 2u);
    EXPECT_EQ(h.prompter.calls[1].text, QStringLiteral("保存失败！"));
    EXPECT_TRUE(QDir(out.path()).isEmpty());
}

TEST_F(Exporting, AnUnwritableTargetIsReported)
{
    RecordsWindow records(services(), &window());
    // A parent folder that does not exist gives the failure with error code 01.
    h.prompter.files = { target(QStringLiteral("no/such/folder/x.xls")) };
    records.ui().按钮_导出表->click();
    EXPECT_EQ(h.prompter.calls.back().text, QStringLiteral("保存失败！错误代码：01"));
}

TEST_F(Exporting, TheDetailsExportIncludesLinesAddedInTheWindow)
{
    RecordsWindow records(services(), &window());
    // The detail window is opened for the sale selected in the list.
    records.ui().超级列表框1->setCurrentItem(records.ui().超级列表框1->topLevelItem(0));
    RecordDetailWindow details(services(), records.selectedRecordId(), &records);
    Ui::RecordDetailWindow& d = details.ui();
    d.编辑框_名称->setText(QStringLiteral("电源线"));
    d.编辑框_数量->setText(QStringLiteral("3"));
    d.编辑框_单价->setText(QStringLiteral("6"));
    // The added line is 3 × 6, so its amount and discounted amount are both 18.00 and it is
    // numbered 2 after the stored line.
    d.按钮_添加->click();
    const QString path = target(QStringLiteral("lines.xls"));
    h.prompter.files = { path };
    d.按钮_导出->click();
    QString problem;
    const auto rows = readWorkbook(path, &problem);
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0],
        (QStringList { QStringLiteral("序号"), QStringLiteral("名称"), QStringLiteral("数量"),
            QStringLiteral("单价"), QStringLiteral("金额"), QStringLiteral("折后") }));
    EXPECT_EQ(rows[1][1], QStringLiteral("麦克风"));
    EXPECT_EQ(rows[2],
        (QStringList { QStringLiteral("2"), QStringLiteral("电源线"), QStringLiteral("3"),
            QStringLiteral("6.00"), QStringLiteral("18.00"), QStringLiteral("18.00") }));
}

namespace {

class Resetting : public Exporting {
protected:
    qint64 sales(Connection& db)
    {
        // Reads the count from the only row the query returns.
        return db.query(QStringLiteral("SELECT count(*) FROM 销售记录"))->front().integer(1);
    }
    DataReset reset()
    {
        // A fresh DataReset on each call; its restart hook only counts.
        return DataReset(services(), [this] { ++restarts; });
    }
    int restarts = 0;
};

} // namespace

TEST_F(Resetting, AnsweredNoOrCancelledChangesNothing)
{
    // Answering no ends at the question: one prompt, no dialog.
    h.prompter.answers = { false };
    reset().run(&window());
    EXPECT_EQ(h.prompter.calls.size(), 1u);
    EXPECT_EQ(h.prompter.calls[0].text, QStringLiteral("确定初始化吗,并备份数据吗 ？"));
    EXPECT_EQ(h.prompter.calls[0].title, QStringLiteral("提示"));
    // Enter at the question must not wipe the data.
    EXPECT_EQ(h.prompter.calls[0].defaultButton, Prompter::Default::No);

    h.prompter.clear();
    // Yes, then a cancelled dialog: question, dialog and failure, with no restart and both sales
    // still there.
    h.prompter.answers = { true };
    reset().run(&window());
    ASSERT_EQ(h.prompter.calls.size(), 3u);
    EXPECT_EQ(h.prompter.calls[1].dialog.proposedName, QStringLiteral("170607查询结果"));
    EXPECT_EQ(h.prompter.calls[1].dialog.defaultSuffix, QStringLiteral("mdb"));
    EXPECT_EQ(h.prompter.calls[2].text, QStringLiteral("保存失败！"));
    EXPECT_EQ(restarts, 0);
    // The program goes on with its database.
    EXPECT_EQ(sales(h.app->database()), 2);
}

TEST_F(Resetting, ACompletedResetKeepsABackupAndStartsAfresh)
{
    const QString backup = target(QStringLiteral("backup.mdb"));
    h.prompter.answers = { true };
    h.prompter.files = { backup };
    reset().run(&window());
    EXPECT_EQ(h.prompter.calls.back().text, QStringLiteral("初始化完成，并已备份！"));
    EXPECT_EQ(restarts, 1);

    // A new connection sees the template that replaced the data.
    Database fresh;
    h.dir.openSecondConnection(fresh);
    EXPECT_EQ(sales(fresh), 1) << "the template's sample sale only";
    fresh.close();

    // The backup, put back as HH.mdb, gives back every row.
    ASSERT_TRUE(QFile::remove(h.dir.databasePath()));
    // Copying the backup over the database file restores both sales, quotes included.
    ASSERT_TRUE(QFile::copy(backup, h.dir.databasePath()));
    Database restored;
    h.dir.openSecondConnection(restored);
    EXPECT_EQ(sales(restored), 2);
    EXPECT_EQ(
        restored.query(QStringLiteral("SELECT 收银员 FROM 销售记录 WHERE 销售票号='S1'"))->front().text(1),
        QStringLiteral("it's \"me\""));
}

TEST_F(Resetting, AnUnwritableBackupLeavesTheDatabaseAlone)
{
    h.prompter.answers = { true };
    h.prompter.files = { target(QStringLiteral("no/such/folder/backup.mdb")) };
    reset().run(&window());
    EXPECT_EQ(h.prompter.calls.back().text, QStringLiteral("初始化错误！"));
    // The restart hook still runs once, yet the sales stay and nothing was written to the folder.
    EXPECT_EQ(restarts, 1);
    Database db;
    h.dir.openSecondConnection(db);
    EXPECT_EQ(sales(db), 2);
    EXPECT_TRUE(QDir(out.path()).isEmpty());
}

TEST_F(Resetting, TheRecordsButtonRestartsTheProgram)
{
    h.prompter.answers = { true };
    h.prompter.files = { target(QStringLiteral("b.mdb")) };
    // Triggering the menu runs the records window modally and blocks, so the click is queued to
    // run once that window is active.
    QTimer::singleShot(0, [] {
        if (auto* records = qobject_cast<RecordsWindow*>(QApplication::activeModalWidget()))
            records->ui().按钮_管理数据->click();
    });
    ui().菜单_统计销售->trigger();
    // Clicking the manage-data button runs the reset, which ends the program and asks the shell to
    // restart it.
    EXPECT_TRUE(h.app->hasRestarted());
    EXPECT_TRUE(h.app->hasEnded());
    ASSERT_FALSE(h.shell.calls.empty());
    EXPECT_EQ(h.shell.calls.back().what, QStringLiteral("restart"));
    EXPECT_TRUE(QFile::exists(target(QStringLiteral("b.mdb"))));
}

// Names that all end at the database, its journal or its lock file.
class OntoTheDatabase : public Resetting {
protected:
    struct Target {
        const char* what;
        QString path;
    };
    // Each call creates link.mdb, hard.mdb and the sub folder, so a test may call it only once.
    std::vector<Target> targets()
    {
        const QString database = h.dir.databasePath();
        const QString link = target(QStringLiteral("link.mdb"));
        const QString hard = target(QStringLiteral("hard.mdb"));
        EXPECT_TRUE(QFile::link(database, link));
        // A hard link shares the database's inode, so comparing names alone would not catch it.
        EXPECT_EQ(::link(QFile::encodeName(database).constData(), QFile::encodeName(hard).constData()), 0);
        EXPECT_TRUE(QDir(out.path()).mkdir(QStringLiteral("sub")));
        return {
            { "the database", database },
            { "through ..", QDir(h.dir.path()).filePath(QStringLiteral("x/../HH.mdb")) },
            { "a symbolic link", link },
            { "a hard link", hard },
            { "its journal", database + QStringLiteral("-journal") },
            { "its write-ahead log", database + QStringLiteral("-wal") },
            { "the lock file", QDir(h.dir.path()).filePath(QStringLiteral(".tillora.lock")) },
        };
    }
};

TEST_F(OntoTheDatabase, AnExportIsRefused)
{
    RecordsWindow records(services(), &window());
    const QByteArray before = digest(h.dir.databasePath());
    // For each target the export must fail without changing the database's bytes, turning the
    // symbolic link into a plain file, or losing the live connection.
    for (const Target& t : targets()) {
        SCOPED_TRACE(t.what);
        h.prompter.clear();
        h.prompter.files = { t.path };
        records.ui().按钮_导出表->click();
        ASSERT_EQ(h.prompter.calls.size(), 2u);
        EXPECT_EQ(h.prompter.calls[1].text, QStringLiteral("保存失败！"));
        EXPECT_EQ(digest(h.dir.databasePath()), before);
        EXPECT_TRUE(QFileInfo(target(QStringLiteral("link.mdb"))).isSymLink());
        EXPECT_EQ(sales(h.app->database()), 2);
    }
}

TEST_F(OntoTheDatabase, ABackupIsRefusedAndTheProgramGoesOn)
{
    const QByteArray before = digest(h.dir.databasePath());
    // Each reset asks, shows the dialog and fails; a restart count of 0 shows nothing was closed.
    for (const Target& t : targets()) {
        SCOPED_TRACE(t.what);
        h.prompter.clear();
        h.prompter.answers = { true };
        h.prompter.files = { t.path };
        reset().run(&window());
        ASSERT_EQ(h.prompter.calls.size(), 3u);
        EXPECT_EQ(h.prompter.calls[2].text, QStringLiteral("初始化错误！"));
        EXPECT_EQ(restarts, 0) << "nothing was closed or changed";
        EXPECT_EQ(digest(h.dir.databasePath()), before);
        EXPECT_EQ(sales(h.app->database()), 2) << "the database is still open";
    }
}

namespace {

// A small tmpfs of its own, so that a write can run out of space even as root.
class SmallDisk {
public:
    explicit SmallDisk(const char* size)
    {
        // Without root the test is skipped with this reason rather than failed.
        if (::geteuid() != 0) {
            m_problem = "mounting a small filesystem needs root";
            return;
        }
        // Mounts a tmpfs of the given size over the temporary folder.
        if (QProcess::execute(QStringLiteral("mount"),
                { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                    QStringLiteral("size=") + QString::fromLatin1(size), QStringLiteral("tmpfs"),
                    m_dir.path() })
            != 0) {
            m_problem = "mount -t tmpfs failed here";
            return;
        }
        // Set only on success, so the destructor unmounts only what this object mounted; the body
        // runs before m_dir is removed.
        m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), { m_dir.path() });
    }
    const char* problem() const { return m_problem; }
    QString path() const { return m_dir.path(); }
    // Writes a file until the disk is full.
    bool fill() const
    {
        QFile filler(QDir(path()).filePath(QStringLiteral("filler")));
        // Unbuffered, so each write reaches the filesystem and the first short write ends the
        // loop.
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, '\0');
        while (filler.write(block) == block.size()) { }
        return true;
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    const char* m_problem = nullptr;
};

} // namespace

// The backup is good, but the template cannot be written: the data stay as they
// were and the cashier is told.
TEST_F(Resetting, AFullDiskWhileTheTemplateIsWrittenIsReported)
{
    // The database is copied onto the 2 MB disk and the reset is given a connection to that copy,
    // while the backup goes to the roomy out folder.
    const SmallDisk disk("2m");
    if (disk.problem())
        GTEST_SKIP() << disk.problem();
    const QString database = QDir(disk.path()).filePath(QStringLiteral("HH.mdb"));
    ASSERT_TRUE(QFile::copy(h.dir.databasePath(), database));
    {
        Database db;
        ASSERT_TRUE(db.open(database, QString::fromLatin1(kDatabasePassword)));
        ASSERT_EQ(sales(db), 2);
        // Filled only after the copy is open, so the backup can succeed while writing the template
        // cannot.
        ASSERT_TRUE(disk.fill());
        h.prompter.answers = { true };
        h.prompter.files = { target(QStringLiteral("backup.mdb")) };
        DataReset(Services { db, h.prompter, h.clock, h.shell, h.app->session() }, [this] {
            ++restarts;
        }).run(&window());
        EXPECT_EQ(h.prompter.calls.back().text, QStringLiteral("初始化错误！"));
        EXPECT_EQ(restarts, 1);
    }
    Database db;
    ASSERT_TRUE(db.open(database, QString::fromLatin1(kDatabasePassword)));
    EXPECT_EQ(sales(db), 2);
    // Hidden names are listed too, so a leftover dot-named temporary file would show here.
    QStringList left = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, (QStringList { QStringLiteral("HH.mdb"), QStringLiteral("filler") }))
        << "no half-written template left";
    EXPECT_TRUE(QFileInfo::exists(target(QStringLiteral("backup.mdb"))));
}

// Temporary files of a copy killed halfway go at the next export or data
// initialization, in the folder written to; files of a running copy and files
// named otherwise stay.
TEST_F(Resetting, LeftoversOfAKilledRunGoAtTheNextExportOrReset)
{
    // A pid whose process has ended marks files as left by a killed copy.
    const qint64 ended = endedProcess();
    ASSERT_GT(ended, 0);
    const QString stale = leftover(out.path(), QStringLiteral("day.xls"), ended);
    const QString staleJournal
        = leftover(out.path(), QStringLiteral("b.mdb"), ended) + QStringLiteral("-journal");
    ASSERT_TRUE(QFile::rename(staleJournal.chopped(8), staleJournal));
    // The same pattern with this process's pid stands for a copy still running, which must be
    // kept.
    const QString running
        = leftover(out.path(), QStringLiteral("day.xls"), QCoreApplication::applicationPid());
    // A name outside the pid pattern, copied from the running file, must also be kept.
    const QString own = target(QStringLiteral(".day.xls.tillora-notes.tmp"));
    ASSERT_TRUE(QFile::copy(running, own));

    RecordsWindow records(services(), &window());
    h.prompter.files = { target(QStringLiteral("day.xls")) };
    records.ui().按钮_导出表->click();
    EXPECT_EQ(h.prompter.calls.back().icon, Prompter::Icon::Information);
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_FALSE(QFileInfo::exists(staleJournal));
    EXPECT_TRUE(QFileInfo::exists(running));
    EXPECT_TRUE(QFileInfo::exists(own));
    // The export's own temporary file is gone after the rename.
    QStringList left = QDir(out.path()).entryList(QDir::Files | QDir::Hidden);
    // Only the kept files and the finished export remain: the stale files and the export's own
    // temporary file are gone.
    QStringList expected { QFileInfo(own).fileName(), QFileInfo(running).fileName(),
        QStringLiteral("day.xls") };
    left.sort();
    expected.sort();
    EXPECT_EQ(left, expected);

    // A new stale file for the backup's name, planted after the export, is removed by the reset.
    const QString staleBackup = leftover(out.path(), QStringLiteral("b.mdb"), ended);
    h.prompter.clear();
    h.prompter.answers = { true };
    h.prompter.files = { target(QStringLiteral("b.mdb")) };
    reset().run(&window());
    EXPECT_EQ(h.prompter.calls.back().text, QStringLiteral("初始化完成，并已备份！"));
    EXPECT_FALSE(QFileInfo::exists(staleBackup));
    EXPECT_TRUE(QFileInfo::exists(running));
    EXPECT_TRUE(QFileInfo::exists(own));
}

namespace {
class Starting : public ::testing::Test, protected OpenSales { };
} // namespace

TEST_F(Starting, LeftoversOfAKilledRunGoAtTheNextStart)
{
    const qint64 ended = endedProcess();
    ASSERT_GT(ended, 0);
    // Planted in the database folder before the program starts.
    const QString stale = leftover(h.dir.path(), QStringLiteral("HH.mdb"), ended);
    ASSERT_FALSE(stale.isEmpty());
    // A copy under a name outside the pattern survives the start.
    const QString other = QDir(h.dir.path()).filePath(QStringLiteral("HH.mdb.bak"));
    ASSERT_TRUE(QFile::copy(stale, other));
    open();
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(other));
}
