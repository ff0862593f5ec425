#pragma once

namespace banksift {

// SIGTERM, SIGINT and SIGHUP close the windows as the user would, so the program ends cleanly.
// Call once, after the application object exists.
void CloseWindowsOnTerminationSignals();

// The status to end with: 128 + n once termination signal n closed the windows, as a shell
// reports a program that a signal ended; otherwise the event loop's own.
int ExitStatus(int eventLoopStatus);

} // namespace banksift
