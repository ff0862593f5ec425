#include "cli/Run.h"
#include "cli/StandardStreams.h"
#include "scan/FileView.h"

int main(int argc, char* argv[]) {
    using banksift::cli::StandardStream;
    StandardStream out(StandardStream::Which::Output);
    StandardStream errors(StandardStream::Which::Error);
    // The process ends once the report is out.
    banksift::FileView::LeaveViewsToExit();
    try {
        return banksift::cli::RunCli(banksift::cli::NativeArguments(argc, argv), out, errors);
    } catch (const banksift::cli::ClosedPipe&) {
        banksift::cli::EndForClosedPipe();
    }
}
