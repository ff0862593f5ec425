/*
 * Checks the text ShownName makes of a file name, and that NativeOfShown turns that text back into
 * the same name. Both tests walk a table and check each row in both directions, so an escape that
 * looks right but cannot be undone still fails. The byte-level rows depend on the platform.
 */
#include "scan/ShownName.h"

#include "ShownNameReader.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace banksift {
namespace {

using test::NativeOfShown;

// What a console shows of a name: readable text as it is, and everything that would hide or fake
// part of it as an escape.
TEST(ShownNameTest, EscapesWhatWouldHideOrFake) {
    const struct {
        const char* name;
        std::string native;
        std::string shown;
    } cases[] = {
        {"plain", "game.cdl", "game.cdl"},
        {"accented UTF-8", "caf\xC3\xA9.cdl", "caf\xC3\xA9.cdl"},
        {"a newline", "a\nb.cdl", "a\\u000Ab.cdl"},
        {"a tab and DEL", "a\tb\x7F", "a\\u0009b\\u007F"},
        {"a right-to-left override", "\xE2\x80\xAEldc.abc.cdl", "\\u202Eldc.abc.cdl"},
        {"a zero-width space",
         "a\xE2\x80\x8B"
         "b",
         "a\\u200Bb"},
        {"a byte order mark at the start", "\xEF\xBB\xBFx", "\\uFEFFx"},
        {"a tag beyond the first plane", "x\xF3\xA0\x81\x81", "x\\U000E0041"},
        {"a variation selector", "x\xEF\xB8\x8F", "x\\uFE0F"},
        {"emoji kept", "\xF0\x9F\x8E\xAE.cdl", "\xF0\x9F\x8E\xAE.cdl"},
        {"an em space", "x\xE2\x80\x83y", "x\\u2003y"},
        {"an override spelled", "a\\u202E", "a\\\\u202E"},
        {"a lone backslash", "a\\b", "a\\b"},
#ifndef _WIN32
        {"Latin-1", "caf\xE9.cdl", "caf\\xE9.cdl"},
        {"a cut sequence at the end", "x\xE2\x80", "x\\xE2\\x80"},
        {"an overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
        {"a surrogate's bytes", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
#else
        {"an unpaired surrogate", "caf\xED\xA0\x80.cdl", "caf\\uD800.cdl"},
#endif
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShownName(c.native), c.shown) << c.name;
        // Reads back the table's text, not ShownName's result, so the two directions fail
        // independently.
        EXPECT_EQ(NativeOfShown(c.shown), c.native) << c.name;
    }
}

// Names that once showed alike, each group in one folder: every name shows as a text of its own,
// and that text reads back to it alone.
TEST(ShownNameTest, NamesThatShowedAlikeShowApart) {
    const struct {
        const char* kind;
        std::vector<std::string> natives;
        // Matches natives index by index, so both lists need the same length.
        std::vector<std::string> shown;
    } groups[] = {
#ifndef _WIN32
        {"Latin-1 and its escape spelled",
         {"caf\xE9.cdl", "caf\\xE9.cdl"},
         {"caf\\xE9.cdl", "caf\\\\xE9.cdl"}},
#else
        {"an unpaired surrogate and its escape spelled",
         {"caf\xED\xA0\x80.cdl", "caf\\uD800.cdl"},
         {"caf\\uD800.cdl", "caf\\\\uD800.cdl"}},
#endif
        {"a real override and one spelled",
         {"a\xE2\x80\xAE.cdl", "a\\u202E.cdl", "a\\\xE2\x80\xAE.cdl"},
         {"a\\u202E.cdl", "a\\\\u202E.cdl", "a\\\\\\u202E.cdl"}},
        {"a newline and one spelled",
         {"a\nb.cdl", "a\\u000Ab.cdl", "a\\u000ab.cdl"},
         {"a\\u000Ab.cdl", "a\\\\u000Ab.cdl", "a\\\\u000ab.cdl"}},
        {"an em space and a space",
         {"x\xE2\x80\x83y.cdl", "x y.cdl"},
         {"x\\u2003y.cdl", "x y.cdl"}},
        {"fillers and nothing",
         {"xy.cdl", "x\xEF\xBE\xA0y.cdl", "x\xF3\xA0\x84\x80y.cdl", "x\xF3\xA0\x87\xAFy.cdl"},
         {"xy.cdl", "x\\uFFA0y.cdl", "x\\U000E0100y.cdl", "x\\U000E01EFy.cdl"}},
    };
    for (const auto& group : groups) {
        for (std::size_t i = 0; i < group.natives.size(); ++i) {
            // No two names are compared directly: they show apart because the expected texts
            // within a group differ. A backslash before a real override is doubled too, giving
            // three in a row, since a single one would yield the text of the spelled escape.
            const std::string shown = ShownName(group.natives[i]);
            EXPECT_EQ(shown, group.shown[i]) << group.kind << ", name " << i;
            EXPECT_EQ(NativeOfShown(shown), group.natives[i]) << group.kind << ", name " << i;
        }
    }
}

} // namespace
} // namespace banksift
