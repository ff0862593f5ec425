/*
 * Lists a folder's files by name, replacing the old entries only after the new listing has
 * succeeded.
 */
#include "window/FileList.h"

#include "window/DirectoryListing.h"

namespace banksift {

FileList::FileList(QWidget* parent) : QListWidget(parent) { setUniformItemSizes(true); }

bool FileList::setPath(const QString& path) {
    const DirectoryListing listing = ListDirectory(path, ListFiles);
    if (!listing.error.isEmpty()) {
        Q_EMIT error(listing.error);
        return false;
    }
    clear();
    addItems(listing.files);
    return true;
}

QString FileList::entry(int index) const {
    const QListWidgetItem* found = item(index);
    // item() returns null for an index out of range, which gives an empty string here.
    return found ? found->text() : QString();
}

} // namespace banksift
