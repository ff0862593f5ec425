#pragma once

namespace banksift {

// The cores this process may run on (its affinity), at least one.
int UsableCores() noexcept;

} // namespace banksift
