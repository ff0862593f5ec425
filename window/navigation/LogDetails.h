#pragma once

#include "window/navigation/FolderContents.h"

#include <QString>

namespace banksift {

// What tells one log from another in the log list: "2 MiB (2,097,152 bytes), written
// 2026-12-26 14:02:07", the time in the local zone; empty when the listing did not give them.
QString LogDetails(const ListedName& log);

} // namespace banksift
