/*
 * Checks that logs and folders with undecodable, invisible or misleading names are listed under
 * distinct readable texts and still open by their exact bytes. The data function pairs raw names
 * with the texts expected for them. The test writes one log per name, each with a different unused
 * bank, then picks every entry in turn: the bank named in the report proves which file was read.
 * Files are written before the window opens, so its first listing holds them.
 */
#include "ComboEntries.h"
#include "WindowTest.h"
#include "window/navigation/DirectoryList.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <unistd.h>

namespace banksift::test {

namespace {

// Banks 0 to unused + 1, all used but the one at unused, so each log has a report of its own.
QByteArray LogWithUnusedBank(int unused) {
    // For unused = 1 this makes three banks, 12288 bytes, with bytes 4096 to 8191 zero, and the
    // report names bank 01.
    QByteArray log((unused + 2) * 4096, '\1');
    log.replace(unused * 4096, 4096, QByteArray(4096, '\0'));
    return log;
}

// The bank is written as two upper-case hex digits, so 0 gives 00 and 10 gives 0A. Ending on the
// next heading makes the comparison fail if a second unused bank is listed.
QString UnusedLine(int unused) {
    return QStringLiteral("Unused banks detected:\r\n%1\r\nUsed banks:")
        .arg(QStringLiteral("%1").arg(unused, 2, 16, QLatin1Char('0')).toUpper());
}

} // namespace

// On Linux a name is bytes: every name is listed, shown readably, and scans its own file.
class RawNameTest : public WindowTest {
    Q_OBJECT

private:
    // Call this after the logs are written, since the log box is compared right after opening.
    void openWindow() {
        openForm();
        dir = form->findChild<DirectoryList*>(QStringLiteral("Dir1"));
        logs = form->findChild<QComboBox*>(QStringLiteral("cmbCDL"));
    }

    void click() {
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("cmdGetUnused")),
                          Qt::LeftButton);
    }

    void prepare() override { enterFolder(folder->path()); }

    DirectoryList* dir = nullptr;
    QComboBox* logs = nullptr;

