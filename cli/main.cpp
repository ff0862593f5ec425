#include "cli/Run.h"
#include "cli/StandardStreams.h"
#include "scan/NativeArguments.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char* argv[]) {
#ifdef __GLIBC__
    // One heap for every thread: a scan's helpers allocate nothing, but freeing its thread's
    // state as each ends would map and trim a heap of its own while the others still read.
    ::mallopt(M_ARENA_MAX, 1);
#endif
    using banksift::cli::StandardStream;
    StandardStream out(StandardStream::Which::Output);
    StandardStream errors(StandardStream::Which::Error);
    try {
        return banksift::cli::RunCli(banksift::NativeArguments(argc, argv), out, errors);
    } catch (const banksift::cli::ClosedPipe&) {
        banksift::cli::EndForClosedPipe();
    }
}
