/*
 * Drives the backup group of the settings window through a sales window opened by the OpenSales
 * fixture. Each case types a folder and a kept count, presses the save button, then checks the
 * last prompt shown and what BackupSettings reads back from the till's configuration file. A
 * second test signs in as an ordinary user and expects the group to be disabled and a direct save
 * to store nothing.
 */
#include "app/SalesWindow.h"
#include "settings/SettingsWindow.h"
#include "store/AutoBackup.h"
#include "support/SalesFixture.h"
#include "ui_SettingsWindow.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

using namespace tillora;
using namespace tillora::test;

namespace {

class BackupSettingsPage : public ::testing::Test, protected OpenSales {
protected:
    // Path of the configuration file in the data directory, read back after each save.
    QString conf() const { return QDir(h.dir.path()).filePath(QStringLiteral("tillora.conf")); }
};

} // namespace

TEST_F(BackupSettingsPage, TheFolderAndTheKeptNumberGoToTheTillsFile)
{
    open();
    const auto settings = window().createSettingsWindow();
    Ui::SettingsWindow& ui = settings->ui();
    EXPECT_TRUE(ui.分组框_自动备份->isEnabled());
    // The folder box starts empty, standing for the default folder, and the kept count starts at
    // its default of 30.
    EXPECT_EQ(ui.编辑框_备份文件夹->text(), QString());
    EXPECT_EQ(ui.数字框_保留份数->value(), 30);

    const QString usb = QDir(h.dir.path()).filePath(QStringLiteral("U盘/收银备份"));
    struct Case {
        QString typed;
        int keep;
        QString message;
        QString folder; // read back from tillora.conf
    };
    // An ordinary file, so a folder beneath it can never be created.
    QFile blocker(QDir(h.dir.path()).filePath(QStringLiteral("是文件")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const Case cases[] = {
        { usb, 7, QStringLiteral("保存成功！"), usb },
        // A folder that cannot be made is refused; the stored one stays.
        { blocker.fileName() + QStringLiteral("/备份"), 9, QStringLiteral("备份文件夹不能写入！"), usb },
        // Empty: the 备份 folder beside HH.mdb again.
        { QString(), 12, QStringLiteral("保存成功！"), QDir(h.dir.path()).filePath(QStringLiteral("备份")) },
    };
    // Tracks the kept count of the last successful save: the refused case leaves 7 stored, and the
    // third case then stores 12.
    int keep = 30;
    for (const Case& c : cases) {
        h.prompter.clear();
        ui.编辑框_备份文件夹->setText(c.typed);
        ui.数字框_保留份数->setValue(c.keep);
        ui.按钮_保存备份设置->click();
        ASSERT_FALSE(h.prompter.texts().empty());
        EXPECT_TRUE(h.prompter.texts().back().startsWith(c.message))
            << h.prompter.texts().back().toStdString();
        if (c.message == QStringLiteral("保存成功！"))
            keep = c.keep;
        const BackupSettings stored = BackupSettings::read(conf());
        EXPECT_EQ(stored.folder, c.folder);
        EXPECT_EQ(stored.keep, keep);
    }
    // Shows tab index 2 and saves a screenshot of the window into the screenshot directory.
    ui.高级选择夹1->setCurrentIndex(2);
    settings->show();
    const QString shots = QStringLiteral(SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(shots));
    EXPECT_TRUE(settings->grab().save(shots + QStringLiteral("/SettingsBackupGroup.png")));
}

TEST_F(BackupSettingsPage, AnOrdinaryUserCannotChangeThem)
{
    addUser(QStringLiteral("小王"), QStringLiteral("普通用户"));
    open(QStringLiteral("小王"));
    const auto settings = window().createSettingsWindow();
    EXPECT_FALSE(settings->ui().分组框_自动备份->isEnabled());
    // Calling the save method directly goes around the disabled group. The file must still gain no
    // backup/keep key.
    settings->saveBackupSettings();
    EXPECT_FALSE(QSettings(conf(), QSettings::IniFormat).contains(QStringLiteral("backup/keep")));
}
