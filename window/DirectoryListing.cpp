/*
 * Reads one directory into sorted lists of visible folders and files. Names pass from the file
 * system's form to QString as they are read, hidden ones are skipped, and the rest are sorted once
 * at the end. Failures are returned as text in the listing and not thrown, so callers must look at
 * error before they use the names.
 */
#include "window/DirectoryListing.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace banksift {

namespace {

namespace fs = std::filesystem;

QString FailureMessage(const QString& path, const std::error_code& error) {
    // Both values go in with one call, so a folder whose name contains %2 does not upset the
    // message.
    return QStringLiteral("Cannot open the folder %1: %2")
        .arg(path, QString::fromLocal8Bit(error.message()));
}

fs::path ToFsPath(const QString& path) {
#ifdef _WIN32
    return {path.toStdWString()};
#else
    return {QFile::encodeName(path).toStdString()};
#endif
}

QString FromFsName(const fs::path& name) {
#ifdef _WIN32
    return QString::fromStdWString(name.wstring());
#else
    return QFile::decodeName(QByteArray::fromStdString(name.string()));
#endif
}

// Windows keeps hidden as a file attribute, while elsewhere a leading dot in the name decides.
bool IsHidden(const fs::path& entry, const QString& name) {
#ifdef _WIN32
    return QFileInfo(QString::fromStdWString(entry.wstring())).isHidden();
#else
    (void)entry;
    return name.startsWith(QLatin1Char('.'));
#endif
}

} // namespace

void SortNames(QStringList& names) {
    // The C locale collates by code point and ignores numeric mode; any real language does not.
    const QLocale system = QLocale::system();
    QCollator collator(system.language() == QLocale::C ? QLocale(QLocale::English) : system);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    struct Keyed {
        QCollatorSortKey key;
        QString name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(static_cast<std::size_t>(names.size()));
    // Braces evaluate from left to right, so the key is made before the name is moved away. With
    // numeric mode on, bank2 sorts before bank10.
    for (QString& name : names)
        keyed.push_back({collator.sortKey(name), std::move(name)});
    // Names equal to the collator keep a fixed order by their code points.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const int order = a.key.compare(b.key);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    for (qsizetype i = 0; i < names.size(); ++i)
        names[i] = std::move(keyed[static_cast<std::size_t>(i)].name);
}

DirectoryListing ListDirectory(const QString& path, unsigned wanted) {
    DirectoryListing listing;
    std::error_code error;
    fs::directory_iterator entries(ToFsPath(path), error);
    // A failed open skips the loop, and a failed step ends it. Both leave error set for the check
    // below.
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::directory_entry& entry = *entries;
        const QString name = FromFsName(entry.path().filename());
        if (IsHidden(entry.path(), name))
            continue;
        std::error_code ignored; // an entry that vanished or cannot be examined is left out
        // The test follows symbolic links, so a link to a folder is listed as a folder.
        if (entry.is_directory(ignored)) {
            if (wanted & ListDirectories)
                listing.directories.append(name);
        } else if ((wanted & ListFiles) && entry.is_regular_file(ignored)) {
            listing.files.append(name);
        }
    }
    if (error) {
        // Names read before the failure are dropped, so a listing holds either names or an error.
        listing = {};
        listing.error = FailureMessage(path, error);
        return listing;
    }
    SortNames(listing.directories);
    SortNames(listing.files);
    return listing;
}

} // namespace banksift
