#include "app/TillSetup.h"

#include <QDir>
#include <QHostInfo>
#include <QSettings>

namespace tillora {

TillSetup TillSetup::read(const QString& dataDir, const QString& serverOption)
{
    TillSetup setup;
    setup.settingsFile = QDir(dataDir).filePath(fileName());
    const QSettings file(setup.settingsFile, QSettings::IniFormat);
    setup.server = serverOption.isEmpty() ? file.value(QStringLiteral("server")).toString().trimmed()
                                          : serverOption.trimmed();
    setup.till = file.value(QStringLiteral("till")).toString().trimmed();
    if (setup.till.isEmpty())
        setup.till = QHostInfo::localHostName();
    // The column holds at most 50 characters; a longer name is cut rather than
    // refusing every sale of the till.
    setup.till.truncate(50);
    return setup;
}

} // namespace tillora
