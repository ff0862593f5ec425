/*
 * Turns the window program's arguments into a WindowCommand and answers those that need no main
 * window. ParseWindowArguments reads from left to right: help and version end it at once, while an
 * unknown option is noted and reading goes on. AnswerCommandLine then gives the text and returns
 * the exit status.
 */
#include "window/app/CommandLine.h"

#include "scan/ShownName.h"

#ifdef _WIN32
#include <QApplication>
#include <QMessageBox>
#else
#include <cstdio>
#endif

namespace banksift {

namespace {

constexpr const char* Usage =
    "Usage: banksift [LOG | FOLDER] [LOG...]\n"
    "Opens the BankSift window in the folder of LOG, with LOG chosen, or in FOLDER.\n"
    "With more logs, shows one report of all of them: a bank is unused only when\n"
    "every log calls it unused.\n"
    "\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n"
    "  --          take the argument after it as a path, even when it starts with -\n"
    "\n"
    "banksift-cli prints the same reports for notes and build scripts.\n";

constexpr const char* Version = "banksift " BANKSIFT_VERSION "\n";

std::string Refusal(const std::string& option) {
    return "banksift: unknown option '" + ShownName(option) + "'\n";
}

} // namespace

WindowCommand ParseWindowArguments(std::span<const std::string> arguments) {
    WindowCommand command;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        // The first "--" is dropped; a later one counts as a path, as does a lone "-" anywhere.
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
            if (argument == "-h" || argument == "--help")
                return {WindowCommand::Action::Help, {}, {}, {}};
            if (argument == "--version")
                return {WindowCommand::Action::Version, {}, {}, {}};
            // Keeps the first unknown option, but reads on because a later help or version still
            // wins: "-x --help" gives Help.
            if (command.action != WindowCommand::Action::Refuse)
                command = {WindowCommand::Action::Refuse, {}, argument, {}};
        } else if (!command.path) {
            command.path = argument;
        } else {
            command.more.push_back(argument);
        }
    }
    // Paths before the refused option went when command was replaced, but later ones were still
    // collected: "a.cdl -x b.cdl" arrives here with b.cdl as its path.
    if (command.action == WindowCommand::Action::Refuse) {
        command.path.reset();
        command.more.clear();
    }
    return command;
}

#ifdef _WIN32

// A window program has no console: the answer is a message box.
int AnswerCommandLine(const WindowCommand& command, int argc, char** argv) {
    // Message boxes need a live QApplication, so it is made before them and lasts until the
    // return.
    QApplication app(argc, argv);
    const QString title = QStringLiteral("BankSift");
    switch (command.action) {
    case WindowCommand::Action::Version:
        QMessageBox::information(nullptr, title, QString::fromUtf8(Version).trimmed());
        return 0;
    case WindowCommand::Action::Refuse:
        QMessageBox::warning(nullptr, title,
                             QString::fromStdString(Refusal(command.refused) + "\n" + Usage));
        return 2;
    default:
        QMessageBox::information(nullptr, title, QString::fromUtf8(Usage));
        return 0;
    }
}

#else

int AnswerCommandLine(const WindowCommand& command, int /*argc*/, char** /*argv*/) {
    const bool refused = command.action == WindowCommand::Action::Refuse;
    std::string text = command.action == WindowCommand::Action::Version ? Version : Usage;
    if (refused)
        text = Refusal(command.refused) + Usage;
    std::FILE* stream = refused ? stderr : stdout;
    // fputs may only fill the buffer; the flush brings out a failed write, such as one to a full
    // disk.
    const bool written = std::fputs(text.c_str(), stream) >= 0 && std::fflush(stream) == 0;
    if (refused)
        return 2;
    // Help or version text that could not be written gives 3, while a refusal has already returned
    // 2 whether or not its text got out.
    return written ? 0 : 3;
}

#endif

} // namespace banksift
