#pragma once

#include <QListWidget>

namespace banksift {

// The names of a directory's regular files, hidden ones left out, in file-manager order.
class FileList : public QListWidget {
    Q_OBJECT

public:
    explicit FileList(QWidget* parent = nullptr);

    // Lists path; when it cannot be listed, raises error and keeps the entries it had.
    bool setPath(const QString& path);

    QString entry(int index) const;

Q_SIGNALS:
    void error(const QString& message);
};

} // namespace banksift
