#pragma once

namespace tillora::test {

// Whether this run of a test program keeps the shop's data on the PostgreSQL
// test server instead of in HH.mdb: test programs registered with
// ALSO_ON_SERVER run a second time with --tillora-engine=server.
bool testsOnServer();
void setTestsOnServer(bool onServer);

} // namespace tillora::test

