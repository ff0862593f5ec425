#pragma once

#include "window/navigation/FolderContents.h"
#include "window/navigation/TimedListing.h"

#include <QListWidget>
#include <string>
#include <vector>

namespace banksift {

// The chain of folders from the root to the current path, then that path's subfolders. Each
// entry keeps its native path under NativeNameRole.
class DirectoryList : public QListWidget {
    Q_OBJECT

public:
    explicit DirectoryList(QWidget* parent = nullptr);

    // The current path as shown, and as the file system holds it.
    QString path() const;
    const std::string& nativePath() const { return path_; }

    // The files of the one listing that showed the current path.
    const std::vector<ListedName>& files() const { return files_; }

    // Lists the native path once and shows it, raising change when it is another folder than the
    // one listed; when it cannot be listed, or does not answer in time, raises error and keeps
    // what it showed.
    bool setPath(const std::string& path);

    // Why the last setPath failed when its folder did not answer in time; else empty.
    const QString& lastStall() const { return lastStall_; }

    // Where folders are read from; tests make one folder's listing fail.
    void setListingFunction(FolderReader listing);

    // Where every list made from now on reads folders from; empty restores ReadFolder. Tests
    // make the start folder's listing stall.
    static void setListingSource(FolderReader listing);

Q_SIGNALS:
    void change();
    void error(const QString& message);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showDirectory(const std::string& absolute, const std::vector<ListedName>& subdirectories);
    void openItem(const QListWidgetItem* item);
    void highlightShown();

    TimedListing listing_;
    std::string path_;
    std::vector<ListedName> files_;
    QString lastStall_;
    bool listed_ = false; // false while the start folder shows only its chain
    QListWidgetItem* shownItem_ = nullptr;
};

} // namespace banksift
