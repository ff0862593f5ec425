#include "window/navigation/FolderContents.h"

#include "window/navigation/NativeName.h"

#include <QCollator>
#include <algorithm>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace banksift {

namespace {

namespace fs = std::filesystem;

QString FailureMessage(std::string_view path, const std::error_code& error) {
    return QStringLiteral("Cannot open the folder %1: %2")
        .arg(ShownText(path), QString::fromLocal8Bit(error.message()));
}

// Hidden entries are not listed, nor on Windows system files.
bool IsLeftOut(const fs::path& entry) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(entry.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
#else
    return entry.filename().native().starts_with('.');
#endif
}

} // namespace

void SortNames(std::vector<ListedName>& names) {
    // The C locale collates by code point and ignores numeric mode; any real language does not.
    const QLocale system = QLocale::system();
    QCollator collator(system.language() == QLocale::C ? QLocale(QLocale::English) : system);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    struct Keyed {
        QCollatorSortKey key;
        ListedName name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(names.size());
    for (ListedName& name : names)
        keyed.push_back({collator.sortKey(name.text), std::move(name)});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const int order = a.key.compare(b.key);
        if (order != 0)
            return order < 0;
        if (a.name.text != b.name.text)
            return a.name.text < b.name.text;
        return a.name.native < b.name.native;
    });
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = std::move(keyed[i].name);
}

FolderContents ReadFolder(std::string_view path) {
    FolderContents listing;
    std::error_code error;
    fs::directory_iterator entries(FileSystemPath(path), error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::directory_entry& entry = *entries;
        if (IsLeftOut(entry.path()))
            continue;
        std::string native = NativeString(entry.path().filename());
        QString text = ShownText(native);
        std::error_code ignored; // an entry that vanished or cannot be examined is left out
        if (entry.is_directory(ignored))
            listing.directories.push_back({std::move(native), std::move(text)});
        else if (entry.is_regular_file(ignored))
            listing.files.push_back({std::move(native), std::move(text)});
    }
    if (error) {
        listing = {};
        listing.error = FailureMessage(path, error);
        return listing;
    }
    SortNames(listing.directories);
    SortNames(listing.files);
    return listing;
}

} // namespace banksift
