#pragma once

// Read before each window test's own code (see tests/window/CMakeLists.txt). Qt's QTRY_VERIFY and
// QTRY_COMPARE give up after 5 s, a bound that a loaded machine or a sanitizer's build can miss
// where nothing is wrong; these wait far longer, and a condition that holds still ends the wait
// at once.
#include <QTest>

namespace banksift::test {
inline constexpr int LongWait = 30000; // ms; a failed wait takes three times as long to report
} // namespace banksift::test

#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, banksift::test::LongWait)
#define QTRY_VERIFY2(expr, message)                                                                \
    QTRY_VERIFY2_WITH_TIMEOUT(expr, message, banksift::test::LongWait)
#define QTRY_COMPARE(expr, expected)                                                               \
    QTRY_COMPARE_WITH_TIMEOUT(expr, expected, banksift::test::LongWait)
