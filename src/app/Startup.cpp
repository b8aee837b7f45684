#include "app/Startup.h"

#include "app/TillSetup.h"
#include "platform/InstanceLock.h"
#include "platform/Prompter.h"
#include "platform/Shell.h"
#include "platform/UpdateCheck.h"
#include "store/Config.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/ServerConnection.h"
#include "store/Session.h"
#include "store/ShopKey.h"
#include "store/TemplateDatabase.h"
#include "store/TemporaryFiles.h"

#include <QDir>
#include <QFileInfo>

namespace tillora {

Startup::Startup(Database& file, ServerConnection& server, Prompter& prompter, Shell& shell, Session& session,
    InstanceLock& lock, StartOptions options, PageFetcher fetch)
    : m_file(file)
    , m_server(server)
    , m_db(&file)
    , m_prompter(prompter)
    , m_shell(shell)
    , m_session(session)
    , m_lock(lock)
    , m_options(std::move(options))
    , m_fetch(std::move(fetch))
{
}

QString Startup::ownVersion()
{
    return QStringLiteral(TILLORA_VERSION);
}

QString Startup::databasePath(const QString& dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("HH.mdb"));
}

Startup::Outcome Startup::exitWith(int code)
{
    m_exitCode = code;
    return Outcome::Exit;
}

Startup::Outcome Startup::run()
{
    showUpdateNotice();
    if (!takeDataFolder())
        return exitWith(m_exitCode);
    // Temporary files that a killed copy left in the data folder; with the lock
    // held, no other copy is writing there.
    TemporaryFiles::removeLeftovers(m_options.dataDir);
    const TillSetup till = TillSetup::read(m_options.dataDir, m_options.server);
    m_session.tillName = till.till;
    if (!till.server.isEmpty())
        return openServer(till.server, till.settingsFile) ? chooseLogin() : exitWith(2);
    const QString path = databasePath(m_options.dataDir);
    if (!provideDatabaseFile(path))
        return exitWith(0);
    if (!openDatabase(path))
        return exitWith(2);
    Schema::upgrade(m_file);
    return chooseLogin();
}

void Startup::showError(const QString& text)
{
    m_prompter.message(text, Prompter::defaultTitle(), Prompter::Icon::Error, nullptr);
}

// Makes a missing data folder and takes its lock. Only a lock that a running copy
// holds means another copy; a folder that cannot be written is named to the user.
bool Startup::takeDataFolder()
{
    const QString folder = QDir::toNativeSeparators(QDir(m_options.dataDir).absolutePath());
    if (!QDir().mkpath(m_options.dataDir)) {
        showError(QStringLiteral("无法创建数据文件夹！\r\n文件夹：") + folder);
        m_exitCode = 3;
        return false;
    }
    if (m_lock.tryLock(m_options.lockWaitMs))
        return true;
    switch (m_lock.failure()) {
    case InstanceLock::Failure::HeldByAnotherCopy:
        m_prompter.info(QStringLiteral("程序已经运行!"));
        m_exitCode = 1;
        return false;
    case InstanceLock::Failure::FolderNotWritable:
        showError(QStringLiteral("数据文件夹不能写入！\r\n文件夹：") + folder);
        break;
    case InstanceLock::Failure::None:
    case InstanceLock::Failure::WriteFailed:
        showError(QStringLiteral("数据文件夹写入失败，请检查磁盘空间！\r\n文件夹：") + folder);
        break;
    }
    m_exitCode = 3;
    return false;
}

// Opens MainDb and makes sure it is this program's database and can take sales.
// Nothing is written to the file before both are known.
bool Startup::openDatabase(const QString& path)
{
    // A file without the program's tables (an empty file opens as an empty
    // database) is as damaged as one that does not open.
    const ShopKey keyFile;
    if (!keyFile.open(m_file, path) || !Schema::isPresent(m_file)) {
        m_file.close();
        // A file keyed with the shop's key whose key file is gone is not
        // damaged: the administrator is told how to bring the key back.
        const bool keyMissing = !keyFile.exists()
            && ShopKey::isMarked(QFileInfo(path).absoluteDir().filePath(QStringLiteral("tillora.conf")));
        showError(keyMissing ? keyFile.missingMessage() : QStringLiteral("连接数据库失败！！"));
        return false;
    }
    // A file that opens only for reading would refuse every sale later on.
    if (m_file.isReadOnly()) {
        m_file.close();
        showError(QStringLiteral("数据库文件不能写入！\r\n文件：")
            + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
        return false;
    }
    return true;
}

// Connects to the shop's server and makes an empty database ready for the
// tills. A server that cannot be reached, refuses the login, does not answer,
// or holds some other program's tables is as unusable as a damaged file.
bool Startup::openServer(const QString& conninfo, const QString& settingsFile)
{
    if (!m_server.open(conninfo) || Schema::prepareServer(m_server) != Schema::ServerState::Ready) {
        m_server.close();
        showError(QStringLiteral("连接数据库失败！！"));
        return false;
    }
    m_server.setTillSettingsFile(settingsFile);
    m_db = &m_server;
    return true;
}

void Startup::showUpdateNotice()
{
    // Without an address there is nothing to ask, and no notice.
    if (m_options.updateUrl.isEmpty() || !m_fetch)
        return;
    if (UpdateCheck::noticeDue(m_fetch(m_options.updateUrl), ownVersion()))
        m_prompter.info(QStringLiteral("当前版本已过旧，,请及时更新!"));
}

// False when the program is to restart instead of going on.
bool Startup::provideDatabaseFile(const QString& path)
{
    if (QFileInfo::exists(path))
        return true;
    if (!m_prompter.askYesNo(QStringLiteral("连接数据库失败！是否置入新的数据库"), Prompter::defaultTitle(),
            Prompter::Icon::None, nullptr)) {
        // The restarted copy waits for this copy's lock, which goes with the exit.
        m_lock.unlock();
        m_shell.restartSelf(m_options.restartArguments);
        return false;
    }
    m_prompter.info(writeTemplateDatabase(path, ShopKey().currentKey()) ? QStringLiteral("初始化成功！")
                                                                        : QStringLiteral("初始化失败！"));
    return true;
}

Startup::Outcome Startup::chooseLogin()
{
    Config config(*m_db, m_prompter);
    if (config.readText(QStringLiteral("直接登录")) == QLatin1String("0"))
        return Outcome::ShowLogin;
    m_session.currentUser = config.readText(QStringLiteral("用户登录"));
    return m_session.currentUser.isEmpty() ? Outcome::ShowLogin : Outcome::AutoLogin;
}

} // namespace tillora
