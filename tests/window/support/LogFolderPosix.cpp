/*
 * Makes test files and folders with POSIX calls from the raw bytes of a path, so no text
 * conversion can change a name on its way to the file system.
 */
#include "LogFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace banksift::test {

std::string LogFolder::writeNative(const std::string& name, const QByteArray& bytes) const {
    const std::string path = nativePath() + '/' + name;
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0)
        throw std::runtime_error("cannot make " + path);
    // The result is kept until the descriptor is closed, so the throw below cannot leak it.
    const bool written =
        ::write(file, bytes.constData(), static_cast<std::size_t>(bytes.size())) == bytes.size();
    ::close(file);
    if (!written)
        throw std::runtime_error("cannot write " + path);
    return path;
}

std::string LogFolder::makeFolderNative(const std::string& name) const {
    const std::string path = nativePath() + '/' + name;
    // Unlike makeFolder, this needs the parent to exist and throws when the folder is already
    // there.
    if (::mkdir(path.c_str(), 0755) != 0)
        throw std::runtime_error("cannot make " + path);
    return path;
}

bool RunsUnderWine() {
    return false;
}

QString MissingFileReason() {
    return QString::fromLocal8Bit(std::generic_category().message(ENOENT));
}

// POSIX gives ENOENT for a missing file and a missing folder alike.
QString MissingFolderReason() {
    return MissingFileReason();
}

} // namespace banksift::test
