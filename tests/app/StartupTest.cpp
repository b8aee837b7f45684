/*
 * Starts the application through AppHarness against prepared data folders and checks the value
 * start() returns, the recorded prompts, restart requests and which window appears. Each case
 * spoils the folder, database, key file or settings first and then calls start(). After a failed
 * start the application is destroyed before the database file is compared with its earlier state,
 * so anything written while closing would show. In these tests -1 goes with a window left open, 0
 * with a restart request, 1 with a second copy, and 3 with a data folder that cannot be written;
 * other failures only need a value above 0.
 */
#include "app/LoginWindow.h"
#include "app/SalesWindow.h"
#include "platform/InstanceLock.h"
#include "store/KeyChange.h"
#include "store/ShopKey.h"
#include "store/TemplateDatabase.h"
#include "support/AppHarness.h"
#include "support/Mounts.h"
#include "ui_LoginWindow.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSysInfo>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace tillora;
using namespace tillora::test;

namespace {

using Kind = RecordingPrompter::Kind;
// This question is asked when no database file is found: Yes writes the template, No restarts the
// program.
const QString kMissing = QStringLiteral("连接数据库失败！是否置入新的数据库");

// A file's bytes and modification time, to show that it was left alone.
struct FileState {
    QByteArray bytes;
    QDateTime modified;
    // The defaulted equality compares both bytes and time. A file that cannot be opened gives the
    // empty state, so two missing files compare equal.
    bool operator==(const FileState&) const = default;
};

FileState fileState(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return { file.readAll(), QFileInfo(path).lastModified() };
}

// A text without its keyboard mnemonic: "是(&Y)" reads 是, "文件名称(&N)：" 文件名称：.
QString withoutMnemonic(QString text)
{
    // The bracketed form is tried first, so 是(&Y) loses the whole (&Y); a bare & elsewhere is
    // simply dropped.
    static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)|&"));
    return text.remove(mnemonic);
}

// gtest finds this printer by argument-dependent lookup and uses it to show FileState values in
// failure messages.
void PrintTo(const FileState& state, std::ostream* os)
{
    *os << state.bytes.size() << " bytes, modified "
        << state.modified.toString(Qt::ISODateWithMs).toStdString();
}

} // namespace

TEST(Startup, MissingDatabaseAnsweredYesWritesTheTemplateAndShowsLogin)
{
    AppHarness h(DataDir::Content::Empty);
    // Answers are used in order by the questions asked; here the only question gets Yes.
    h.prompter.answers = { true };
    EXPECT_EQ(h.start(), -1);
    ASSERT_EQ(h.prompter.calls.size(), 2u);
    EXPECT_EQ(h.prompter.calls[0].kind, Kind::Question);
    EXPECT_EQ(h.prompter.calls[0].text, kMissing);
    EXPECT_EQ(h.prompter.calls[0].icon, Prompter::Icon::None);
    EXPECT_EQ(h.prompter.calls[1].text, QStringLiteral("初始化成功！"));
    EXPECT_TRUE(QFile::exists(h.dir.databasePath()));
    ASSERT_NE(h.app->loginWindow(), nullptr);
    EXPECT_TRUE(h.app->loginWindow()->isVisible());
    EXPECT_EQ(h.app->loginWindow()->ui().组合框_用户名->currentText(), QStringLiteral("admin"));
    // No restart or program launch was requested.
    EXPECT_TRUE(h.shell.calls.empty());
}

TEST(Startup, MissingDatabaseAnsweredNoRestartsTheProgram)
{
    AppHarness h(DataDir::Content::Empty);
    h.prompter.answers = { false };
    EXPECT_EQ(h.start(), 0);
    EXPECT_EQ(h.prompter.texts(), std::vector<QString> { kMissing });
    ASSERT_EQ(h.shell.calls.size(), 1u);
    EXPECT_EQ(h.shell.calls[0].what, QStringLiteral("restart"));
    // The restart passes the same data folder on, so the new copy works on this folder.
    EXPECT_EQ(h.shell.calls[0].arguments, (QStringList { QStringLiteral("--data-dir"), h.dir.path() }));
    EXPECT_FALSE(QFile::exists(h.dir.databasePath()));
    EXPECT_EQ(h.app->loginWindow(), nullptr);
    // The restarted copy must find the lock free at once.
    InstanceLock next(h.dir.path());
    // tryLock(0) gives up at once, so it succeeds only if the lock was already released.
    EXPECT_TRUE(next.tryLock(0));
}

