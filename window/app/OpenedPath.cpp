/*
 * Turns a path or a drop into something the window can show. ResolveOpenedPath first makes the
 * path absolute and tidies its text, then asks the disk: a folder ends the search, while anything
 * else must open as a log and also carry a log's name. A ScanError met on the way becomes the
 * result's error text. DroppedPaths supplies native paths from a drop, and DroppedPath takes the
 * first of them.
 */
#include "window/app/OpenedPath.h"

#include "scan/LogFile.h"
#include "scan/ScanError.h"
#include "window/navigation/LogName.h"
#include "window/navigation/NativeName.h"
#include "window/scanning/ScanErrorMessage.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <system_error>

namespace banksift {

OpenedPath ResolveOpenedPath(std::string_view native) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path path = FileSystemPath(native);
    if (!path.empty() && !path.is_absolute()) {
        // On failure the path stays relative and the checks below judge it as it stands.
        fs::path absolute = fs::absolute(path, error);
        if (!error)
            path = std::move(absolute);
    }
    path = path.lexically_normal();
    // A bare root has no filename either, but no relative path, so it is left whole.
    if (path.has_relative_path() && !path.has_filename())
        path = path.parent_path(); // "games/" names the folder games
    const std::string full = NativeString(path);
    // An error counts as no folder here, so opening the log below gets to say what is wrong.
    if (fs::is_directory(path, error))
        return {full, {}, {}};
    try {
        const LogFile log(full); // readable, and a regular file
    } catch (const ScanError& failure) {
        return {{}, {}, DescribeScanError(failure)};
    }
    const std::string name = NativeString(path.filename());
    if (!IsLogName(name))
        return {{},
                {},
                QStringLiteral("Cannot open %1: it is not a code/data log (.cdl)")
                    .arg(ShownText(full))};
    return {NativeString(path.parent_path()), name, {}};
}

std::vector<std::string> DroppedPaths(const QMimeData& data) {
    std::vector<std::string> paths;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile())
            continue;
#ifdef _WIN32
        paths.push_back(NativeFromText(QDir::toNativeSeparators(url.toLocalFile())));
#else
        // The URL's own bytes, so that a name that is not UTF-8 arrives as the file system holds
        // it.
        paths.push_back(
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
#endif
    }
    return paths;
}

std::optional<std::string> DroppedPath(const QMimeData& data) {
    std::vector<std::string> paths = DroppedPaths(data);
    if (paths.empty())
        return std::nullopt;
    return std::move(paths.front());
}

} // namespace banksift
