/*
 * Gives a test a folder of its own and fills it with files. The constructor makes the folder under
 * a random name, write puts files in it, and the destructor removes the whole tree.
 */
#include "TempFolder.h"

#include <fstream>
#include <random>
#include <stdexcept>

namespace banksift::test {

TempFolder::TempFolder() {
    std::random_device seed;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("banksift-" + std::to_string(seed()));
        // False means the name is already taken, so another number is tried; other failures throw.
        if (std::filesystem::create_directory(candidate)) {
            path_ = std::move(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // A test may have taken its own rights to the folder away, and remove_all could not empty it
    // then. Both calls take an error code because a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempFolder::write(const std::string& name,
                                        const std::vector<unsigned char>& bytes) const {
    const auto file = path_ / name;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    return file;
}

std::vector<unsigned char> ZeroLog(std::size_t size) {
    return std::vector<unsigned char>(size, 0);
}

} // namespace banksift::test
