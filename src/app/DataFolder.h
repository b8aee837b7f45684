#pragma once

#include <QString>

namespace tillora {

// The name the installed program's desktop entry, icon and AppStream data go by.
inline constexpr char kDesktopId[] = "example.tillora.Tillora";

// True when the program at programFolder is an installed copy: it lives in a
// bin folder whose sibling share/applications holds the program's desktop
// entry, as the package (or `cmake --install`) lays it out. A program run where
// it was built, or copied into a folder of its own, is not.
bool isInstalledCopy(const QString& programFolder);

// The data folder when none is given on the command line. An installed copy's
// own folder belongs to the system, so it keeps its data in the user's data
// folder (QStandardPaths::AppDataLocation); any other copy keeps them in its own
// folder, beside the program.
QString defaultDataFolder(const QString& programFolder);

} // namespace tillora
