#pragma once

#include <QStringList>

namespace tillora {

// tillora --import-key KEYFILE [--data-dir DIR]
//
// Brings the shop's key to this PC (a new till, a reinstalled one) from a key
// file the administrator exported: it becomes this user's key file. When the
// data folder holds an HH.mdb, the key must open it (or the file still opens
// with the key before), so that a wrong key file is refused rather than
// installed. Prints one line to stdout, problems to stderr.
namespace KeyImportCommand {

enum Exit { Imported = 0, Failed = 1, Usage = 64 };

bool isRequested(int argc, char** argv);
// defaultDataDir: the data folder the program itself would use.
int run(const QStringList& arguments, const QString& defaultDataDir);

} // namespace KeyImportCommand
} // namespace tillora
