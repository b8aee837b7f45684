#include "app/DataFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tillora {

bool isInstalledCopy(const QString& programFolder)
{
    const QDir bin(programFolder);
    if (bin.dirName() != QLatin1String("bin"))
        return false;
    const QString entry = QStringLiteral("../share/applications/%1.desktop").arg(QLatin1String(kDesktopId));
    return QFileInfo(bin.filePath(entry)).isFile();
}

QString defaultDataFolder(const QString& programFolder)
{
    if (!isInstalledCopy(programFolder))
        return programFolder;
    // Without a home folder there is no user's data folder; the program's own
    // folder then gets named in the message that it cannot be written.
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return userFolder.isEmpty() ? programFolder : userFolder;
}

} // namespace tillora
