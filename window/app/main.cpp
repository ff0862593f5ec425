#include "scan/NativeArguments.h"
#include "window/app/CommandLine.h"
#include "window/app/Form1.h"
#include "window/app/TerminationSignals.h"
#include "window/app/ToolkitThreads.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    const banksift::WindowCommand command =
        banksift::ParseWindowArguments(banksift::NativeArguments(argc, argv));
    // Every option is BankSift's: the toolkit sees the program's name alone.
    int toolkitArgc = 1;
    if (command.action != banksift::WindowCommand::Action::Open)
        return banksift::AnswerCommandLine(command, toolkitArgc, argv);
    QApplication app(toolkitArgc, argv);
    QApplication::setApplicationName(QStringLiteral("BankSift"));
    QApplication::setApplicationVersion(QStringLiteral(BANKSIFT_VERSION));
    if (!banksift::ReserveToolkitThreads()) {
        std::fputs("BankSift: not enough memory to start a thread\n", stderr);
        return 1;
    }
    banksift::CloseWindowsOnTerminationSignals();
    banksift::Form1 form;
    form.show();
    // A log or folder given, as a file manager does; more logs join the first one's report.
    if (command.path)
        form.openPaths(*command.path, command.more);
    return banksift::ExitStatus(QApplication::exec());
}
