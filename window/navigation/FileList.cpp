/*
 * Fills a list widget from a folder listing that was already read, then answers by row from the
 * items themselves, so a row's text, native name and tooltip stay together.
 */
#include "window/navigation/FileList.h"

#include "window/navigation/LogDetails.h"
#include "window/navigation/NativeName.h"

namespace banksift {

FileList::FileList(QWidget* parent) : QListWidget(parent) {
    setUniformItemSizes(true);
}

void FileList::setPath(std::string path, const std::vector<ListedName>& files) {
    clear();
    // Each item's data set before it joins the list: set after, each costs a pass over the list.
    for (const ListedName& file : files) {
        auto* item = new QListWidgetItem(file.text);
        item->setData(NativeNameRole, QByteArray::fromStdString(file.native));
        // An empty log, size 0, still gets its tooltip; a size of -1 means the listing gave none.
        if (file.size >= 0)
            item->setToolTip(LogDetails(file));
        addItem(item);
    }
    path_ = std::move(path);
}

QString FileList::entry(int index) const {
    const QListWidgetItem* found = item(index);
    // item() gives null for a row out of range, such as -1 when no row is current.
    return found ? found->text() : QString();
}

QString FileList::details(int index) const {
    const QListWidgetItem* found = item(index);
    return found ? found->toolTip() : QString();
}

std::string FileList::nativeEntry(int index) const {
    const QListWidgetItem* found = item(index);
    return found ? found->data(NativeNameRole).toByteArray().toStdString() : std::string();
}

} // namespace banksift
