#pragma once

#include <QString>

namespace tillora {

class Database;
class ShopKey;

struct KeyChangeOutcome {
    bool changed = false;
    QString message; // for the user: "密钥已更换！" or "更换密钥失败：……"
};

// Puts the open database file under a new key without ever leaving a file that
// opens with neither key: the file is copied beside itself, the copy re-keyed
// (SQLCipher's rekey) and checked under the new key, the key file written with
// the new key and the one before, and only then is the copy renamed over the
// live file. A crash before the rename leaves the old file, which the key
// before still opens; after it, the new file and the new key.
//
// On success live is closed (the program restarts on the new file); on failure
// it stays open on the file as it was, and so does the key file.
KeyChangeOutcome changeShopKey(
    Database& live, const QString& newKey, const ShopKey& keyFile, const QString& settingsFile);

// Re-keys the closed database file at path from oldKey to newKey in place, and
// checks that it then opens whole with newKey. For copies nobody else uses.
bool rekeyFile(const QString& path, const QString& oldKey, const QString& newKey);

// With the data on a server there is no file to re-key: the new key is for the
// local backups written from now on.
KeyChangeOutcome changeBackupKey(const QString& newKey, const ShopKey& keyFile);

} // namespace tillora