private Q_SLOTS:

    // names and texts match by index, and names beyond the last text are files that must not be
    // listed. An empty subfolder puts the logs straight into the start folder.
    void eachNameScansItsOwnFile_data() {
        QTest::addColumn<QByteArray>("subfolder");
        QTest::addColumn<QString>("subfolderText");
        QTest::addColumn<QByteArrayList>("names");
        QTest::addColumn<QStringList>("texts");
        // A lone byte E9 is not valid UTF-8, so it is shown as a backslash, an x and two hex
        // digits.
        QTest::newRow("Latin-1") << QByteArray() << QString() << QByteArrayList{"caf\xe9.cdl"}
                                 << QStringList{"caf\\xE9.cdl"};
        // Ordinary decoding would turn both bytes into the same replacement character and make the
        // two entries look alike.
        QTest::newRow("one undecodable byte apart")
            << QByteArray() << QString() << QByteArrayList{"a\xe8.cdl", "a\xe9.cdl"}
            << QStringList{"a\\xE8.cdl", "a\\xE9.cdl"};
        QTest::newRow("folder not UTF-8") << QByteArray("d\xe9") << QStringLiteral("d\\xE9")
                                          << QByteArrayList{"x.cdl"} << QStringList{"x.cdl"};
        // The extension is matched without regard to case, even after bytes that cannot be
        // decoded. The .CDX file has no text of its own because it is not a log.
        QTest::newRow("upper extension after undecodable bytes")
            << QByteArray() << QString() << QByteArrayList{"\xff\xfe.CDL", "\xff\xfe.CDX"}
            << QStringList{"\\xFF\\xFE.CDL"};
        // The second name really contains U+FFFD, which is valid and shown as it is; the broken
        // byte is escaped, so the two stay apart.
        QTest::newRow("Latin-1 beside a real replacement character")
            << QByteArray() << QString() << QByteArrayList{"caf\xe9.cdl", "caf\xef\xbf\xbd.cdl"}
            << QStringList{"caf\\xE9.cdl", QStringLiteral("caf\uFFFD.cdl")};
        // Each beside the name that spells its escape, which a backslash shown as it stands
        // would show alike: each shows as itself and its report copies its own path.
        QTest::newRow("Latin-1 beside its escape spelled")
            << QByteArray() << QString() << QByteArrayList{"caf\xe9.cdl", "caf\\xE9.cdl"}
            << QStringList{"caf\\xE9.cdl", "caf\\\\xE9.cdl"};
        QTest::newRow("override beside its escape spelled")
            << QByteArray() << QString() << QByteArrayList{"a\xe2\x80\xae.cdl", "a\\u202E.cdl"}
            << QStringList{"a\\u202E.cdl", "a\\\\u202E.cdl"};
        QTest::newRow("newline beside its escape spelled")
            << QByteArray() << QString() << QByteArrayList{"a\nb.cdl", "a\\u000Ab.cdl"}
            << QStringList{"a\\u000Ab.cdl", "a\\\\u000Ab.cdl"};
        // A backslash in a real name is doubled, so this folder cannot be taken for one that holds
        // the byte E9.
        QTest::newRow("folder spelling a byte's escape")
            << QByteArray("d\\xE9") << QStringLiteral("d\\\\xE9") << QByteArrayList{"x.cdl"}
            << QStringList{"x.cdl"};
        QTest::newRow("em space beside a plain space")
            << QByteArray() << QString() << QByteArrayList{"x\xe2\x80\x83y.cdl", "x y.cdl"}
            << QStringList{"x\\u2003y.cdl", "x y.cdl"};

        // Each kind of character that would hide or fake part of a name, at a name's start,
        // middle and end, in a log's name beside the twin it could pose as, and in a folder's.
        const struct {
            // Wide enough for code points above FFFF. Those are escaped with a capital U and eight
            // digits, the others with a small u and four.
            char32_t character;
            const char* escape;
        } misleading[] = {
            {0x01, "\\u0001"},        {0x09, "\\u0009"},        {0x0A, "\\u000A"},
            {0x1B, "\\u001B"},        {0x7F, "\\u007F"},        {0x85, "\\u0085"},
            {0x9B, "\\u009B"},        {0xAD, "\\u00AD"},        {0x061C, "\\u061C"},
            {0x200B, "\\u200B"},      {0x200C, "\\u200C"},      {0x200D, "\\u200D"},
            {0x200E, "\\u200E"},      {0x200F, "\\u200F"},      {0x2028, "\\u2028"},
            {0x202A, "\\u202A"},      {0x202B, "\\u202B"},      {0x202C, "\\u202C"},
            {0x202D, "\\u202D"},      {0x202E, "\\u202E"},      {0x2060, "\\u2060"},
            {0x2066, "\\u2066"},      {0x2067, "\\u2067"},      {0x2068, "\\u2068"},
            {0x2069, "\\u2069"},      {0x3164, "\\u3164"},      {0xFE0F, "\\uFE0F"},
            {0xFEFF, "\\uFEFF"},      {0xE0041, "\\U000E0041"}, {0x00A0, "\\u00A0"},
            {0x2003, "\\u2003"},      {0x3000, "\\u3000"},      {0xFFA0, "\\uFFA0"},
            {0xE0100, "\\U000E0100"}, {0xE01EF, "\\U000E01EF"},
        };
        for (const auto& [character, escape] : misleading) {
            // Holds both forms: a surrogate pair for code points above FFFF and a single unit for
            // the rest. U+E0041 becomes DB40 DC41 and then the UTF-8 bytes F3 A0 81 81; U+00AD
            // uses the third unit and gives C2 AD.
            const char16_t units[] = {QChar::highSurrogate(character),
                                      QChar::lowSurrogate(character),
                                      static_cast<char16_t>(character)};
            const QByteArray bytes = (QChar::requiresSurrogates(character)
                                          ? QString(reinterpret_cast<const QChar*>(units), 2)
                                          : QString(QChar(units[2])))
                                         .toUtf8();
            const QString shown = QLatin1String(escape);
            const struct {
                const char* where;
                QByteArray name;
                QString text;
            } places[] = {
                {"start", bytes + "ab", shown + QStringLiteral("ab")},
                {"middle", "a" + bytes + "b", QStringLiteral("a") + shown + QStringLiteral("b")},
                {"end", "ab" + bytes, QStringLiteral("ab") + shown},
            };
            for (const auto& [where, name, text] : places) {
                // Without the hidden character the name would read ab.cdl, so that file is put
                // beside it. The row title pads to four digits, as in U+0009, and prints longer
                // code points in full.
                QTest::addRow("log, U+%04X at the %s", static_cast<unsigned>(character), where)
                    << QByteArray() << QString() << QByteArrayList{name + ".cdl", "ab.cdl"}
                    << QStringList{text + QStringLiteral(".cdl"), QStringLiteral("ab.cdl")};
                QTest::addRow("folder, U+%04X at the %s", static_cast<unsigned>(character), where)
                    << name << text << QByteArrayList{"x.cdl"} << QStringList{"x.cdl"};
            }
        }
    }

    void eachNameScansItsOwnFile() {
        QFETCH(QByteArray, subfolder);
        QFETCH(QString, subfolderText);
        QFETCH(QByteArrayList, names);
        QFETCH(QStringList, texts);
        std::string directory = folder->nativePath();
        std::string prefix;
        if (!subfolder.isEmpty()) {
            // The subfolder is made from raw bytes, and the prefix carries the same bytes into the
            // log paths.
            directory = folder->makeFolderNative(subfolder.toStdString());
            prefix = subfolder.toStdString() + '/';
        }
        // texts[i] is how names[i] is shown; names past the texts are not logs.
        for (qsizetype i = 0; i < names.size(); ++i)
            folder->writeNative(prefix + names[i].toStdString(),
                                LogWithUnusedBank(static_cast<int>(i)));
        openWindow();
        if (!subfolder.isEmpty()) {
            const QList<QListWidgetItem*> entries = dir->findItems(subfolderText, Qt::MatchExactly);
            // Exactly one entry may have this text; otherwise the choice below would be ambiguous.
            QCOMPARE(entries.size(), 1);
            dir->setCurrentItem(entries[0]);
            dir->setFocus();
            QTest::keyClick(dir, Qt::Key_Return);
            // nativePath() keeps the raw bytes used to reach the files, while path() gives the
            // escaped text that is shown.
            QCOMPARE(dir->nativePath(), directory);
            QCOMPARE(dir->path(), folder->path() + QLatin1Char('/') + subfolderText);
        }
        QStringList shown = ComboEntries(logs);
        // Both sides are sorted because this test is about the names and not their order in the
        // box.
        shown.sort();
        QStringList expected = texts;
        expected.sort();
        QCOMPARE(shown, expected);

        for (int entry = 0; entry < logs->count(); ++entry) {
            logs->setCurrentIndex(entry);
            // Cleared for each entry, so a size of 1 means that the report of this click has come.
            presenter.reports.clear();
            click();
            QTRY_COMPARE(presenter.reports.size(), 1);
            // Leads from the shown text back to the index the file was written with, which is also
            // its unused bank. The comparison above ensures that the text is found.
            const auto written = static_cast<int>(texts.indexOf(logs->itemText(entry)));
            QVERIFY2(presenter.reports[0].text.startsWith(UnusedLine(written)),
                     qPrintable(logs->itemText(entry) + QStringLiteral(": ") +
                                presenter.reports[0].text));
            // What "Copy report with log name" puts first.
            QCOMPARE(presenter.logs.last().path,
                     folder->path() + QLatin1Char('/') +
                         (subfolder.isEmpty() ? QString() : subfolderText + QLatin1Char('/')) +
                         texts[written]);
        }
        QVERIFY(presenter.errors.isEmpty());
    }

    void failedScanShowsThePathAsListed() {
        const std::string path = folder->writeNative("caf\xe9.cdl", LogWithUnusedBank(0));
        openWindow();
        // Deleted by its raw bytes once the window has listed it, so the log can still be chosen
        // and fails when the scan opens it.
        QCOMPARE(::unlink(path.c_str()), 0);
        click();
        // The message has to spell the name as the log box does, with the byte escaped.
        QTRY_COMPARE(
            presenter.errors,
            QStringList{QStringLiteral("Cannot open %1/caf\\xE9.cdl: No such file or directory")
                            .arg(folder->path())});
    }
};

} // namespace banksift::test

QTEST_MAIN(banksift::test::RawNameTest)
#include "RawNameTest.moc"
