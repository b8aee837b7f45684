/*
 * Times Tillora's start-up as separate offscreen processes and compares it with a bare Qt program,
 * then measures parts of the cost in-process. runStartup prepares two template databases, one that
 * shows the login window and one set to log in directly. It runs each program kRuns times and
 * prints medians and ratios. It then times opening the database and the two kinds of login
 * password check on the manual folder's file.
 */
#include "StartupBench.h"

#include "Stats.h"
#include "app/LoginWindow.h"
#include "app/SalesWindow.h"
#include "common/Digest.h"
#include "store/Database.h"
#include "store/Session.h"
#include "store/TemplateDatabase.h"
#include "store/Users.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace bench {

namespace {

// Runs per figure, for the process timings, the database opens and the login checks alike.
constexpr int kRuns = 15;

// Wall time from starting the program to its exit after the first paint.
std::vector<double> timeProcess(const QString& program, const QStringList& arguments)
{
    std::vector<double> samples;
    for (int i = 0; i < kRuns; ++i) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // offscreen lets the windows be created and painted without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        process.start(program, arguments);
        // A run that takes more than 30 s or exits non-zero drops every sample; summarize then
        // gives zeros, which runStartup's median check guards against.
        if (!process.waitForFinished(30000) || process.exitCode() != 0) {
            std::printf("  %s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
            return {};
        }
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return samples;
}

bool prepare(const QString& dir, bool automaticLogin)
{
    // The file both programs are pointed at: given directly to the bare program, and through
    // --data-dir to Tillora.
    const QString path = QDir(dir).filePath(QStringLiteral("HH.mdb"));
    if (!tillora::writeTemplateDatabase(path, QString::fromLatin1(tillora::kDatabasePassword)))
        return false;
    if (!automaticLogin)
        return true;
    tillora::Database db;
    // Sets 直接登录 to '1' on every row; runStartup's labels show that this folder starts straight
    // into the sales window.
    return db.open(path, QString::fromLatin1(tillora::kDatabasePassword))
        && db.exec(QStringLiteral("UPDATE 配置文件 SET 直接登录='1'"));
}

// In-process figures for where the time goes.
void breakdown(const QString& databasePath)
{
    std::vector<double> open;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        tillora::Database db;
        // Only the open's time is kept, not its result.
        db.open(databasePath, QString::fromLatin1(tillora::kDatabasePassword));
        open.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    printRow("database open (key derivation, first page)", summarize(open));
}

double msSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The password check of a login: against a salted hash, and the first login
// of a user whose password is still an MD5 digest (checked, then hashed and
// stored).
void loginChecks(const QString& databasePath)
{
    tillora::Database db;
    if (!db.open(databasePath, QString::fromLatin1(tillora::kDatabasePassword))
        || !tillora::Users::add(
            db, QStringLiteral("bench"), QStringLiteral("普通用户"), QStringLiteral("secret"))) {
        std::printf("  cannot add the bench user\n");
        return;
    }
    std::vector<double> hashed, moved;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        tillora::Users::checkLogin(db, QStringLiteral("bench"), QStringLiteral("secret"));
        hashed.push_back(msSince(timer));
        // A fresh user for each run: the first MD5 login stores a salted hash, so a second check
        // of the same user would be a salted-hash check.
        const QString name = QStringLiteral("old%1").arg(i);
        db.exec(QStringLiteral("INSERT INTO 用户登录 (用户名, 权限, 密码) VALUES (?, '普通用户', ?)"),
            { name, tillora::PasswordDigest(QStringLiteral("secret")) });
        timer.restart();
        tillora::Users::checkLogin(db, name, QStringLiteral("secret"));
        moved.push_back(msSince(timer));
    }
    printRow("login check, salted hash (Argon2id 32 MiB, 2 passes)", summarize(hashed));
    printRow("first login of an MD5 user (check, hash, store)", summarize(moved));
    std::printf("  target under 300 ms\n");
}

} // namespace

void runStartup(const QString& tilloraExe, const QString& bareExe)
{
    std::printf("Start-up (offscreen, %d runs each, process start to first paint and exit)\n", kRuns);
    QTemporaryDir manual, automatic;
    if (!prepare(manual.path(), false) || !prepare(automatic.path(), true)) {
        std::printf("  cannot prepare data directories\n");
        return;
    }
    const Summary bare
        = summarize(timeProcess(bareExe, { QDir(manual.path()).filePath(QStringLiteral("HH.mdb")) }));
    const Summary login = summarize(timeProcess(
        tilloraExe, { QStringLiteral("--data-dir"), manual.path(), QStringLiteral("--exit-when-shown") }));
    const Summary sales = summarize(timeProcess(
        tilloraExe, { QStringLiteral("--data-dir"), automatic.path(), QStringLiteral("--exit-when-shown") }));
    printRow("bare Qt program: open database, show empty window", bare);
    printRow("Tillora to the login window", login);
    printRow("Tillora to the sales window (automatic login)", sales);
    // A zero median means the bare program failed, so no ratio is printed.
    if (bare.median > 0) {
        std::printf(
            "  ratio to the bare program (median): login %.2f, sales window %.2f (target <= 1.5, < 300 ms)\n",
            login.median / bare.median, sales.median / bare.median);
    }
    breakdown(QDir(manual.path()).filePath(QStringLiteral("HH.mdb")));
    loginChecks(QDir(manual.path()).filePath(QStringLiteral("HH.mdb")));
}

} // namespace bench
