/*
 * Checks isInstalledCopy and defaultDataFolder against layouts of files and folders built under a
 * fresh temporary root. In the table, a copy counts as installed only when its folder is a bin
 * folder whose prefix holds kEntry as a file, so neighbouring look-alikes count as not installed.
 * An installed copy is expected to use the user's AppDataLocation folder, and any other copy its
 * own program folder.
 */
#include "app/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tillora;

namespace {

// Relative to a prefix: each layout puts it under the prefix that also holds the program's bin
// folder.
const QString kEntry = QStringLiteral("share/applications/example.tillora.Tillora.desktop");

// A layout of folders and files under a temporary root, and the folder the
// program runs from in it.
struct Layout {
    const char* name;
    QStringList files; // relative to the root
    QStringList folders; // relative to the root
    QString programFolder; // relative to the root
    // The expected answer of isInstalledCopy; it also picks which folder defaultDataFolder must
    // return.
    bool installed;
};

TEST(DataFolder, InstalledCopiesKeepTheirDataInTheUsersFolderAndOthersBesideThemselves)
{
    // The last three layouts each break one condition of the first: another entry's name, a folder
    // in the entry's place, or a program folder that is not bin.
    const Layout layouts[] = {
        { "installed by the package", { QStringLiteral("usr/") + kEntry }, {}, QStringLiteral("usr/bin"),
            true },
        { "installed under another prefix", { QStringLiteral("opt/tillora/") + kEntry }, {},
            QStringLiteral("opt/tillora/bin"), true },
        { "run where it was built", { QStringLiteral("build/src/tillora") }, {}, QStringLiteral("build/src"),
            false },
        { "copied into a bin folder of its own", { QStringLiteral("shop/bin/tillora") }, {},
            QStringLiteral("shop/bin"), false },
        { "beside another program's desktop entry",
            { QStringLiteral("usr/share/applications/org.example.Other.desktop") }, {},
            QStringLiteral("usr/bin"), false },
        { "with the entry's name taken by a folder", {}, { QStringLiteral("usr/") + kEntry },
            QStringLiteral("usr/bin"), false },
        { "entry present but the program not in bin", { QStringLiteral("usr/") + kEntry }, {},
            QStringLiteral("usr/lib/tillora"), false },
    };
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // An empty user folder would let an installed layout pass while defaultDataFolder returned
    // nothing.
    ASSERT_FALSE(userFolder.isEmpty());
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        // A root of its own per layout, so one layout's files cannot sway the next.
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QDir dir(root.path());
        for (const QString& file : layout.files) {
            // The parent folders are made first, because opening a file for writing does not
            // create them.
            ASSERT_TRUE(dir.mkpath(QFileInfo(dir.filePath(file)).path()));
            QFile entry(dir.filePath(file));
            // Opening for writing creates an empty file; only its existence is looked at.
            ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        }
        for (const QString& folder : layout.folders)
            ASSERT_TRUE(dir.mkpath(folder));
        // Made even when no file lies in it, so both functions see a real folder.
        ASSERT_TRUE(dir.mkpath(layout.programFolder));
        const QString programFolder = dir.filePath(layout.programFolder);

        EXPECT_EQ(isInstalledCopy(programFolder), layout.installed);
        EXPECT_EQ(defaultDataFolder(programFolder), layout.installed ? userFolder : programFolder);
    }
}

} // namespace
