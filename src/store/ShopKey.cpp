/*
 * Keeps the shop key in a small text file: a header line, then a current= line and sometimes a
 * previous= line, each value the Base64 of the key's UTF-8 so that any key fits on one line.
 * Reading goes through readSmallFile and parse. Writing goes through fileText and writePrivately,
 * which replaces the file whole by way of a temporary file and a rename. currentKey and keysToTry
 * fall back to kDatabasePassword, so a caller always gets a key to try, and open() tries keys in
 * the order given. A separate flag in the till's settings file, written by mark, records that a
 * shop key was used.
 */
#include "store/ShopKey.h"

#include "store/TemporaryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tillora {

namespace {

const QByteArray kHeader = QByteArrayLiteral("# Tillora shop key");
const QByteArray kCurrent = QByteArrayLiteral("current=");
const QByteArray kPrevious = QByteArrayLiteral("previous=");

QByteArray encoded(const QString& key)
{
    return key.toUtf8().toBase64();
}

// Example: keys {"abc", ""} give "# Tillora shop key\ncurrent=YWJj\n"; the previous line is left
// out when there is no previous key.
QByteArray fileText(const ShopKey::Keys& keys)
{
    QByteArray text = kHeader + '\n' + kCurrent + encoded(keys.current) + '\n';
    if (!keys.previous.isEmpty())
        text += kPrevious + encoded(keys.previous) + '\n';
    return text;
}

std::optional<ShopKey::Keys> parse(const QByteArray& text)
{
    ShopKey::Keys keys;
    // The header is not checked, and lines with neither prefix are ignored; when a prefix repeats,
    // the last such line wins. A text with no current line, or one whose value decodes to nothing,
    // gives nullopt.
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith(kCurrent))
            keys.current = QString::fromUtf8(QByteArray::fromBase64(trimmed.mid(kCurrent.size())));
        else if (trimmed.startsWith(kPrevious))
            keys.previous = QString::fromUtf8(QByteArray::fromBase64(trimmed.mid(kPrevious.size())));
    }
    if (keys.current.isEmpty())
        return std::nullopt;
    return keys;
}

// The key file is written beside its place and renamed over it, so that a crash
// leaves either the old file or the new one, never half of one; it is created
// readable by this user only, and synced with its folder before the rename
// counts.
bool writePrivately(const QString& path, const QByteArray& text)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    // A writer killed halfway left its copy of a key behind.
    TemporaryFiles::removeLeftovers(folder);
    const QString temporary = TemporaryFiles::besideTarget(path);
    // O_EXCL refuses a file already at the temporary name, and mode 0600 keeps other users out
    // from the first byte (the umask can only narrow it).
    const int fd
        = ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = TemporaryFiles::writeAll(fd, text.constData(), text.size()) && ::fsync(fd) == 0;
    // close runs even when writing failed, so the descriptor is not left open, and a failing close
    // also fails the write.
    ok = ::close(fd) == 0 && ok;
    ok = ok
        && std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok) {
        QFile::remove(temporary);
        return false;
    }
    // The folder sync's result is not checked; by now the file is already in place under its name.
    TemporaryFiles::syncFolder(folder);
    return true;
}

std::optional<QByteArray> readSmallFile(const QString& path)
{
    QFile file(path);
    // A key file is a few lines; anything larger is not one.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 4096)
        return std::nullopt;
    return file.readAll();
}

} // namespace

QString ShopKey::defaultFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Tillora/shop.key"));
}

ShopKey::ShopKey(QString file)
    : m_file(std::move(file))
{
}

bool ShopKey::exists() const
{
    return QFileInfo(m_file).isFile();
}

std::optional<ShopKey::Keys> ShopKey::read() const
{
    const std::optional<QByteArray> text = readSmallFile(m_file);
    return text ? parse(*text) : std::nullopt;
}

bool ShopKey::write(const Keys& keys) const
{
    return !keys.current.isEmpty() && writePrivately(m_file, fileText(keys));
}

bool ShopKey::remove() const
{
    return !exists() || QFile::remove(m_file);
}

QString ShopKey::currentKey() const
{
    const std::optional<Keys> keys = read();
    // A missing, oversized or unparsable key file falls back to the fixed password here rather
    // than failing.
    return keys ? keys->current : QString::fromLatin1(kDatabasePassword);
}

QStringList ShopKey::keysToTry() const
{
    QStringList keys;
    if (const std::optional<Keys> own = read()) {
        keys << own->current;
        if (!own->previous.isEmpty())
            keys << own->previous;
    }
    keys << QString::fromLatin1(kDatabasePassword);
    // removeDuplicates drops a previous key equal to the current one, or a shop key equal to the
    // fixed password, so that no key is tried twice.
    keys.removeDuplicates();
    return keys;
}

bool ShopKey::open(Database& db, const QString& path, const QStringList& keys)
{
    // Keys are tried in list order, so the most likely key costs one open; false only when none of
    // them opens the file.
    for (const QString& key : keys) {
        if (db.open(path, key))
            return true;
    }
    return false;
}

QString ShopKey::generate()
{
    static const char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    // sizeof counts the terminating NUL, hence the minus one: 57 characters, so each of the 32
    // draws is an index from 0 to 56 taken from the system random source.
    constexpr int kLetters = int(sizeof(kAlphabet)) - 1;
    QString key;
    for (int i = 0; i < 32; ++i)
        key += QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(kLetters)]);
    return key;
}

bool ShopKey::exportTo(const QString& path, const QString& key)
{
    // previous is empty, so only the header and the current line are written.
    return !key.isEmpty() && writePrivately(path, fileText({ key, QString() }));
}

std::optional<QString> ShopKey::importFrom(const QString& path)
{
    const std::optional<QByteArray> text = readSmallFile(path);
    const std::optional<Keys> keys = text ? parse(*text) : std::nullopt;
    if (!keys)
        return std::nullopt;
    // Only current is returned; a previous line, as the program's own key file may carry one, is
    // ignored.
    return keys->current;
}

bool ShopKey::isMarked(const QString& settingsFile)
{
    // A missing settings file or a missing key/set entry reads as false.
    return QSettings(settingsFile, QSettings::IniFormat).value(QStringLiteral("key/set")).toBool();
}

bool ShopKey::mark(const QString& settingsFile)
{
    QSettings settings(settingsFile, QSettings::IniFormat);
    settings.setValue(QStringLiteral("key/set"), true);
    settings.sync();
    // sync() writes the setting at once, so that status() reports the outcome of this write; any
    // error makes mark return false.
    return settings.status() == QSettings::NoError;
}

QString ShopKey::missingMessage() const
{
    return QStringLiteral("找不到店铺密钥文件，数据库打不开！\r\n密钥文件应在：%1\r\n"
                          "请用导出的密钥文件导入：tillora --import-key 密钥文件")
        .arg(QDir::toNativeSeparators(m_file));
}

} // namespace tillora
