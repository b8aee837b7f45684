#pragma once

#include "platform/UpdateCheck.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace tillora {

class Connection;
class Database;
class InstanceLock;
class ServerConnection;
class Prompter;
class Shell;
struct Session;

struct StartOptions {
    QString dataDir;
    QUrl updateUrl; // empty: no update check
    QString server; // --server: the shop's database server (libpq's connection string)
    QStringList restartArguments; // given to the program when it restarts itself
    int lockWaitMs = 3000; // how long a restarted copy waits for the old one to end
    bool exitWhenShown = false; // start-up benchmark: end once the first window is painted
};

using PageFetcher = std::function<UpdateCheck::Answer(const QUrl&)>;

// The start sequence before any window shows: the update notice, one running
// copy per data directory, the database file, its connection, and the choice
// between the automatic and the manual login.
class Startup {
public:
    enum class Outcome { ShowLogin, AutoLogin, Exit };

    Startup(Database& file, ServerConnection& server, Prompter& prompter, Shell& shell, Session& session,
        InstanceLock& lock, StartOptions options, PageFetcher fetch);

    Outcome run();
    // The process's exit status when run() gave Exit.
    int exitCode() const { return m_exitCode; }

    // The connection the program works on once run() did not give Exit: the
    // server's when the till is set up for one, else the file's.
    Connection& connection() const { return *m_db; }

    static QString databasePath(const QString& dataDir);
    // The program's version: the build's project version.
    static QString ownVersion();

private:
    void showUpdateNotice();
    bool takeDataFolder();
    bool provideDatabaseFile(const QString& path);
    bool openDatabase(const QString& path);
    bool openServer(const QString& conninfo, const QString& settingsFile);
    void showError(const QString& text);
    Outcome chooseLogin();
    Outcome exitWith(int code);

    Database& m_file;
    ServerConnection& m_server;
    Connection* m_db;
    Prompter& m_prompter;
    Shell& m_shell;
    Session& m_session;
    InstanceLock& m_lock;
    StartOptions m_options;
    PageFetcher m_fetch;
    int m_exitCode = 0;
};

} // namespace tillora
