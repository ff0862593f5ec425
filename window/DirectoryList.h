#pragma once

#include <QListWidget>

namespace banksift {

// The chain of directories from the root to the current path, then that path's subdirectories.
class DirectoryList : public QListWidget {
    Q_OBJECT

public:
    explicit DirectoryList(QWidget* parent = nullptr);

    QString path() const { return path_; }

    // Shows path and raises change; when it cannot be listed, raises error and stays put.
    bool setPath(const QString& path);

Q_SIGNALS:
    void change();
    void error(const QString& message);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showDirectory(const QString& absolute, const QStringList& subdirectories);
    void openItem(const QListWidgetItem* item);

    QString path_;
};

} // namespace banksift
