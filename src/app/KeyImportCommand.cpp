/*
 * Installs a shop key from a key file named on the command line as this PC's key. When the data
 * folder holds HH.mdb, the file must open with the new key or with one of the keys this PC already
 * tries; otherwise nothing is written. The new key is then stored as current, with the old current
 * key as previous. A mark is written beside the data only when the file opened with the new key
 * itself.
 */
#include "app/KeyImportCommand.h"

#include "app/ImportCommand.h"
#include "store/Database.h"
#include "store/ShopKey.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace tillora::KeyImportCommand {

namespace {

const QString kImportKey = QStringLiteral("import-key");

// Prints a line and returns the given exit code, so each failure is reported and returned in one
// statement.
int say(std::FILE* stream, int code, const QString& text)
{
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stream);
    std::fflush(stream);
    return code;
}

} // namespace

bool isRequested(int argc, char** argv)
{
    return ImportCommand::hasOption(argc, argv, "--import-key");
}

int run(const QStringList& arguments, const QString& defaultDataDir)
{
    QCommandLineParser parser;
    const QCommandLineOption importKey(
        kImportKey, QStringLiteral("Makes the shop key in KEYFILE this PC's."), QStringLiteral("KEYFILE"));
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("Folder of HH.mdb."),
        QStringLiteral("DIR"), defaultDataDir);
    parser.addOptions({ importKey, dataDir });
    const QString usage = QStringLiteral("用法：tillora --import-key 密钥文件 [--data-dir 数据文件夹]");
    if (!parser.parse(arguments))
        return say(stderr, Usage, parser.errorText() + QLatin1Char('\n') + usage);
    const QString source = parser.value(importKey);
    if (source.isEmpty())
        return say(stderr, Usage, usage);

    const std::optional<QString> key = ShopKey::importFrom(source);
    if (!key)
        return say(stderr, Failed, QStringLiteral("不是店铺密钥文件：%1").arg(source));

    const ShopKey keyFile;
    const std::optional<ShopKey::Keys> before = keyFile.read();
    // The old current key is kept as previous only when it differs from the new one. Importing the
    // key already in use leaves previous empty.
    const QString previous = before && before->current != *key ? before->current : QString();
    const QDir folder(parser.value(dataDir));
    const QString database = folder.filePath(QStringLiteral("HH.mdb"));
    bool opensWithKey = false;
    if (QFileInfo(database).isFile()) {
        // The new key is tried first, so password() afterwards tells whether it, rather than an
        // older key, opened the file.
        QStringList keys { *key };
        keys << keyFile.keysToTry();
        Database file;
        if (!ShopKey::open(file, database, keys))
            return say(stderr, Failed,
                QStringLiteral("这个密钥打不开数据文件：%1，没有导入。")
                    .arg(QDir::toNativeSeparators(database)));
        opensWithKey = file.password() == *key;
    }
    if (!keyFile.write({ *key, previous }))
        return say(stderr, Failed,
            QStringLiteral("密钥文件不能写入：%1").arg(QDir::toNativeSeparators(keyFile.file())));
    // The data folder's tillora.conf is marked only when HH.mdb exists and already uses the new
    // key.
    if (opensWithKey)
        ShopKey::mark(folder.filePath(QStringLiteral("tillora.conf")));
    QString text = QStringLiteral("店铺密钥已导入：%1").arg(QDir::toNativeSeparators(keyFile.file()));
    // A file still opened by an older key keeps that key, and the message says where it can be
    // changed.
    if (QFileInfo(database).isFile() && !opensWithKey)
        text += QStringLiteral("\n数据文件仍用原来的密钥，可在“系统设置→店铺密钥”中更换。");
    return say(stdout, Imported, text);
}

} // namespace tillora::KeyImportCommand
