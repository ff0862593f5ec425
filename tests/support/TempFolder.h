#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace banksift::test {

// A fresh folder under the system's temporary directory, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();

    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

    std::filesystem::path write(const std::string& name,
                                const std::vector<unsigned char>& bytes) const;

private:
    std::filesystem::path path_;
};

// A log of the given number of bytes, all zero.
std::vector<unsigned char> ZeroLog(std::size_t size);

} // namespace banksift::test
