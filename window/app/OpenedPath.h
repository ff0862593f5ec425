#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QMimeData;

namespace banksift {

// Where a path handed to the program leads: a folder to show and the log to choose there.
struct OpenedPath {
    std::string folder; // native and absolute
    std::string log;    // the native name of the log in folder; empty for a folder alone
    QString error;      // empty when the path leads somewhere; else what was wrong, for the user
};

// A folder leads to itself; a readable log to its folder and itself; anything else nowhere.
OpenedPath ResolveOpenedPath(std::string_view native);

// The native path of the first local file among dropped data; none when it holds none.
std::optional<std::string> DroppedPath(const QMimeData& data);

// The native paths of every local file among dropped data, in order.
std::vector<std::string> DroppedPaths(const QMimeData& data);

} // namespace banksift
