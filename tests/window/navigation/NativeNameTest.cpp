#include "window/navigation/NativeName.h"

#include "ShownNameReader.h"
#include "scan/ShownName.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTest>
#include <vector>

namespace banksift::test {

namespace {

// The UTF-8 of one character, which is a native name's own form on both systems.
QByteArray Utf8(char32_t character) {
    // The length of 1 is needed because character is a single value with no terminator after it. A
    // code point above U+FFFF becomes a surrogate pair in the QString, then one four-byte
    // sequence; 0x202E gives E2 80 AE.
    return QString::fromUcs4(&character, 1).toUtf8();
}

#ifndef _WIN32
// Each code point the Unicode data gives one of the properties (or categories) named.
void AddListed(std::vector<bool>& listed, const QString& path, const QStringList& properties) {
    // Entries are set and never cleared, so several calls on one vector build a union. The vector
    // must already reach past the highest code point in the file, as the index below is not
    // checked.
    QFile file(path);
    // On failure QVERIFY2 returns from this function alone, so the caller has to ask
    // QTest::currentTestFailed before it relies on the vector.
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    // Takes one code point or a range, then the property: "2000..200A ; White_Space" captures
    // 2000, 200A and White_Space. Blank lines and lines that start with # do not match and are
    // skipped.
    const QRegularExpression line(
        QStringLiteral("^([0-9A-F]+)(?:\\.\\.([0-9A-F]+))?\\s*;\\s*(\\w+)"));
    int found = 0;
    while (!file.atEnd()) {
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(file.readLine()));
        if (!match.hasMatch() || !properties.contains(match.captured(3)))
            continue;
        const uint first = match.captured(1).toUInt(nullptr, 16);
        // Group 2 is empty on a line with a single code point, and the range is then that one
        // point.
        const uint last =
            match.capturedLength(2) > 0 ? match.captured(2).toUInt(nullptr, 16) : first;
        for (uint point = first; point <= last; ++point)
            listed[point] = true;
        ++found;
    }
    // The count covers all the names in the list together. Without this check, a changed file
    // format or a misspelled property would add nothing and show up only later, as a puzzling
    // mismatch.
    QVERIFY2(found > 0, qPrintable(path));
}
#endif

} // namespace

