#include "window/navigation/FileList.h"

#include "window/navigation/NativeName.h"

namespace banksift {

FileList::FileList(QWidget* parent) : QListWidget(parent) {
    setUniformItemSizes(true);
}

void FileList::setPath(std::string path, const std::vector<ListedName>& files) {
    clear();
    for (const ListedName& file : files) {
        auto* item = new QListWidgetItem(file.text, this);
        item->setData(NativeNameRole, QByteArray::fromStdString(file.native));
    }
    path_ = std::move(path);
}

QString FileList::entry(int index) const {
    const QListWidgetItem* found = item(index);
    return found ? found->text() : QString();
}

std::string FileList::nativeEntry(int index) const {
    const QListWidgetItem* found = item(index);
    return found ? found->data(NativeNameRole).toByteArray().toStdString() : std::string();
}

} // namespace banksift
