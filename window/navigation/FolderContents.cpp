#include "window/navigation/FolderContents.h"

#include "window/navigation/FolderEntries.h"
#include "window/navigation/NativeName.h"
#include "window/threads/BlockingCall.h"

#include <QCollator>
#include <algorithm>
#include <system_error>

namespace banksift {

namespace {

constexpr std::size_t KeysBetweenNotes = 1024;

QString FailureMessage(std::string_view path, const std::error_code& error) {
    return QStringLiteral("Cannot open the folder %1: %2")
        .arg(ShownText(path), DescribeFolderError(error));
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
    for (ListedName& name : names) {
        keyed.push_back({collator.sortKey(name.text), std::move(name)});
        if (keyed.size() % KeysBetweenNotes == 0)
            NoteBlockingCallProgress(); // a long sort is no folder that stopped answering
    }
    std::size_t comparisons = 0;
    std::sort(keyed.begin(), keyed.end(), [&comparisons](const Keyed& a, const Keyed& b) {
        if (++comparisons % (KeysBetweenNotes * 16) == 0)
            NoteBlockingCallProgress();
        const int order = a.key.compare(b.key);
        if (order != 0)
            return order < 0;
        if (a.name.text != b.name.text)
            return a.name.text < b.name.text;
        return a.name.native < b.name.native;
    });
    // Back from the end, each key freed as its name goes: for a huge folder this takes long
    // enough on a busy machine to need its own signs of progress.
    for (std::size_t i = keyed.size(); i-- > 0;) {
        names[i] = std::move(keyed[i].name);
        keyed.pop_back();
        if (i % KeysBetweenNotes == 0)
            NoteBlockingCallProgress();
    }
}

FolderContents ReadFolder(std::string_view path) {
    FolderEntries entries = ListFolderEntries(path);
    FolderContents listing;
    if (entries.error) {
        listing.error = FailureMessage(path, entries.error);
        return listing;
    }
    NoteBlockingCallProgress();
    listing.directories = std::move(entries.directories);
    listing.files = std::move(entries.files);
    SortNames(listing.directories);
    SortNames(listing.files);
    return listing;
}

} // namespace banksift
