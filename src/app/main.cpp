#include "app/Application.h"
#include "app/DataFolder.h"
#include "app/ImportCommand.h"
#include "app/KeyImportCommand.h"
#include "platform/Clock.h"
#include "platform/CrashHandler.h"
#include "platform/Printers.h"
#include "platform/QtPrompter.h"
#include "platform/Shell.h"
#include "platform/UpdateCheck.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QWidget>
#include <cstdio>

using namespace tillora;

namespace {

const QString kShowCrashMessage = QStringLiteral("show-crash-message");
const QString kExitWhenShown = QStringLiteral("exit-when-shown");
const QString kAnswerYes = QStringLiteral("answer-yes");

// For scripted checks of an installed copy, which have no one to answer: every
// question is answered Yes and every message goes to standard error, and no box
// is shown. File dialogs count as cancelled.
class AnsweringPrompter final : public Prompter {
public:
    void message(const QString& text, const QString& title, Icon, QWidget*) override
    {
        std::fprintf(stderr, "%s %s\n", qUtf8Printable(title), qUtf8Printable(text));
    }
    bool askYesNo(const QString& text, const QString& title, Icon icon, QWidget* owner, Default) override
    {
        message(text + QStringLiteral(" 是"), title, icon, owner);
        return true;
    }
    QString openFile(const FileDialog&, QWidget*) override { return {}; }
    QString saveFile(const FileDialog&, QWidget*) override { return {}; }
};

// For the start-up benchmark: ends the program once its first window has been
// painted, printing nothing; the caller measures the time to the exit.
class ExitOnFirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->isWindow())
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return false;
    }
};

// True when the command line asks only for a text (--help, --version), which is
// printed without a window, and so without a display.
bool asksForTextOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--help" || argument == "-h" || argument == "-?" || argument == "--help-all"
            || argument == "--version" || argument == "-v")
            return true;
    }
    return false;
}

StartOptions parseOptions(const QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tillora point of sale"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("Folder of HH.mdb."),
        QStringLiteral("DIR"), defaultDataFolder(QCoreApplication::applicationDirPath()));
    const QCommandLineOption updateUrl(QStringLiteral("update-url"),
        QStringLiteral("Page that holds the published version."), QStringLiteral("URL"));
    QCommandLineOption crashMessage(kShowCrashMessage);
    crashMessage.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption exitWhenShown(kExitWhenShown);
    exitWhenShown.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption answerYes(kAnswerYes);
    answerYes.setFlags(QCommandLineOption::HiddenFromHelp);
    const QCommandLineOption server(QStringLiteral("server"),
        QStringLiteral("The shop's database server: a libpq connection string or URI."),
        QStringLiteral("CONNINFO"));
    // Handled before any window starts (app/ImportCommand.h); listed for --help.
    const QCommandLineOption import(QStringLiteral("import"),
        QStringLiteral("Moves a single till's HH.mdb onto the server given by --server, then ends."),
        QStringLiteral("FILE"));
    const QCommandLineOption importKey(QStringLiteral("import-key"),
        QStringLiteral("Makes the shop key exported to KEYFILE this PC's, then ends."),
        QStringLiteral("KEYFILE"));
    parser.addOptions(
        { dataDir, updateUrl, server, import, importKey, crashMessage, exitWhenShown, answerYes });
    parser.process(app);

    StartOptions options;
    options.dataDir = parser.value(dataDir);
    options.updateUrl = QUrl::fromUserInput(parser.value(updateUrl));
    options.server = parser.value(server);
    options.restartArguments = app.arguments().mid(1);
    options.restartArguments.removeAll(QStringLiteral("--") + kExitWhenShown);
    options.exitWhenShown = parser.isSet(exitWhenShown);
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    // The import is a command for the administrator's terminal: no window, and
    // no display needed.
    if (ImportCommand::isRequested(argc, argv)) {
        QCoreApplication app(argc, argv);
        return ImportCommand::run(app.arguments());
    }
    if (KeyImportCommand::isRequested(argc, argv)) {
        QCoreApplication app(argc, argv);
        return KeyImportCommand::run(
            app.arguments(), defaultDataFolder(QCoreApplication::applicationDirPath()));
    }
    if (asksForTextOnly(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Tillora"));
        QCoreApplication::setApplicationVersion(Startup::ownVersion());
        parseOptions(app); // prints the text and ends the program
        return 0;
    }
    QApplication app(argc, argv);
    Application::prepareToolkit();
    QCoreApplication::setApplicationVersion(Startup::ownVersion());
    // Lets the desktop match the windows to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));

    // A crashed copy starts this program again only to show the crash message.
    if (app.arguments().contains(QStringLiteral("--") + kShowCrashMessage)) {
        QtPrompter().message(
            CrashHandler::messageText(), Prompter::defaultTitle(), Prompter::Icon::Warning, nullptr);
        return 0;
    }
    CrashHandler::install(
        { QCoreApplication::applicationFilePath(), QStringLiteral("--") + kShowCrashMessage });

    const StartOptions options = parseOptions(app);
    QtPrompter boxes;
    AnsweringPrompter answers;
    const bool answerYes = app.arguments().contains(QStringLiteral("--") + kAnswerYes);
    Prompter& prompter = answerYes ? static_cast<Prompter&>(answers) : boxes;
    SystemClock clock;
    DesktopShell shell;
    CupsPrinters printers;
    Application tillora(
        prompter, clock, shell, printers, options, [](const QUrl& url) { return UpdateCheck::fetch(url); });
    ExitOnFirstPaint exitOnFirstPaint;
    if (options.exitWhenShown)
        app.installEventFilter(&exitOnFirstPaint);
    const int exitCode = tillora.start();
    if (exitCode >= 0)
        return exitCode;
    return QApplication::exec();
}
