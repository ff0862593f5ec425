#pragma once

namespace banksift {

// SIGTERM, SIGINT and SIGHUP close the windows as the user would, so the program ends cleanly.
// Call once, after the application object exists.
void CloseWindowsOnTerminationSignals();

} // namespace banksift
