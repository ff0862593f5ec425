#include "LogFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace banksift::test {

LogFolder::LogFolder() {
    if (!dir_.isValid())
        throw std::runtime_error("cannot make a temporary folder");
}

// Removed by bytes: QTemporaryDir cannot remove names that are not UTF-8.
LogFolder::~LogFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(nativePath()), ignored);
}

std::string LogFolder::writeNative(const std::string& name, const QByteArray& bytes) const {
    const std::string path = nativePath() + '/' + name;
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0)
        throw std::runtime_error("cannot make " + path);
    const bool written =
        ::write(file, bytes.constData(), static_cast<std::size_t>(bytes.size())) == bytes.size();
    ::close(file);
    if (!written)
        throw std::runtime_error("cannot write " + path);
    return path;
}

std::string LogFolder::makeFolderNative(const std::string& name) const {
    const std::string path = nativePath() + '/' + name;
    if (::mkdir(path.c_str(), 0755) != 0)
        throw std::runtime_error("cannot make " + path);
    return path;
}

std::string LogFolder::nativePath() const {
    return QFile::encodeName(dir_.path()).toStdString();
}

QString LogFolder::write(const QString& name, const QByteArray& bytes) const {
    const QString path = dir_.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    return path;
}

QString LogFolder::makeFolder(const QString& name) const {
    const QString path = dir_.filePath(name);
    QDir().mkpath(path);
    return path;
}

QByteArray LogOfBanks(std::initializer_list<bool> used) {
    QByteArray log;
    for (const bool isUsed : used) {
        QByteArray bank(4096, '\0');
        bank[0] = isUsed ? '\1' : '\0';
        log += bank;
    }
    return log;
}

CurrentDirectory::CurrentDirectory(const QString& path) : previous_(QDir::currentPath()) {
    QDir::setCurrent(path);
}

CurrentDirectory::~CurrentDirectory() {
    QDir::setCurrent(previous_);
}

} // namespace banksift::test