TEST(Startup, SecondCopyIsRefusedBeforeTouchingTheDatabase)
{
    AppHarness h(DataDir::Content::Empty);
    InstanceLock first(h.dir.path());
    // Holding the lock first makes this harness the second copy; start() returns 1 without
    // creating any database file.
    ASSERT_TRUE(first.tryLock(0));
    EXPECT_EQ(h.start(), 1);
    EXPECT_EQ(h.prompter.texts(), std::vector<QString> { QStringLiteral("程序已经运行!") });
    EXPECT_EQ(h.prompter.calls[0].icon, Prompter::Icon::None);
    EXPECT_FALSE(QFile::exists(h.dir.databasePath()));
}

TEST(Startup, MissingDataFolderIsCreated)
{
    AppHarness h(DataDir::Content::Empty);
    // The folder lies two levels down and does not exist yet; start() creates the path before
    // writing the template.
    h.dataDir = h.dir.path() + QStringLiteral("/shop/data");
    h.prompter.answers = { true };
    EXPECT_EQ(h.start(), -1);
    EXPECT_EQ(h.prompter.texts(), (std::vector<QString> { kMissing, QStringLiteral("初始化成功！") }));
    EXPECT_TRUE(QFile::exists(h.dataDir + QStringLiteral("/HH.mdb")));
    ASSERT_NE(h.app->loginWindow(), nullptr);
    EXPECT_TRUE(h.app->loginWindow()->isVisible());
}

