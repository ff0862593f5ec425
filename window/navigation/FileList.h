#pragma once

#include "window/navigation/FolderContents.h"

#include <QListWidget>
#include <string>

namespace banksift {

// The names of a folder's regular files, hidden ones left out, in file-manager order; each entry
// keeps its native name under NativeNameRole, and a log its size and time (LogDetails) as its
// tooltip.
class FileList : public QListWidget {
    Q_OBJECT

public:
    explicit FileList(QWidget* parent = nullptr);

    // Takes the files of the listing that Dir1 read for path; no second listing of the folder.
    void setPath(std::string path, const std::vector<ListedName>& files);

    const std::string& path() const { return path_; }

    QString entry(int index) const;
    std::string nativeEntry(int index) const;
    // The entry's size and last write time, as the listing gave them; empty when it did not.
    QString details(int index) const;

private:
    std::string path_;
};

} // namespace banksift
