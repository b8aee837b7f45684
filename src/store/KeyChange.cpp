#include "store/KeyChange.h"

#include "store/Database.h"
#include "store/Schema.h"
#include "store/ShopKey.h"
#include "store/TemporaryFiles.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <optional>
#include <sqlite3.h>

namespace tillora {

namespace {

KeyChangeOutcome failure(const QString& reason)
{
    return { false, QStringLiteral("更换密钥失败：") + reason };
}

bool rekey(const QString& path, const QString& oldKey, const QString& newKey)
{
    Database copy;
    if (!copy.open(path, oldKey))
        return false;
    const QByteArray key = newKey.toUtf8();
    return sqlite3_rekey(copy.handle(), key.constData(), int(key.size())) == SQLITE_OK;
}

bool opensWhole(const QString& path, const QString& key)
{
    Database copy;
    if (!copy.open(path, key) || !Schema::isPresent(copy))
        return false;
    const auto check = copy.query(QStringLiteral("PRAGMA integrity_check"));
    return check && check->size() == 1u && check->front().text(1) == QLatin1String("ok");
}

// The key file as it was, to put back when the change does not happen.
void restoreKeyFile(const ShopKey& keyFile, const std::optional<ShopKey::Keys>& before)
{
    if (before)
        keyFile.write(*before);
    else
        keyFile.remove();
}

} // namespace

bool rekeyFile(const QString& path, const QString& oldKey, const QString& newKey)
{
    // SQLCipher's rekey reports success even when its rewrite failed: only the
    // check under the new key tells.
    const bool done = rekey(path, oldKey, newKey) && opensWhole(path, newKey);
    // After a failed rekey the journal may be what undoes it; the copy and its
    // journal are then removed together by the caller.
    if (done)
        QFile::remove(path + QStringLiteral("-journal"));
    return done;
}

KeyChangeOutcome changeShopKey(
    Database& live, const QString& newKey, const ShopKey& keyFile, const QString& settingsFile)
{
    if (newKey.isEmpty())
        return failure(QStringLiteral("密钥不能为空！"));
    if (!live.isOpen())
        return failure(QStringLiteral("数据库没有打开！"));
    const QString livePath = QFileInfo(live.path()).absoluteFilePath();
    const QString oldKey = live.password();
    if (newKey == oldKey)
        return failure(QStringLiteral("新密钥和现在的密钥一样！"));

    // No sale is written while the modal window that asks for the change is
    // open, and the file has no journal between two sales: a byte copy of it
    // is the whole database.
    const QString temporary = TemporaryFiles::besideTarget(livePath);
    bool diskFull = false;
    const bool copied = TemporaryFiles::copyAndSync(livePath, temporary, &diskFull);
    if (!copied || !rekeyFile(temporary, oldKey, newKey)) {
        TemporaryFiles::removeWithJournal(temporary);
        return failure(
            diskFull ? QStringLiteral("磁盘空间不足！") : QStringLiteral("数据库的副本没能换上新密钥！"));
    }

    // The key file holds both keys before the file changes: whichever file a
    // crash leaves in place, one of them opens it.
    const std::optional<ShopKey::Keys> before = keyFile.read();
    // tillora.conf is written only the first time: a write killed halfway
    // leaves a lock file that would hold every later change for half a minute.
    if (!keyFile.write({ newKey, oldKey })
        || !(ShopKey::isMarked(settingsFile) || ShopKey::mark(settingsFile))) {
        restoreKeyFile(keyFile, before);
        TemporaryFiles::removeWithJournal(temporary);
        return failure(QStringLiteral("密钥文件不能写入！\r\n文件：") + keyFile.file());
    }
    QFile::setPermissions(temporary, QFile::permissions(livePath));
    live.close();
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(livePath).constData()) != 0) {
        TemporaryFiles::removeWithJournal(temporary);
        restoreKeyFile(keyFile, before);
        live.open(livePath, oldKey);
        return failure(QStringLiteral("数据库文件不能替换！"));
    }
    TemporaryFiles::syncFolder(QFileInfo(livePath).absolutePath());
    return { true, QStringLiteral("密钥已更换！") };
}

KeyChangeOutcome changeBackupKey(const QString& newKey, const ShopKey& keyFile)
{
    if (newKey.isEmpty())
        return failure(QStringLiteral("密钥不能为空！"));
    if (!keyFile.write({ newKey, keyFile.currentKey() }))
        return failure(QStringLiteral("密钥文件不能写入！\r\n文件：") + keyFile.file());
    return { true, QStringLiteral("密钥已更换！") };
}

} // namespace tillora