// Folders that cannot take the lock file: each is named, none is taken for a
// running copy. A chmod'ed folder does not stop root, so the faults are real
// mounts: a read-only and a full tmpfs.
TEST(Startup, DataFolderThatCannotBeWrittenIsNamed)
{
    struct Case {
        const char* what;
        std::function<bool(SmallFilesystem&)> spoil; // false: the fault could not be made
        QString folder; // under the mount; empty: the mount itself
        const char* message;
    };
    const std::vector<Case> cases = {
        { "read-only mount", [](SmallFilesystem& fs) { return fs.remountReadOnly(); }, {},
            "数据文件夹不能写入！" },
        { "missing folder on a read-only mount", [](SmallFilesystem& fs) { return fs.remountReadOnly(); },
            QStringLiteral("data"), "无法创建数据文件夹！" },
        { "full disk", [](SmallFilesystem& fs) { return fs.fill(); }, {},
            "数据文件夹写入失败，请检查磁盘空间！" },
        { "stale lock left in a folder made read-only",
            [](SmallFilesystem& fs) {
                // What a copy that lost its power leaves behind: a lock file of a
                // process that is gone.
                QFile stale(fs.filePath(QStringLiteral(".tillora.lock")));
                const QByteArray info = "2147483646\ntillora\n" + QSysInfo::machineHostName().toUtf8() + '\n';
                // A short write counts as a failure to build the case, and the assertion on spoil
                // then stops it.
                if (!stale.open(QIODevice::WriteOnly) || stale.write(info) != info.size())
                    return false;
                stale.close();
                // Remounting after the write leaves the stale lock on a read-only folder; it must
                // be reported as unwritable, not taken for a running copy.
                return fs.remountReadOnly();
            },
            {}, "数据文件夹不能写入！" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmallFilesystem fs;
        // Where nothing can be mounted, the whole test is skipped rather than failed.
        if (!fs.isMounted())
            GTEST_SKIP() << fs.unavailableReason().toStdString();
        ASSERT_TRUE(c.spoil(fs));
        AppHarness h(DataDir::Content::Empty);
        // The folder is either the mount root or a folder under it that does not exist yet.
        h.dataDir = c.folder.isEmpty() ? fs.path() : fs.filePath(c.folder);
        EXPECT_EQ(h.start(), 3);
        ASSERT_EQ(h.prompter.calls.size(), 1u);
        // The message goes on after a CR LF with the folder, so the user sees which folder failed.
        EXPECT_EQ(h.prompter.calls[0].text,
            QString::fromUtf8(c.message) + QStringLiteral("\r\n文件夹：") + h.dataDir);
        EXPECT_EQ(h.prompter.calls[0].icon, Prompter::Icon::Error);
        EXPECT_EQ(h.app->loginWindow(), nullptr);
    }
}

TEST(Startup, UnopenableDatabaseEndsWithAnError)
{
    struct Case {
        const char* what;
        std::function<void(const QString&)> spoil;
    };
    const std::vector<Case> cases = {
        // An empty file would open as an empty database without a single table.
        { "empty file",
            [](const QString& path) {
                QFile file(path);
                file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            } },
        { "keyed right but without the tables",
            [](const QString& path) {
                QFile::remove(path);
                Database other;
                other.open(path, QString::fromLatin1(kDatabasePassword), Database::OpenMode::CreateIfMissing);
                other.execScript(QStringLiteral("CREATE TABLE t (x)"));
            } },
        { "damaged",
            [](const QString& path) {
                QFile file(path);
                file.open(QIODevice::ReadWrite);
                file.seek(0);
                // The first 4096 bytes of the file are overwritten with one repeated byte.
                file.write(QByteArray(4096, '\x5a'));
            } },
        { "keyed with another password",
            [](const QString& path) {
                QFile::remove(path);
                Database other;
                other.open(path, QStringLiteral("secret"), Database::OpenMode::CreateIfMissing);
                other.execScript(QStringLiteral("CREATE TABLE t (x)"));
            } },
        { "not a database",
            [](const QString& path) {
                QFile::remove(path);
                QFile file(path);
                file.open(QIODevice::WriteOnly);
                file.write("plain text");
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppHarness h;
        c.spoil(h.dir.databasePath());
        // The state is taken after spoiling and before start, so the comparison shows whether
        // start touched the spoiled file.
        const FileState before = fileState(h.dir.databasePath());
        EXPECT_GT(h.start(), 0);
        ASSERT_EQ(h.prompter.calls.size(), 1u);
        EXPECT_EQ(h.prompter.calls[0].text, QStringLiteral("连接数据库失败！！"));
        EXPECT_EQ(h.prompter.calls[0].icon, Prompter::Icon::Error);
        EXPECT_EQ(h.app->loginWindow(), nullptr);
        // Destroying the application first brings anything it writes on closing into the
        // comparison.
        h.app.reset();
        EXPECT_EQ(fileState(h.dir.databasePath()), before) << "the file is left as it was";
    }
}

// A file under the shop's own key opens through this user's key file; without
// that file the administrator is told how to bring the key back, while a file
// that was never keyed so stays "damaged" as before.
TEST(Startup, AKeyedFileOpensThroughTheKeyFile)
{
    enum class KeyFile { Kept, Removed, Another };
    struct Case {
        const char* what;
        KeyFile keyFile;
        bool marked;
        QString said; // empty: the login window opens
    };
    const QString missing = QStringLiteral("找不到店铺密钥文件，数据库打不开！");
    const std::vector<Case> cases = {
        { "key file kept", KeyFile::Kept, true, QString() },
        { "key file removed", KeyFile::Removed, true, missing },
        { "another shop's key file", KeyFile::Another, true, QStringLiteral("连接数据库失败！！") },
        { "removed, no mark in tillora.conf", KeyFile::Removed, false, QStringLiteral("连接数据库失败！！") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A default ShopKey is this user's key file; removing it first leaves no key behind from
        // an earlier run.
        const ShopKey keyFile;
        ASSERT_TRUE(keyFile.remove());
        AppHarness h;
        const QString settings = QDir(h.dir.path()).filePath(QStringLiteral("tillora.conf"));
        {
            Database db;
            ASSERT_TRUE(db.open(h.dir.databasePath(), QString::fromLatin1(kDatabasePassword)));
            // The database is rekeyed under a newly generated key, which is stored in the key
            // file, and the change is marked in tillora.conf. The block closes the connection
            // before start().
            ASSERT_TRUE(changeShopKey(db, ShopKey::generate(), keyFile, settings).changed);
        }
        if (c.keyFile == KeyFile::Removed) {
            ASSERT_TRUE(keyFile.remove());
        }
        if (c.keyFile == KeyFile::Another) {
            // A key file holding a different generated key opens nothing, and the user gets the
            // plain connection failure.
            ASSERT_TRUE(keyFile.write({ ShopKey::generate(), QString() }));
        }
        if (!c.marked) {
            // Without the mark, a missing key file is not reported as such, and the file is
            // treated like any other unopenable one.
            ASSERT_TRUE(QFile::remove(settings));
        }
        const FileState before = fileState(h.dir.databasePath());
        const int started = h.start();
        if (c.said.isEmpty()) {
            EXPECT_EQ(started, -1);
            EXPECT_TRUE(h.prompter.calls.empty());
            EXPECT_NE(h.app->loginWindow(), nullptr);
            continue;
        }
        EXPECT_GT(started, 0);
        ASSERT_EQ(h.prompter.calls.size(), 1u);
        // startsWith is used because the missing-key message goes on past its first sentence.
        EXPECT_TRUE(h.prompter.calls[0].text.startsWith(c.said)) << h.prompter.calls[0].text.toStdString();
        h.app.reset();
        EXPECT_EQ(fileState(h.dir.databasePath()), before);
    }
    // No key file is left behind for later tests that read this user's key.
    ASSERT_TRUE(ShopKey().remove());
}

// A till whose user already holds the shop's key (imported before the first
// start) makes its new file under that key.
TEST(Startup, ANewFileTakesTheShopsKey)
{
    const QString key = ShopKey::generate();
    // With the key stored before the first start, the new template file takes that key, and
    // afterwards only that key opens it.
    ASSERT_TRUE(ShopKey().write({ key, QString() }));
    AppHarness h(DataDir::Content::Empty);
    h.prompter.answers = { true };
    EXPECT_EQ(h.start(), -1);
    h.app.reset();
    Database db;
    EXPECT_FALSE(db.open(h.dir.databasePath(), QString::fromLatin1(kDatabasePassword)));
    EXPECT_TRUE(db.open(h.dir.databasePath(), key));
    ASSERT_TRUE(ShopKey().remove());
}

// A database that opens only for reading would take no sale: it is reported at
// the start, by name, before any login. Root writes through a file's mode, so as
// root the file is made read-only by a read-only bind mount.
TEST(Startup, ReadOnlyDatabaseIsNamedBeforeTheLogin)
{
    AppHarness h;
    const QString path = h.dir.databasePath();
    std::unique_ptr<ReadOnlyBind> bind;
    // root writes regardless of a file's mode bits, so as root a read-only bind mount is used
    // instead.
    if (geteuid() == 0) {
        bind = std::make_unique<ReadOnlyBind>(path);
        if (!bind->isReadOnly())
            GTEST_SKIP() << bind->unavailableReason().toStdString();
    } else {
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    const FileState before = fileState(path);

    EXPECT_GT(h.start(), 0);
    ASSERT_EQ(h.prompter.calls.size(), 1u);
    // The message names the file after a CR LF.
    EXPECT_EQ(h.prompter.calls[0].text, QStringLiteral("数据库文件不能写入！\r\n文件：") + path);
    EXPECT_EQ(h.prompter.calls[0].icon, Prompter::Icon::Error);
    EXPECT_EQ(h.app->loginWindow(), nullptr);
    EXPECT_EQ(h.app->salesWindow(), nullptr);
    h.app.reset();
    EXPECT_EQ(fileState(path), before);
}

TEST(Startup, UpdateNoticeOnlyWhenAServerAnswersWithAnotherVersion)
{
    using Answer = UpdateCheck::Answer;
    // Answers come from h.page rather than the network, and h.fetched records each request.
    const QUrl url(QStringLiteral("http://127.0.0.1:9/version"));
    struct Case {
        const char* what;
        Answer answer;
        bool notice;
    };
    const std::vector<Case> cases = {
        { "this version", Answer::withPage("<p>xp=3.2=dy</p>"), false },
        { "this version, other case", Answer::withPage("XP=3.2=DY"), false },
        { "another version", Answer::withPage("xp=3.3=dy"), true },
        { "a page without markers", Answer::withPage("no markers"), true },
        { "an answer that cannot be read", Answer::unreadable(), true },
        // An offline till starts without a word.
        { "no connection", Answer::noConnection(), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppHarness h;
        h.page = c.answer;
        EXPECT_EQ(h.start(url), -1);
        ASSERT_EQ(h.fetched.size(), 1u);
        // A notice appears when the page is unreadable or lacks this version between its markers;
        // case does not matter, and without a connection nothing is said.
        if (c.notice)
            EXPECT_EQ(
                h.prompter.texts(), std::vector<QString> { QStringLiteral("当前版本已过旧，,请及时更新!") });
        else
            EXPECT_TRUE(h.prompter.calls.empty());
        EXPECT_NE(h.app->loginWindow(), nullptr);
    }
    // Started without an address, the harness fetches nothing and raises no prompt.
    AppHarness withoutAddress;
    EXPECT_EQ(withoutAddress.start(), -1);
    EXPECT_TRUE(withoutAddress.fetched.empty());
    EXPECT_TRUE(withoutAddress.prompter.calls.empty());
}

TEST(Startup, AutomaticLoginOpensTheSalesWindowWithoutAPassword)
{
    struct Case {
        QString direct;
        QString user;
        bool automatic;
    };
    // In these cases the login is automatic only when 直接登录 is not exactly 0 and 用户登录 is not empty.
    const std::vector<Case> cases = {
        { QStringLiteral("1"), QStringLiteral("admin"), true },
        // Anything but exactly "0" counts as on.
        { QString(), QStringLiteral("admin"), true },
        { QStringLiteral("0"), QStringLiteral("admin"), false },
        { QStringLiteral("1"), QString(), false },
    };
    for (const Case& c : cases) {
        AppHarness h;
        // Both settings are written before start(), because the outcome is already fixed when
        // start() returns.
        h.configure(QStringLiteral("直接登录"), c.direct);
        h.configure(QStringLiteral("用户登录"), c.user);
        EXPECT_EQ(h.start(), -1);
        EXPECT_TRUE(h.prompter.calls.empty());
        LoginWindow* login = h.app->loginWindow();
        // The login form is only made when it is shown.
        EXPECT_EQ(login != nullptr && login->isVisible(), !c.automatic)
            << c.direct.toStdString() << "/" << c.user.toStdString();
        EXPECT_EQ(h.app->salesWindow() != nullptr, c.automatic);
        if (c.automatic) {
            EXPECT_EQ(h.app->salesWindow()->windowTitle(),
                QStringLiteral("Tillorav3.2          收银员：admin(管理员)"));
        } else {
            ASSERT_NE(login, nullptr);
            // The remembered name, or admin when there is none.
            EXPECT_EQ(login->ui().组合框_用户名->currentText(), QStringLiteral("admin"));
            // The name can only be chosen from the list, never typed.
            EXPECT_FALSE(login->ui().组合框_用户名->isEditable());
        }
    }
}

// After the program's toolkit set-up, Qt's own buttons and dialogs speak Chinese.
TEST(Startup, StandardButtonsAndDialogsSpeakChinese)
{
    Application::prepareToolkit();
    // A missing button shows as (no button), so the comparison fails with a readable value instead
    // of dereferencing null.
    const auto shown = [](const QAbstractButton* button) {
        return button ? withoutMnemonic(button->text()) : QStringLiteral("(no button)");
    };
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("信息："), QStringLiteral("?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(shown(box.button(QMessageBox::Yes)), QStringLiteral("是"));
    EXPECT_EQ(shown(box.button(QMessageBox::No)), QStringLiteral("否"));
    EXPECT_EQ(shown(box.button(QMessageBox::Ok)), QStringLiteral("确定"));
    EXPECT_EQ(shown(box.button(QMessageBox::Cancel)), QStringLiteral("取消"));

    // The program's own dialogs are Qt's widgets, not the desktop's.
    QFileDialog dialog;
    // Only Qt's own widget dialog has child labels with these object names to find.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("另存为"));
    const std::pair<const char*, const char*> labels[] = {
        { "lookInLabel", "查找范围：" },
        { "fileNameLabel", "文件名称：" },
        { "fileTypeLabel", "文件类型：" },
    };
    for (const auto& [name, text] : labels) {
        const auto* label = dialog.findChild<QLabel*>(QString::fromUtf8(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(withoutMnemonic(label->text()), QString::fromUtf8(text));
    }
    // The Save and Cancel buttons sit in the dialog's button box, found by type.
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(shown(buttons->button(QDialogButtonBox::Save)), QStringLiteral("保存"));
    EXPECT_EQ(shown(buttons->button(QDialogButtonBox::Cancel)), QStringLiteral("取消"));
}
