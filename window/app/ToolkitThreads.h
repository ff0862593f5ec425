#pragma once

namespace banksift {

// Qt paints large fills and converts large images on its global thread pool and waits until the
// pool is done. A pool thread that cannot be started, when the address space runs short, would
// leave the window waiting for good. So the pool's threads are started once, at the start, with
// small stacks, and kept: no paint ever needs a new thread. False when not one could be started;
// the window must not open then. Call once the application object exists, on its thread.
bool ReserveToolkitThreads();

} // namespace banksift
