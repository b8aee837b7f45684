#pragma once

#include <gtest/gtest.h>

namespace tillora::test {

// Whether this run of a test program keeps the shop's data on the PostgreSQL
// test server instead of in HH.mdb: test programs registered with
// ALSO_ON_SERVER run a second time with --tillora-engine=server.
bool testsOnServer();
void setTestsOnServer(bool onServer);

} // namespace tillora::test

// For a test of what only the single till's file does (its folder, its file
// name, the engine's own statements): skipped when the data is on the server.
#define TILLORA_FILE_ONLY()                                                                                  \
    do {                                                                                                     \
        if (::tillora::test::testsOnServer())                                                                \
            GTEST_SKIP() << "a behaviour of the single till's file";                                         \
    } while (false)
