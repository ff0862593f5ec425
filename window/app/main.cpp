#include "window/app/Form1.h"
#include "window/app/OpenedPath.h"
#include "window/app/TerminationSignals.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BankSift"));
    QApplication::setApplicationVersion(QStringLiteral(BANKSIFT_VERSION));
    banksift::CloseWindowsOnTerminationSignals();
    banksift::Form1 form;
    form.show();
    // A log or folder given, as a file manager does: the first counts.
    if (const std::optional<std::string> path = banksift::FirstArgument(argc, argv))
        form.openPath(*path);
    return banksift::ExitStatus(QApplication::exec());
}
