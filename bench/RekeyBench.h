#pragma once

namespace bench {
// Putting a large file under a new shop key: the whole change the user waits
// for, and its copy and re-keying apart.
void runRekey();
}
