#include "support/Engine.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

// One QApplication for the whole test program, on the offscreen platform
// unless the caller chose another one. Each test program runs with a HOME of
// its own, so that per-user settings such as the default printer in
// ~/.cups/lpoptions or the shop's key file in ~/.config never leak between
// tests or into the user's own.
namespace tillora::test {

namespace {
bool g_onServer = false;
}

bool testsOnServer()
{
    return g_onServer;
}

void setTestsOnServer(bool onServer)
{
    g_onServer = onServer;
}

} // namespace tillora::test

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tillora-engine=server") == 0)
            tillora::test::setTestsOnServer(true);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (home.isValid()) {
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
