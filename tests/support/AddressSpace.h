#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace banksift::test {

// This process's address space in bytes, as an address-space limit counts it; -1 where the system
// does not say (it says in /proc/self/status).
inline std::int64_t AddressSpace() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmSize:"))
            return std::stoll(line.substr(7)) * 1024;
    return -1;
}

} // namespace banksift::test