// With _WIN32 defined, shownText and the Unicode data test are compiled out, which leaves
// oneTextForEachName and noTwoNamesShowAlike.
class NativeNameTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
#ifndef _WIN32
    // Valid UTF-8 is shown as its characters; every other byte as a \xHH escape of its own.
    void shownText_data() {
        QTest::addColumn<QByteArray>("native");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ASCII") << QByteArray("game.cdl") << QStringLiteral("game.cdl");
        QTest::newRow("two, three and four bytes")
            << QByteArray("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80") << QStringLiteral("é€\U0001F600");
        QTest::newRow("Latin-1 letter")
            << QByteArray("caf\xe9.cdl") << QStringLiteral("caf\\xE9.cdl");
        QTest::newRow("stray continuation bytes")
            << QByteArray("a\x80\xbf") << QStringLiteral("a\\x80\\xBF");
        QTest::newRow("cut short at the end")
            << QByteArray("a\xe2\x82") << QStringLiteral("a\\xE2\\x82");
        QTest::newRow("cut short before ASCII")
            << QByteArray("\xe2\x82.cdl") << QStringLiteral("\\xE2\\x82.cdl");
        // Decoded loosely, C0 AF gives 0x2F, a slash that the name does not hold.
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QStringLiteral("\\xC0\\xAF");
        QTest::newRow("overlong three bytes")
            << QByteArray("\xe0\x80\xaf") << QStringLiteral("\\xE0\\x80\\xAF");
        QTest::newRow("surrogate")
            << QByteArray("\xed\xa0\x80") << QStringLiteral("\\xED\\xA0\\x80");
        QTest::newRow("past U+10FFFF")
            << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("\\xF4\\x90\\x80\\x80");
        QTest::newRow("last code point")
            << QByteArray("\xf4\x8f\xbf\xbf") << QStringLiteral("\U0010FFFF");
        QTest::newRow("never in UTF-8") << QByteArray("\xfe\xff") << QStringLiteral("\\xFE\\xFF");
        // A real U+FFFD is valid UTF-8 and reads as itself, which stays unambiguous because broken
        // bytes are expected as escapes.
        QTest::newRow("replacement character itself")
            << QByteArray("\xef\xbf\xbd") << QStringLiteral("\uFFFD");
        QTest::newRow("empty") << QByteArray() << QString();

        // Each form that is not well-formed UTF-8, beside the valid form at its edge: its bytes
        // show as escapes, never as a replacement character that two names could share.

        // Lead bytes that begin no sequence at all.
        QTest::newRow("C0 lead") << QByteArray("\xc0\x80") << QStringLiteral("\\xC0\\x80");
        QTest::newRow("C1 lead") << QByteArray("\xc1\xbf") << QStringLiteral("\\xC1\\xBF");
        QTest::newRow("C2 lead, the first valid") // a control, so its escape, not its bytes'
            << QByteArray("\xc2\x80") << QStringLiteral("\\u0080");
        QTest::newRow("F5 lead") << QByteArray("\xf5\x80\x80\x80")
                                 << QStringLiteral("\\xF5\\x80\\x80\\x80");
        QTest::newRow("F6 lead") << QByteArray("\xf6\x90\x80\x80")
                                 << QStringLiteral("\\xF6\\x90\\x80\\x80");
        QTest::newRow("F7 lead") << QByteArray("\xf7\xbf\xbf\xbf")
                                 << QStringLiteral("\\xF7\\xBF\\xBF\\xBF");
        QTest::newRow("F8 lead of five bytes")
            << QByteArray("\xf8\x88\x80\x80\x80") << QStringLiteral("\\xF8\\x88\\x80\\x80\\x80");
        QTest::newRow("FB lead") << QByteArray("\xfb\xbf\xbf\xbf")
                                 << QStringLiteral("\\xFB\\xBF\\xBF\\xBF");
        QTest::newRow("FC lead of six bytes") << QByteArray("\xfc\x84\x80\x80\x80\x80")
                                              << QStringLiteral("\\xFC\\x84\\x80\\x80\\x80\\x80");
        QTest::newRow("FF lead") << QByteArray("\xff\x80\x80\x80")
                                 << QStringLiteral("\\xFF\\x80\\x80\\x80");
        // Overlong forms: a shorter sequence holds the same code point.
        QTest::newRow("overlong three bytes, the last")
            << QByteArray("\xe0\x9f\xbf") << QStringLiteral("\\xE0\\x9F\\xBF");
        QTest::newRow("three bytes, the first valid")
            << QByteArray("\xe0\xa0\x80") << QStringLiteral("\u0800");
        QTest::newRow("overlong four bytes, the first")
            << QByteArray("\xf0\x80\x80\x80") << QStringLiteral("\\xF0\\x80\\x80\\x80");
        // Would decode to U+FFFF, which fits in three bytes; the next row, U+10000, is the first
        // to need four.
        QTest::newRow("overlong four bytes, the last")
            << QByteArray("\xf0\x8f\xbf\xbf") << QStringLiteral("\\xF0\\x8F\\xBF\\xBF");
        QTest::newRow("four bytes, the first valid")
            << QByteArray("\xf0\x90\x80\x80") << QStringLiteral("\U00010000");
        // Surrogates, which UTF-8 never carries.
        QTest::newRow("last below the surrogates")
            << QByteArray("\xed\x9f\xbf") << QStringLiteral("\uD7FF");
        QTest::newRow("last surrogate")
            << QByteArray("\xed\xbf\xbf") << QStringLiteral("\\xED\\xBF\\xBF");
        // U+E000 is a private-use character, a category outside the escaped set, so it reads as
        // itself.
        QTest::newRow("first above the surrogates")
            << QByteArray("\xee\x80\x80") << QStringLiteral("\uE000");
        // Past the last code point, U+10FFFF.
        QTest::newRow("F4 with the largest second byte")
            << QByteArray("\xf4\xbf\xbf\xbf") << QStringLiteral("\\xF4\\xBF\\xBF\\xBF");
        // A third or fourth byte that is not a continuation byte.
        QTest::newRow("third byte above BF")
            << QByteArray("\xe2\x82\xc0") << QStringLiteral("\\xE2\\x82\\xC0");
        QTest::newRow("third byte below 80")
            << QByteArray("\xe2\x82\x7f") << QStringLiteral("\\xE2\\x82\\u007F");
        QTest::newRow("third of four above BF")
            << QByteArray("\xf0\x9f\xc0\x80") << QStringLiteral("\\xF0\\x9F\\xC0\\x80");
        // 0x41 is the letter A, which ends the broken sequence and reads as itself; the 80 after
        // it is then a stray byte. In the source, a plain A right after \x9f would be taken into
        // that hex escape.
        QTest::newRow("third of four below 80")
            << QByteArray("\xf0\x9f\x41\x80") << QStringLiteral("\\xF0\\x9FA\\x80");
        QTest::newRow("fourth byte above BF")
            << QByteArray("\xf0\x9f\x98\xc0") << QStringLiteral("\\xF0\\x9F\\x98\\xC0");
        QTest::newRow("fourth byte below 80")
            << QByteArray("\xf0\x9f\x98\x41") << QStringLiteral("\\xF0\\x9F\\x98A");
        // Sequences that the end of the name cuts short.
        QTest::newRow("two bytes cut after one") << QByteArray("a\xc3") << QStringLiteral("a\\xC3");
        QTest::newRow("three bytes cut after one")
            << QByteArray("a\xe2") << QStringLiteral("a\\xE2");
        QTest::newRow("four bytes cut after two")
            << QByteArray("a\xf0\x9f") << QStringLiteral("a\\xF0\\x9F");
        QTest::newRow("four bytes cut after three")
            << QByteArray("a\xf0\x9f\x98") << QStringLiteral("a\\xF0\\x9F\\x98");
        QTest::newRow("valid before a cut sequence")
            << QByteArray("\xc3\xa9\xf4\x8f\xbf") << QStringLiteral("\u00E9\\xF4\\x8F\\xBF");
    }

    void shownText() {
        QFETCH(QByteArray, native);
        QFETCH(QString, shown);
        QCOMPARE(ShownText(native.toStdString()), shown);
    }

    // Every character the Unicode data calls a control, a format character, a separator, white
    // space or default ignorable is escaped, and no other: the plain space and the characters
    // around each listed range read as themselves.
    void misleadingIsWhatTheUnicodeDataLists() {
        // The macro must expand to a string literal, since QStringLiteral accepts nothing else; it
        // names the folder that holds the three data files.
        const QString data = QStringLiteral(BANKSIFT_UNICODE_DATA);
        // One entry for each code point from 0 to 0x10FFFF, all false at first.
        std::vector<bool> listed(0x110000);
        AddListed(listed, data + QStringLiteral("/extracted/DerivedGeneralCategory.txt"),
                  {QStringLiteral("Cc"), QStringLiteral("Cf"), QStringLiteral("Zl"),
                   QStringLiteral("Zp")});
        AddListed(listed, data + QStringLiteral("/PropList.txt"), {QStringLiteral("White_Space")});
        AddListed(listed, data + QStringLiteral("/DerivedCoreProperties.txt"),
                  {QStringLiteral("Default_Ignorable_Code_Point")});
        // A failed check inside AddListed ends only that call, so without this return the loop
        // would compare against an incomplete set and bury the real cause.
        if (QTest::currentTestFailed())
            return;
        // The data lists the plain space as White_Space, but names hold it openly, so it is the
        // one listed character expected to read as itself.
        listed[U' '] = false;
        // The surrogates are visited too. Their category, Cs, is not among those asked for, so the
        // function must answer false for them.
        for (char32_t point = 0; point < listed.size(); ++point) {
            if (IsMisleadingCharacter(point) != listed[point])
                QFAIL(qPrintable(QStringLiteral("U+%1").arg(uint(point), 4, 16, QLatin1Char('0'))));
        }
    }
