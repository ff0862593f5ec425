#include "scan/FileView.h"
#include "scan/LogFile.h"

namespace banksift {

// No view here: a view's fault on a shrunken file would need structured exception handling,
// which this compiler lacks, so files are read.
FileView::FileView(const LogFile&) noexcept {}

FileView::~FileView() = default;

void FileView::drop(std::span<const unsigned char>) const noexcept {}

bool detail::ReadViewedBy(void (*visit)(void* context), void* context) noexcept {
    visit(context);
    return true;
}

} // namespace banksift
