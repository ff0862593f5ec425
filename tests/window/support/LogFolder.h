#pragma once

#include "TempFolder.h"

#include <QByteArray>
#include <QString>
#include <string>

namespace banksift::test {

// A fresh temporary folder that tests fill with logs, other files and subfolders, by text or by
// the file system's bytes.
class LogFolder {
public:
    QString path() const;
    std::string nativePath() const { return folder_.str(); }
    // With the system's separators, as the window shows paths.
    QString filePath(const QString& name) const;

    // Writes name (slashes make subfolders) with the given bytes and returns its path.
    QString write(const QString& name, const QByteArray& bytes = {}) const;
    QString makeFolder(const QString& name) const;

    // The same by the file system's bytes, for names that are not UTF-8; returns the native path.
    std::string writeNative(const std::string& name, const QByteArray& bytes = {}) const;
    std::string makeFolderNative(const std::string& name) const;

private:
    TempFolder folder_;
};

// name (slashes make subfolders) inside folder, with the system's separators, as the window
// shows paths.
QString ChildPath(const QString& folder, const QString& name);

// The system's own reasons for a file and for a folder that are not there, as the window shows
// them.
QString MissingFileReason();
QString MissingFolderReason();

// A log of banks whose first byte is 1 when used.
QByteArray LogOfBanks(std::initializer_list<bool> used);

// Whether this Windows program runs under wine rather than on Windows itself.
bool RunsUnderWine();

// Makes path the process's current directory for as long as it lives.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const QString& path);
    ~CurrentDirectory();
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    QString previous_;
};

} // namespace banksift::test
