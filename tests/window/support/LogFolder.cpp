/*
 * Builds test files and folders through Qt, by joining names to the temporary folder's path and
 * making missing parent folders on the way. Each method that creates something returns its full
 * path, ready to hand to the window.
 */
#include "LogFolder.h"

#include "window/navigation/NativeName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace banksift::test {

// Exactly, on Windows too, where the ANSI code page would change a name beyond ASCII.
QString LogFolder::path() const {
    return QtPathOf(folder_.str()).value_or(QString());
}

QString LogFolder::filePath(const QString& name) const {
    return ChildPath(path(), name);
}

QString ChildPath(const QString& folder, const QString& name) {
    return QDir::toNativeSeparators(folder + QLatin1Char('/') + name);
}

QString LogFolder::write(const QString& name, const QByteArray& bytes) const {
    const QString path = filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A short write throws just as a failed open does, so a test stops here instead of scanning a
    // truncated log.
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
        // The list {true, false} gives 8192 bytes, with 1 at offset 0 and 0 at offset 4096.
        bank[0] = isUsed ? '\1' : '\0';
        log += bank;
    }
    return log;
}

// The old directory is read before the body changes it, so objects that overlap must end in
// reverse order to restore the first one.
CurrentDirectory::CurrentDirectory(const QString& path) : previous_(QDir::currentPath()) {
    QDir::setCurrent(path);
}

CurrentDirectory::~CurrentDirectory() {
    QDir::setCurrent(previous_);
}

} // namespace banksift::test
