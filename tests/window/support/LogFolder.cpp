#include "LogFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace banksift::test {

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

QString LogFolder::path() const {
    return QFile::decodeName(QByteArray::fromStdString(folder_.str()));
}

QString LogFolder::write(const QString& name, const QByteArray& bytes) const {
    const QString path = filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    return path;
}

QString LogFolder::makeFolder(const QString& name) const {
    const QString path = filePath(name);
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
