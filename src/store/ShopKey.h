#pragma once

#include "store/Database.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tillora {

// The shop's own database key. Without it every copy of the program opens every
// HH.mdb with the fixed password; once the administrator sets a key, the file
// and its backups open only with it.
//
// The key lives in a key file of the program's user, outside the data folder
// (shop.key in the user's configuration folder, mode 0600), so that a copied
// HH.mdb or backup is unreadable without it. While a key is being changed the
// file also holds the key before, so that the database opens whatever moment a
// crash falls on.
class ShopKey {
public:
    struct Keys {
        QString current;
        QString previous; // empty when none
    };

    // ~/.config/Tillora/shop.key, the same for the program and its commands.
    static QString defaultFile();
    explicit ShopKey(QString file = defaultFile());

    QString file() const { return m_file; }
    bool exists() const;
    // The keys of the key file; nothing when it is missing or not a key file.
    std::optional<Keys> read() const;
    // Writes the key file whole (a temporary file renamed into place), readable
    // and writable by this user only.
    bool write(const Keys& keys) const;
    bool remove() const;

    // The key for new files: the shop's key, or the fixed password.
    QString currentKey() const;
    // What to try on a file, most likely first: the shop's key, the one before
    // it, the fixed password.
    QStringList keysToTry() const;
    // Opens path with the first of keys that opens it; the connection keeps the
    // key it was opened with (Database::password()).
    static bool open(Database& db, const QString& path, const QStringList& keys);
    bool open(Database& db, const QString& path) const { return open(db, path, keysToTry()); }

    // A new random key: 32 letters and digits.
    static QString generate();
    // The shortest key a person may type.
    static constexpr int kShortestTyped = 8;

    // A key file written for safe keeping, with the current key only, and read
    // back on another PC (also from a key file as the program keeps it).
    static bool exportTo(const QString& path, const QString& key);
    static std::optional<QString> importFrom(const QString& path);

    // Whether the data folder's file was keyed with a shop key: noted in the
    // [key] group of the till's tillora.conf, so that a key file gone missing
    // is told apart from a damaged file.
    static bool isMarked(const QString& settingsFile);
    static bool mark(const QString& settingsFile);

    // The message when a keyed file's key file is missing.
    QString missingMessage() const;

private:
    QString m_file;
};

} // namespace tillora
