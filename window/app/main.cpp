#include "window/app/Form1.h"
#include "window/app/TerminationSignals.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BankSift"));
    QApplication::setApplicationVersion(QStringLiteral(BANKSIFT_VERSION));
    banksift::CloseWindowsOnTerminationSignals();
    banksift::Form1 form;
    form.show();
    return QApplication::exec();
}
