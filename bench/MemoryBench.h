#pragma once

namespace bench {
// The program's resident memory after 100 and after 10,000 sales entered and saved
// through the sales window in one run.
void runMemory();
}
