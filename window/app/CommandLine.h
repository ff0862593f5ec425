#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace banksift {

// What the window's command line asks for.
struct WindowCommand {
    enum class Action { Open, Help, Version, Refuse };
    Action action = Action::Open;
    std::optional<std::string> path; // Open: the log or folder given, native; none for none
    std::string refused;             // Refuse: the option that was not understood, native
    std::vector<std::string> more;   // Open: the logs given after the first, for its report
};

// The arguments after the program's name: -h or --help, --version, and the paths, which "--" lets
// start with "-"; any other option is refused. The first path is opened; logs after it join its
// report.
WindowCommand ParseWindowArguments(std::span<const std::string> arguments);

// Answers help, version or a refusal without the main window: on the console where a program has
// one, in a message box on Windows. Returns the exit status: 0, or 2 for a refusal.
int AnswerCommandLine(const WindowCommand& command, int argc, char** argv);

} // namespace banksift
