/*
 * Skips the program's name; an argc of 0 gives an empty list.
 */
#include "scan/NativeArguments.h"

namespace banksift {

std::vector<std::string> NativeArguments(int argc, char** argv) {
    return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

} // namespace banksift
