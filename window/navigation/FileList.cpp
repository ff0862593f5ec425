#include "window/navigation/FileList.h"

#include "window/navigation/NativeName.h"

namespace banksift {

FileList::FileList(QWidget* parent) : QListWidget(parent) {
    setUniformItemSizes(true);
}

void FileList::setPath(std::string path, const std::vector<ListedName>& files) {
    clear();
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(files.size()));
    for (const ListedName& file : files)
        texts.append(file.text);
    addItems(texts); // one insertion: item by item, a folder of 100,000 files took seconds
    for (int i = 0; i < count(); ++i)
        item(i)->setData(NativeNameRole,
                         QByteArray::fromStdString(files[static_cast<std::size_t>(i)].native));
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
