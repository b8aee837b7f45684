#pragma once

#include "app/Startup.h"
#include "store/Database.h"
#include "store/ServerBackup.h"
#include "store/ServerConnection.h"
#include "store/Session.h"

#include <QThread>
#include <memory>

namespace tillora {

class AutoBackup;
class Clock;
class InstanceLock;
class LoginWindow;
class Printers;
class Prompter;
class SalesWindow;
class Shell;

// Owns the database connection, the session and the two start windows, and
// runs the program from its start to the end of the sales window.
class Application {
public:
    Application(Prompter& prompter, const Clock& clock, Shell& shell, Printers& printers,
        StartOptions options, PageFetcher fetch);
    ~Application();

    // What the program sets on the toolkit before any window: its name, look and
    // fonts, and Qt's own Chinese texts for the standard buttons and dialogs.
    static void prepareToolkit();

    // Runs the start sequence. Returns the exit status when the program ends
    // here, or -1 when the windows are up and the event loop is to run.
    int start();

    // The connection the windows work on: the file's, or the server's.
    Connection& database() { return *m_db; }
    Session& session() { return m_session; }
    LoginWindow* loginWindow() { return m_login.get(); }
    SalesWindow* salesWindow() { return m_sales.get(); }
    // True once the program has asked to end (the sales window closed, or 退出).
    bool hasEnded() const { return m_ended; }
    // True once the program has asked to be started anew (after a data reset).
    bool hasRestarted() const { return m_restarted; }

    // The automatic backup under way or last taken in this run; null before.
    AutoBackup* backup() { return m_backup.get(); }
    // True while the day's backup (of the file or of the server) is under way.
    bool isBackingUp() const;

private:
    void openSalesWindow();
    // The daily backup: taken in steps at the first start of a day, and
    // whole when the sales window closes.
    void backUpIfFirstStartOfDay();
    void backUpAtClose();
    void backUpServerInBackground();
    void backUpServerAtClose();
    void end();
    void restart();

    Prompter& m_prompter;
    const Clock& m_clock;
    Shell& m_shell;
    Printers& m_printers;
    StartOptions m_options;
    PageFetcher m_fetch;
    Database m_file;
    ServerConnection m_server;
    Connection* m_db = &m_file;
    Session m_session;
    std::unique_ptr<InstanceLock> m_lock;
    std::unique_ptr<LoginWindow> m_login;
    std::unique_ptr<SalesWindow> m_sales;
    std::unique_ptr<AutoBackup> m_backup;
    std::unique_ptr<QThread> m_serverBackup;
    ServerBackupOutcome m_serverBackupOutcome;
    // The database's change counter when the last good backup of this run
    // began: the same count at the close means the copy would be the same.
    qint64 m_changesAtBackup = -1;
    bool m_ended = false;
    bool m_restarted = false;
};

} // namespace tillora
