/*
 * Checks the exact text that a native file name becomes as a JSON string and as a CSV field, for
 * plain, accented, quoted and malformed names.
 */
#include "scan/FreeSpaceText.h"
#include "scan/JsonText.h"

#include <gtest/gtest.h>
#include <string>

namespace banksift::cli {
namespace {

// Names reach JSON and CSV so that every name reads back as its own bytes.
TEST(FormatsTest, NamesInJsonAndCsv) {
    const struct {
        const char* name;
        std::string native;
        std::string json;
        std::string csv;
    } cases[] = {
        {"plain", "game.cdl", "\"game.cdl\"", "game.cdl"},
        {"UTF-8", "caf\xC3\xA9.cdl", "\"caf\xC3\xA9.cdl\"", "caf\xC3\xA9.cdl"},
        {"a newline and a tab", "a\nb\t.cdl", "\"a\\u000Ab\\u0009.cdl\"", "\"a\nb\t.cdl\""},
        {"quotes and a backslash", "a\"b\\c,d", "\"a\\\"b\\\\c,d\"", "\"a\"\"b\\c,d\""},
#ifndef _WIN32
        {"Latin-1", "caf\xE9.cdl", "\"caf\\uDCE9.cdl\"", "caf\xE9.cdl"},
#else
        {"an unpaired surrogate", "caf\xED\xA0\x80.cdl", "\"caf\\uD800.cdl\"",
         "caf\xED\xA0\x80.cdl"},
#endif
    };
    for (const auto& c : cases) {
        // Both functions append, so each row starts from empty strings.
        std::string json;
        AppendJsonString(json, c.native);
        EXPECT_EQ(json, c.json) << c.name;
        std::string csv;
        FreeSpaceText::AppendCsvField(csv, c.native);
        EXPECT_EQ(csv, c.csv) << c.name;
    }
}

} // namespace
} // namespace banksift::cli
