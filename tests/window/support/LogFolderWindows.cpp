/*
 * Makes test files and folders with the wide Windows calls from a path held as bytes. Both methods
 * join the name with a backslash and pass the result through SystemPathOf, which throws on a path
 * that cannot be converted, before anything is created.
 */
#include "LogFolder.h"
#include "scan/SystemPath.h"

#include <stdexcept>
#include <windows.h>

namespace banksift::test {

namespace {

// Through the \\?\ form, so names Explorer could not make (a final dot, COM1, an unpaired
// surrogate) and paths of any length are made as they are.
std::wstring SystemPathOf(const std::string& path) {
    const SystemPath system = ToSystemPath(path);
    if (system.error != 0)
        throw std::runtime_error("not a path: " + path);
    return system.path;
}

} // namespace

std::string LogFolder::writeNative(const std::string& name, const QByteArray& bytes) const {
    const std::string path = nativePath() + '\\' + name;
    // Share mode 0 keeps others from opening the file until the handle is closed, and
    // CREATE_ALWAYS empties a file that already exists.
    const HANDLE file = ::CreateFileW(SystemPathOf(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot make " + path);
    DWORD written = 0;
    // A write counts only when every byte went out, and the handle is closed before a failure
    // throws.
    const bool complete =
        ::WriteFile(file, bytes.constData(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == static_cast<DWORD>(bytes.size());
    ::CloseHandle(file);
    if (!complete)
        throw std::runtime_error("cannot write " + path);
    return path;
}

std::string LogFolder::makeFolderNative(const std::string& name) const {
    const std::string path = nativePath() + '\\' + name;
    if (!::CreateDirectoryW(SystemPathOf(path).c_str(), nullptr))
        throw std::runtime_error("cannot make " + path);
    return path;
}

bool RunsUnderWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    // Wine's ntdll exports this function and Windows' own does not. GetModuleHandleW adds no
    // reference, so there is nothing to release.
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

QString MissingFileReason() {
    return QString::fromStdString(SystemMessage(ERROR_FILE_NOT_FOUND));
}

// Windows has separate codes for a missing file and a missing folder, so the two texts can differ.
QString MissingFolderReason() {
    return QString::fromStdString(SystemMessage(ERROR_PATH_NOT_FOUND));
}

} // namespace banksift::test
