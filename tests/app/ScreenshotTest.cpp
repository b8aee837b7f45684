#include "app/LoginWindow.h"
#include "app/SalesWindow.h"
#include "support/AppHarness.h"
#include "ui_LoginWindow.h"

#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QRawFont>
#include <gtest/gtest.h>

using namespace tillora;
using namespace tillora::test;

// Renders the start windows into PNG files of the build folder, for people to
// look at, and checks that the font the forms ask for (宋体) is drawn with an
// installed Chinese font that has every character of the labels' texts.
TEST(Screenshots, StartWindowsAreRendered)
{
    const QString folder = QStringLiteral(SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    Application::prepareToolkit();
    AppHarness h;
    ASSERT_EQ(h.start(), -1);
    LoginWindow* login = h.app->loginWindow();

    const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    for (const QLabel* label : { login->ui().标签_用户名, login->ui().标签_密码 }) {
        SCOPED_TRACE(label->objectName().toStdString());
        const QRawFont drawn = QRawFont::fromFont(label->font());
        ASSERT_TRUE(drawn.isValid());
        EXPECT_TRUE(chinese.contains(drawn.familyName(), Qt::CaseInsensitive))
            << drawn.familyName().toStdString();
        for (const QChar ch : label->text())
            EXPECT_TRUE(drawn.supportsCharacter(ch)) << QString(ch).toStdString();
    }
    EXPECT_TRUE(login->grab().save(folder + QStringLiteral("/LoginWindow.png")));
    login->login();
    ASSERT_NE(h.app->salesWindow(), nullptr);
    h.app->salesWindow()->showTime();
    EXPECT_TRUE(h.app->salesWindow()->grab().save(folder + QStringLiteral("/SalesWindow.png")));
}