#endif

    // Names that an escape could confuse, each shown as only it is: a backslash that would read as
    // the start of an escape, or that stands right before one, is doubled with its whole run.
    void oneTextForEachName_data() {
        QTest::addColumn<QByteArray>("native");
        QTest::addColumn<QString>("shown");
        // The right-to-left override, a format character that reverses the order in which the text
        // after it is displayed.
        const QByteArray rlo = Utf8(0x202E);
        QTest::newRow("real override") << "a" + rlo + ".cdl" << QStringLiteral("a\\u202E.cdl");
        QTest::newRow("override spelled")
            << QByteArray("a\\u202E.cdl") << QStringLiteral("a\\\\u202E.cdl");
        QTest::newRow("real newline") << QByteArray("a\nb.cdl") << QStringLiteral("a\\u000Ab.cdl");
        QTest::newRow("newline spelled")
            << QByteArray("a\\u000Ab.cdl") << QStringLiteral("a\\\\u000Ab.cdl");
        QTest::newRow("lower-case hex spelled")
            << QByteArray("a\\u000ab.cdl") << QStringLiteral("a\\\\u000ab.cdl");
        QTest::newRow("wide escape spelled")
            << QByteArray("\\U000E0041") << QStringLiteral("\\\\U000E0041");
        QTest::newRow("real tag") << Utf8(0xE0041) << QStringLiteral("\\U000E0041");
        QTest::newRow("backslash before a real override")
            << "\\" + rlo << QStringLiteral("\\\\\\u202E");
        QTest::newRow("two backslashes spelling an override")
            << QByteArray("\\\\u202E") << QStringLiteral("\\\\\\\\u202E");
        QTest::newRow("two backslashes before a real override")
            << "\\\\" + rlo << QStringLiteral("\\\\\\\\\\u202E");
        // Backslashes that nothing could read as an escape stay as they are.
        QTest::newRow("lone backslash") << QByteArray("a\\b.cdl") << QStringLiteral("a\\b.cdl");
        QTest::newRow("backslash at the end") << QByteArray("a\\") << QStringLiteral("a\\");
        QTest::newRow("two backslashes") << QByteArray("a\\\\b") << QStringLiteral("a\\\\b");
        QTest::newRow("escape letter with too few digits")
            << QByteArray("\\u20E.cdl") << QStringLiteral("\\u20E.cdl");
        // \U needs eight hex digits, so 202E followed by x is no escape.
        QTest::newRow("wide escape letter with four digits")
            << QByteArray("\\U202Ex") << QStringLiteral("\\U202Ex");
        QTest::newRow("look-alike cut short by a real override")
            << "\\u20" + rlo << QStringLiteral("\\u20\\u202E");
        QTest::newRow("the system's folder names") << QByteArray("C:\\Users\\ucrt64\\bin\\x64")
#ifdef _WIN32
                                                   << QStringLiteral("C:\\Users\\ucrt64\\bin\\x64");
#else // a Linux name that spells a byte's escape
                                                   << QStringLiteral(
                                                          "C:\\Users\\ucrt64\\bin\\\\x64");
#endif
        QTest::newRow("network share")
            << QByteArray("\\\\server\\share") << QStringLiteral("\\\\server\\share");
        // Spaces and fillers that would pass for another name's plain space or for nothing.
        QTest::newRow("plain space") << QByteArray("x y.cdl") << QStringLiteral("x y.cdl");
        // The name doubles as the label of the test row.
        const struct {
            char32_t character;
            const char* name;
        } hidden[] = {
            {0x00A0, "no-break space"},
            {0x1680, "Ogham space"},
            {0x2000, "en quad"},
            {0x2003, "em space"},
            {0x200A, "hair space"},
            {0x202F, "narrow no-break space"},
            {0x205F, "mathematical space"},
            {0x3000, "ideographic space"},
            {0x115F, "Hangul choseong filler"},
            {0x3164, "Hangul filler"},
            {0xFFA0, "half-width Hangul filler"},
            {0xFE00, "variation selector 1"},
            {0xE0100, "variation selector 17"},
            {0xE01EF, "variation selector 256"},
            {0x1D173, "musical beam"},
            {0xE0FFF, "last default ignorable"},
        };
        for (const auto& [character, name] : hidden) {
            const bool wide = character > 0xFFFF;
            QTest::newRow(name) << "x" + Utf8(character) + "y.cdl"
                                << QStringLiteral("x\\%1%2y.cdl")
                                       .arg(QLatin1Char(wide ? 'U' : 'u'))
                                       .arg(QString::number(uint(character), 16)
                                                .toUpper()
                                                .rightJustified(wide ? 8 : 4, QLatin1Char('0')));
        }
        // Characters beside them that read as themselves.
        QTest::newRow("zero-width space's neighbour, the hyphen")
            << "x" + Utf8(0x2010) + "y" << QStringLiteral("x\u2010y");
        // U+E1000 is one past U+E0FFF, the last character in the table above.
        QTest::newRow("after the last variation selector")
            << "x" + Utf8(0xE1000) + "y" << QStringLiteral("x\U000E1000y");
#ifdef _WIN32
        // A separator is a backslash of the path, doubled as any other before an escape.
        QTest::newRow("folder spelling an override")
            << QByteArray("C:\\dir\\u202E.cdl") << QStringLiteral("C:\\dir\\\\u202E.cdl");
        QTest::newRow("override in a folder's name")
            << "C:\\dir" + rlo + ".cdl" << QStringLiteral("C:\\dir\\u202E.cdl");
        // The separator stands right before a real escape, so it is doubled and three backslashes
        // result. In the row above, the override follows a letter and the separators stay single.
        QTest::newRow("override at a name's start")
            << "C:\\dir\\" + rlo + ".cdl" << QStringLiteral("C:\\dir\\\\\\u202E.cdl");
        // ED A0 80 is the three-byte form of the surrogate D800. Off Windows the same bytes show
        // as three \xHH escapes.
        QTest::newRow("unpaired surrogate")
            << QByteArray("C:\\caf\xED\xA0\x80") << QStringLiteral("C:\\caf\\uD800");
        QTest::newRow("unpaired surrogate spelled")
            << QByteArray("C:\\caf\\uD800") << QStringLiteral("C:\\caf\\\\uD800");
        // A decoder that drops a leading byte order mark would show this as x.cdl, the text of
        // another name.
        QTest::newRow("byte order mark at the start")
            << QByteArray("\xEF\xBB\xBFx.cdl") << QStringLiteral("\\uFEFFx.cdl");
#else
        QTest::newRow("Latin-1 letter")
            << QByteArray("caf\xE9.cdl") << QStringLiteral("caf\\xE9.cdl");
        QTest::newRow("Latin-1 letter spelled")
            << QByteArray("caf\\xE9.cdl") << QStringLiteral("caf\\\\xE9.cdl");
        // The backslash is doubled before a byte's escape just as before a character's: caf, two
        // backslashes, then \xE9.
        QTest::newRow("backslash before a stray byte")
            << QByteArray("caf\\\xE9") << QStringLiteral("caf\\\\\\xE9");
        QTest::newRow("byte escape letter with one digit")
            << QByteArray("caf\\xE.cdl") << QStringLiteral("caf\\xE.cdl");
        QTest::newRow("byte order mark at the start")
            << QByteArray("\xEF\xBB\xBFx.cdl") << QStringLiteral("\\uFEFFx.cdl");
#endif
    }

    void oneTextForEachName() {
        QFETCH(QByteArray, native);
        QFETCH(QString, shown);
        QCOMPARE(ShownText(native.toStdString()), shown);
        // Reads the text that was just compared, so each row also proves that the original bytes,
        // broken ones included, come back from it.
        QCOMPARE(QByteArray::fromStdString(NativeOfShown(shown.toStdString())), native);
    }

    // No two names of up to six pieces show alike, whatever the pieces: backslashes, escape
    // letters, hex digits and the characters and bytes whose escapes those spell. Each shown text
    // reads back to its own name.
    void noTwoNamesShowAlike() {
        const std::vector<QByteArray> pieces = {
            "\\",           "u", "0", "A", "\n", Utf8(0x00A0),
#ifdef _WIN32
            "\xED\xA0\x80", // an unpaired surrogate, \uD800
#else
            "x",  "\xA0",
#endif
        };
        // Maps each shown text to the name that produced it, so that a clash can report both
        // names.
        QHash<QString, QByteArray> names;
        // Starts empty, so the empty name is tried first. The lowest digit comes first and stands
        // for the first piece of the name.
        std::vector<std::size_t> digits; // the name in base pieces.size()
        for (;;) {
            QByteArray native;
            for (const std::size_t piece : digits)
                native += pieces[piece];
            const QString shown = ShownText(native.toStdString());
            const auto existing = names.constFind(shown);
            // Names are percent-encoded in the messages because their raw bytes may be control
            // characters or broken UTF-8.
            if (existing != names.constEnd())
                QFAIL(qPrintable(QStringLiteral("%1 and %2 both show as %3")
                                     .arg(QString::fromLatin1(existing->toPercentEncoding()),
                                          QString::fromLatin1(native.toPercentEncoding()), shown)));
            if (const std::string back = NativeOfShown(shown.toStdString());
                back != native.toStdString())
                QFAIL(
                    qPrintable(QStringLiteral("%1 shows as %2, which reads back as %3")
                                   .arg(QString::fromLatin1(native.toPercentEncoding()), shown,
                                        QString::fromLatin1(
                                            QByteArray::fromStdString(back).toPercentEncoding()))));
            names.insert(shown, native);
            std::size_t at = 0;
            // Adds one with carry: with eight pieces, {7, 2} becomes {0, 3}. The loop stops at the
            // first digit that does not wrap.
            while (at < digits.size() && ++digits[at] == pieces.size())
                digits[at++] = 0;
            // Every digit wrapped to 0, or there were none, so all names of this length are done.
            // Appending a 0 starts the next length at its first name; {0} and {0, 0} are different
            // names, since digit 0 is a backslash and not a blank. With eight pieces this makes
            // 299593 names, with seven 137257.
            if (at == digits.size()) {
                if (digits.size() == 6)
                    break;
                digits.push_back(0);
            }
        }
    }
};

} // namespace banksift::test

QTEST_APPLESS_MAIN(banksift::test::NativeNameTest)
#include "NativeNameTest.moc"
