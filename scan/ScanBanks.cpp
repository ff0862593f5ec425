#include "scan/BankScan.h"
#include "scan/LogFile.h"
#include "scan/PathJoin.h"

#include <algorithm>
#include <memory>

namespace banksift {

namespace {

constexpr auto ChunkSize = static_cast<std::int64_t>(ReadChunkSize);

} // namespace

std::optional<BankMap> ScanBanks(std::string_view directory, std::string_view name,
                                 const ScanProgress& progress) {
    const LogFile file(JoinPath(directory, name));
    const std::int64_t length = file.length();
    BankMap banks((length + BankSize - 1) / BankSize);
    // Every byte is read into before it is looked at, so the buffer is not zeroed first.
    const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(
        static_cast<std::size_t>(std::min(ChunkSize, length)));
    std::int64_t bankIndex = 0;

    for (std::int64_t offset = 0; offset < length;) {
        const auto chunk = std::span(buffer.get(),
                                     static_cast<std::size_t>(std::min(ChunkSize, length - offset)));
        file.read(offset, chunk);
        for (std::size_t bank = 0; bank < chunk.size(); bank += BankSize, ++bankIndex) {
            const auto size = std::min<std::size_t>(BankSize, chunk.size() - bank);
            if (IsBankUsed(chunk.subspan(bank, size)))
                banks.markUsed(bankIndex);
        }
        offset += static_cast<std::int64_t>(chunk.size());
        if (progress && !progress(offset, length))
            return std::nullopt;
    }
    return banks;
}

} // namespace banksift
