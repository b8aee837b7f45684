#pragma once

namespace bench {
// The automatic backup of a large file: how long one step holds the sales
// window, and the whole backup's time.
void runBackup();
}
