#include "cli/Run.h"
#include "cli/StandardStreams.h"
#include "scan/NativeArguments.h"

int main(int argc, char* argv[]) {
    using banksift::cli::StandardStream;
    StandardStream out(StandardStream::Which::Output);
    StandardStream errors(StandardStream::Which::Error);
    try {
        return banksift::cli::RunCli(banksift::NativeArguments(argc, argv), out, errors);
    } catch (const banksift::cli::ClosedPipe&) {
        banksift::cli::EndForClosedPipe();
    }
}
