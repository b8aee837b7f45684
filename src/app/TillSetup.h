#pragma once

#include <QString>

namespace tillora {

// How this till reaches the shop's data, from tillora.conf in the data folder
// (an INI file) and the command line:
//
//   server=host=shop-server dbname=shop user=till1   (libpq's connection string or URI)
//   till=收银台1                                      (the name stored with each sale)
//
// Without a server the till keeps the shop's data in HH.mdb in the data folder.
struct TillSetup {
    QString server;
    QString till;
    // Where the till keeps what belongs to its own printer and paper.
    QString settingsFile;

    // serverOption, when not empty, is --server from the command line and wins
    // over the file. The till's name defaults to the computer's host name.
    static TillSetup read(const QString& dataDir, const QString& serverOption);
    static QString fileName() { return QStringLiteral("tillora.conf"); }
};

} // namespace tillora
