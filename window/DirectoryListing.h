#pragma once

#include <QString>
#include <QStringList>

namespace banksift {

// The visible subdirectories and regular files of one directory, each in file-manager order.
struct DirectoryListing {
    QStringList directories;
    QStringList files;
    QString error; // empty when the directory was read; else says which and why
};

// Which entries a listing collects; each control asks only for what it shows.
enum ListedEntries : unsigned { ListDirectories = 1, ListFiles = 2 };

DirectoryListing ListDirectory(const QString& path, unsigned wanted = ListDirectories | ListFiles);

// Case-insensitive, with runs of digits compared as numbers.
void SortNames(QStringList& names);

} // namespace banksift
