#pragma once

#include <QStringList>

namespace tillora {

// tillora --import HH.mdb --server CONNINFO [--key KEYFILE]
//
// Moves a single till's data onto the shop's server once, without a window:
// the file's rows replace the server's template rows, IDs and all. The server
// must not hold any sale yet. Prints one line per table to stdout, problems to
// stderr.
namespace ImportCommand {

// Exit codes of the command.
enum Exit { Imported = 0, Failed = 1, ServerUnreachable = 2, Refused = 3, Usage = 64 };

// True when the command line asks for an import (the program then starts no
// window at all).
bool isRequested(int argc, char** argv);
// Whether argv holds the option name ("--import"), alone or as name=VALUE.
bool hasOption(int argc, char** argv, const char* name);
// Runs the import; arguments as QCoreApplication::arguments() gives them.
int run(const QStringList& arguments);

} // namespace ImportCommand
} // namespace tillora
