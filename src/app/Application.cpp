#include "app/Application.h"

#include "app/LoginWindow.h"
#include "app/SalesWindow.h"
#include "app/TillSetup.h"
#include "platform/Clock.h"
#include "platform/InstanceLock.h"
#include "platform/Prompter.h"
#include "platform/Shell.h"
#include "store/AutoBackup.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QProgressDialog>
#include <QThread>
#include <QTranslator>
#include <sqlite3.h>

namespace tillora {

Application::Application(Prompter& prompter, const Clock& clock, Shell& shell, Printers& printers,
    StartOptions options, PageFetcher fetch)
    : m_prompter(prompter)
    , m_clock(clock)
    , m_shell(shell)
    , m_printers(printers)
    , m_options(std::move(options))
    , m_fetch(std::move(fetch))
    , m_lock(std::make_unique<InstanceLock>(m_options.dataDir))
{
}

void Application::prepareToolkit()
{
    QApplication::setApplicationName(QStringLiteral("Tillora"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    // The forms ask for the Windows families 宋体 and 新宋体; naming the CJK font
    // that stands in for them spares a fallback search for each.
    for (const QString& family : { QStringLiteral("宋体"), QStringLiteral("新宋体") })
        QFont::insertSubstitution(family, QStringLiteral("WenQuanYi Zen Hei"));
    // Message boxes and file dialogs take their button and label texts from Qt:
    // in Chinese, like the rest of the program (是/否/确定, 另存为…). Without the
    // translation files they stay in English, which still works.
    auto* translator = new QTranslator(qApp);
    if (translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

Application::~Application()
{
    // The windows and the backup go before the connection they use.
    m_sales.reset();
    m_login.reset();
    m_backup.reset();
    if (m_serverBackup)
        m_serverBackup->wait();
    m_serverBackup.reset();
    m_db->close();
}

int Application::start()
{
    Startup startup(m_file, m_server, m_prompter, m_shell, m_session, *m_lock, m_options, m_fetch);
    const Startup::Outcome outcome = startup.run();
    m_db = &startup.connection();
    if (outcome == Startup::Outcome::Exit)
        return startup.exitCode();
    backUpIfFirstStartOfDay();
    // The login form is made only when it is shown: an automatic login goes
    // straight to the sales window.
    if (outcome == Startup::Outcome::AutoLogin) {
        openSalesWindow();
        return -1;
    }
    m_login = std::make_unique<LoginWindow>(Services { *m_db, m_prompter, m_clock, m_shell, m_session });
    m_login->setOnLoggedIn([this] { openSalesWindow(); });
    m_login->setOnQuit([this] { end(); });
    m_login->showForLogin();
    return -1;
}

void Application::openSalesWindow()
{
    m_sales = std::make_unique<SalesWindow>(
        Services { *m_db, m_prompter, m_clock, m_shell, m_session }, m_printers);
    m_sales->setOnClosing([this] { backUpAtClose(); });
    m_sales->setOnClosed([this] { end(); });
    m_sales->setOnRestart([this] { restart(); });
    if (m_login)
        m_login->hide();
    m_sales->show();
}

// The new copy waits for this copy's lock: it is let go first.
void Application::restart()
{
    m_restarted = true;
    m_lock->unlock();
    m_shell.restartSelf(m_options.restartArguments);
    end();
}

void Application::backUpIfFirstStartOfDay()
{
    if (m_db == &m_server) {
        backUpServerInBackground();
        return;
    }
    if (!m_file.isOpen())
        return;
    const BackupSettings settings = BackupSettings::read(BackupSettings::settingsFile(m_file));
    const QDateTime now = m_clock.now();
    if (Backups::takenOn(settings.folder, now.date()))
        return;
    m_backup = std::make_unique<AutoBackup>(m_file, settings);
    const qint64 changes = sqlite3_total_changes(m_file.handle());
    QObject::connect(m_backup.get(), &AutoBackup::finished, m_backup.get(), [this, changes](bool ok) {
        if (ok)
            m_changesAtBackup = changes;
        // A copy cut short by a restart or a data reset is taken again at the next start.
        else if (m_file.isOpen())
            m_prompter.message(m_backup->error(), Prompter::defaultTitle(), Prompter::Icon::Warning, nullptr);
    });
    if (!m_backup->start(now))
        m_prompter.message(m_backup->error(), Prompter::defaultTitle(), Prompter::Icon::Warning, nullptr);
}

// Runs before the sales window closes the database. A backup still under way
// is finished; otherwise a new one is taken, unless nothing has changed since
// the one this run took.
void Application::backUpAtClose()
{
    if (m_db == &m_server) {
        backUpServerAtClose();
        return;
    }
    if (!m_file.isOpen())
        return;
    // A large file takes some seconds: a short progress shows why the window
    // has not gone yet.
    QProgressDialog progress(QStringLiteral("正在备份数据……"), QString(), 0, 100, m_sales.get());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setCancelButton(nullptr);
    const auto showProgress = [&progress](int percent) { progress.setValue(percent); };
    if (m_backup && m_backup->isRunning()) {
        m_backup->setProgress(showProgress);
        m_backup->runToEnd(m_clock.now());
        m_backup->setProgress({});
        return;
    }
    const qint64 changes = sqlite3_total_changes(m_file.handle());
    if (changes == m_changesAtBackup)
        return;
    m_backup
        = std::make_unique<AutoBackup>(m_file, BackupSettings::read(BackupSettings::settingsFile(m_file)));
    m_backup->setProgress(showProgress);
    const bool taken = m_backup->runToEnd(m_clock.now());
    m_backup->setProgress({});
    progress.reset();
    if (taken)
        m_changesAtBackup = changes;
    else
        m_prompter.message(m_backup->error(), Prompter::defaultTitle(), Prompter::Icon::Warning, nullptr);
}

// The server's data is read through a connection of the backup's own, on
// another thread: the till sells on meanwhile.
void Application::backUpServerInBackground()
{
    const BackupSettings settings = BackupSettings::read(BackupSettings::settingsFile(m_server));
    const QDateTime now = m_clock.now();
    if (Backups::takenOn(settings.folder, now.date()))
        return;
    const QString conninfo = TillSetup::read(m_options.dataDir, m_options.server).server;
    m_serverBackup.reset(QThread::create(
        [this, conninfo, settings, now] { m_serverBackupOutcome = backUpServer(conninfo, settings, now); }));
    QObject::connect(m_serverBackup.get(), &QThread::finished, m_serverBackup.get(), [this] {
        if (!m_serverBackupOutcome.ok && !m_ended)
            m_prompter.message(
                m_serverBackupOutcome.error, Prompter::defaultTitle(), Prompter::Icon::Warning, nullptr);
    });
    m_serverBackup->start();
}

// At the close the backup is taken whole before the program ends; one still
// running from the start is waited for instead.
void Application::backUpServerAtClose()
{
    if (m_serverBackup && m_serverBackup->isRunning()) {
        m_serverBackup->wait();
        return;
    }
    const BackupSettings settings = BackupSettings::read(BackupSettings::settingsFile(m_server));
    m_serverBackupOutcome
        = backUpServer(TillSetup::read(m_options.dataDir, m_options.server).server, settings, m_clock.now());
    if (!m_serverBackupOutcome.ok)
        m_prompter.message(
            m_serverBackupOutcome.error, Prompter::defaultTitle(), Prompter::Icon::Warning, nullptr);
}

bool Application::isBackingUp() const
{
    return (m_backup && m_backup->isRunning()) || (m_serverBackup && m_serverBackup->isRunning());
}

void Application::end()
{
    m_ended = true;
    m_db->close();
    QCoreApplication::exit(0);
}

} // namespace tillora
