/*
 * Runs the window-less import of one till's data file onto the shop's server. It parses the
 * options, then opens the file with the shop keys to try. It checks that the file holds the
 * program's schema, then connects to and prepares the server. Finally it transfers the rows and
 * prints a count for each table. Each failure stops at once with its own exit code and a message
 * on stderr; only the counts and the time taken go to stdout.
 */
#include "app/ImportCommand.h"

#include "store/Database.h"
#include "store/Schema.h"
#include "store/ServerConnection.h"
#include "store/ShopKey.h"
#include "store/Transfer.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

namespace tillora::ImportCommand {

namespace {

const QString kImport = QStringLiteral("import");

// Each line is encoded as UTF-8 and flushed straight away, so it is out before the next step runs
// or the process returns.
void say(std::FILE* stream, const QString& text)
{
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stream);
    std::fflush(stream);
}

int failWith(int code, const QString& text)
{
    say(stderr, text);
    return code;
}

} // namespace

// The scan starts after the program name. The option must fill the argument or be followed by '='.
// So "--import" matches "--import" and "--import=HH.mdb" but not "--import-key", whose next
// character after the prefix is '-'.
bool hasOption(int argc, char** argv, const char* name)
{
    const size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, length) == 0 && (argv[i][length] == '\0' || argv[i][length] == '='))
            return true;
    }
    return false;
}

bool isRequested(int argc, char** argv)
{
    return hasOption(argc, argv, "--import");
}

int run(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption import(kImport,
        QStringLiteral("Moves the data of a till's HH.mdb onto the server."), QStringLiteral("FILE"));
    const QCommandLineOption server(QStringLiteral("server"),
        QStringLiteral("The shop's database server: a libpq connection string or URI."),
        QStringLiteral("CONNINFO"));
    const QCommandLineOption keyFile(QStringLiteral("key"),
        QStringLiteral("The key file of HH.mdb, when this PC's shop key does not open it."),
        QStringLiteral("KEYFILE"));
    parser.addOptions({ import, server, keyFile });
    const QString usage = QStringLiteral("用法：tillora --import HH.mdb --server CONNINFO [--key 密钥文件]");
    // A parse error prints Qt's error text above the usage line and exits with Usage (64).
    if (!parser.parse(arguments))
        return failWith(Usage, parser.errorText() + QLatin1Char('\n') + usage);
    const QString path = parser.value(import);
    const QString conninfo = parser.value(server);
    // Both the file and the server are required; leaving either out exits with Usage, not Failed.
    if (path.isEmpty() || conninfo.isEmpty())
        return failWith(Usage, usage);

    if (!QFileInfo(path).isFile())
        return failWith(Failed, QStringLiteral("找不到数据文件：%1").arg(path));
    QStringList keys = ShopKey().keysToTry();
    // A file given with --key must hold a shop key. Its key goes to the front of the list, so it
    // is tried before this PC's own keys.
    if (parser.isSet(keyFile)) {
        const std::optional<QString> key = ShopKey::importFrom(parser.value(keyFile));
        if (!key)
            return failWith(Failed, QStringLiteral("不是店铺密钥文件：%1").arg(parser.value(keyFile)));
        keys.prepend(*key);
    }
    Database file;
    // The file is opened with the first key in the list that works. The error shown is the file's
    // last error.
    if (!ShopKey::open(file, path, keys)) {
        return failWith(Failed,
            QStringLiteral("打开数据文件失败：%1（%2）\n如果它用了别的店铺密钥，请加上 --key 密钥文件。")
                .arg(path, file.lastError()));
    }
    if (!Schema::isPresent(file))
        return failWith(Failed, QStringLiteral("不是本程序的数据文件：%1").arg(path));

    ServerConnection db;
    if (!db.open(conninfo))
        return failWith(ServerUnreachable, QStringLiteral("连接数据库失败！！（%1）").arg(db.lastError()));
    // A database already holding something other than this program's schema is refused before any
    // row moves. A lost connection exits with ServerUnreachable (2).
    switch (Schema::prepareServer(db)) {
    case Schema::ServerState::Ready:
        break;
    case Schema::ServerState::Foreign:
        return failWith(Failed, QStringLiteral("服务器上的数据库不是本程序的数据库，未导入任何数据。"));
    case Schema::ServerState::Unreachable:
        return failWith(ServerUnreachable, QStringLiteral("连接数据库失败！！（%1）").arg(db.lastError()));
    }

    QElapsedTimer took;
    took.start();
    Transfer::Counts counts;
    QString error;
    // Counts are printed only on Imported. A server that already holds sales exits with Refused
    // (3), and a failed transfer exits with Failed.
    switch (Transfer::importIntoServer(file, db, counts, &error)) {
    case Transfer::ImportResult::Imported:
        break;
    case Transfer::ImportResult::Refused:
        return failWith(Refused, QStringLiteral("服务器上已有销售记录，未导入任何数据。"));
    case Transfer::ImportResult::Failed:
        return failWith(Failed, QStringLiteral("导入失败，服务器上的数据没有改变：%1").arg(error));
    }
    for (const Transfer::TableCount& count : counts)
        say(stdout, QStringLiteral("已导入：%1 %2 行").arg(count.table).arg(count.rows));
    // Elapsed milliseconds are shown as seconds with one decimal; for example, 1500 ms prints as
    // 1.5.
    say(stdout, QStringLiteral("导入完成，用时 %1 秒。").arg(double(took.elapsed()) / 1000.0, 0, 'f', 1));
    return Imported;
}

} // namespace tillora::ImportCommand
