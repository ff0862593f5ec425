/*
 * Checks the folder listing and path functions against names and paths that are peculiar to
 * Windows. The listing tests make entries by native name in a temporary folder, read them back
 * with ReadFolder and compare the shown texts, order included. The path tests work on text alone,
 * so their drives and shares need not exist. The last tests cover the choice of a start folder and
 * the list of drives, the latter against what the system itself reports.
 */
#include "LogFolder.h"
#include "scan/SystemPath.h"
#include "window/app/StartFolder.h"
#include "window/navigation/FolderContents.h"
#include "window/navigation/FolderPath.h"
#include "window/navigation/LogName.h"
#include "window/navigation/MountedVolumes.h"
#include "window/navigation/NativeName.h"

#include <QTest>
#include <windows.h>

namespace banksift::test {

namespace {

QStringList Texts(const std::vector<ListedName>& names) {
    QStringList texts;
    for (const ListedName& name : names)
        texts.append(name.text);
    return texts;
}

// Natives go through ShownText first, so expected lists are written in the escaped form a user
// would see.
QStringList Texts(const std::vector<std::string>& natives) {
    QStringList texts;
    for (const std::string& native : natives)
        texts.append(ShownText(native));
    return texts;
}

// Removes what only the \\?\ form reaches before the folder goes: the standard library would
// open the device COM1 for COM1.cdl under wine, and miss a name's final dot.
struct NativeRemoval {
    // Held by reference: declare the removal after its folder, so that it is destroyed first,
    // while the folder still exists.
    const LogFolder& folder;
    std::vector<std::string> files;
    // Removed in the order given, so a nested folder would have to come before its parent.
    std::vector<std::string> folders;
    // Files go first, because RemoveDirectoryW refuses a folder that is not empty. Results are
    // ignored, so entries a failed test never made are passed over.
    ~NativeRemoval() {
        for (const std::string& file : files)
            ::DeleteFileW(ToSystemPath(folder.nativePath() + "\\" + file).path.c_str());
        for (const std::string& name : folders)
            ::RemoveDirectoryW(ToSystemPath(folder.nativePath() + "\\" + name).path.c_str());
    }
};

// QVERIFY records a failure against the running test but returns from this helper only; the caller
// goes on.
void SetAttributes(const std::string& path, DWORD attributes) {
    QVERIFY(::SetFileAttributesW(ToSystemPath(path).path.c_str(), attributes));
}

} // namespace

// What a Windows user's folders hold, as the window lists and walks them.
class WindowsFolderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Names the plain Win32 paths would change: each folder lists its own entries.
    void listsEachFolderByItsOwnName() {
        const LogFolder folder;
        // Set up before anything is written, so the entries are removed even when a comparison
        // below ends the test early.
        const NativeRemoval removal{folder,
                                    {"logs\\plain.cdl", "logs.\\dotted.cdl", "dot.cdl.",
                                     "space.cdl ", "COM1.cdl", "NUL.cdl"},
                                    {"logs", "logs."}};
        folder.makeFolderNative("logs");
        folder.makeFolderNative("logs.");
        folder.writeNative("logs\\plain.cdl");
        folder.writeNative("logs.\\dotted.cdl");
        folder.writeNative("dot.cdl.");
        folder.writeNative("space.cdl ");
        folder.writeNative("COM1.cdl");
        folder.writeNative("NUL.cdl");
        folder.writeNative("GAME.CDL");

        const FolderContents top = ReadFolder(folder.nativePath());
        QCOMPARE(top.error, QString());
        QCOMPARE(Texts(top.directories), (QStringList{"logs", "logs."}));
        // The order ignores case: GAME.CDL stands between dot.cdl. and NUL.cdl, where a plain byte
        // order would put it before dot.cdl. too. An upper case extension, a final dot and a final
        // space all still count as a log's name.
        QCOMPARE(Texts(top.files),
                 (QStringList{"COM1.cdl", "dot.cdl.", "GAME.CDL", "NUL.cdl", "space.cdl "}));
        QCOMPARE(Texts(ReadFolder(folder.nativePath() + "\\logs").files), QStringList{"plain.cdl"});
        // Were the final dot lost on the way to the system, this would list plain.cdl from the
        // folder logs instead.
        QCOMPARE(Texts(ReadFolder(folder.nativePath() + "\\logs.").files),
                 QStringList{"dotted.cdl"});
    }

    void listsFolderDeeperThan260Characters() {
        const LogFolder folder;
        std::string deep;
        // Each pass makes one level, since its parent exists from the pass before. The name has 25
        // characters, and 26 with its separator: from a base path of 40, ten levels give 40 + 259
        // = 299 and an eleventh is made, ending at 325, well past the limit of 260.
        while (folder.nativePath().size() + deep.size() < 300) {
            deep += (deep.empty() ? "" : "\\") + std::string("a folder with a long name");
            folder.makeFolderNative(deep);
        }
        folder.writeNative(deep + "\\deep.cdl");
        const FolderContents listing = ReadFolder(folder.nativePath() + "\\" + deep);
        QCOMPARE(listing.error, QString());
        QCOMPARE(Texts(listing.files), QStringList{"deep.cdl"});
    }

    // As Explorer shows them: hidden folders are listed, hidden or system files are not.
    void hiddenFoldersListedHiddenFilesNot() {
        const LogFolder folder;
        folder.makeFolderNative("AppData");
        SetAttributes(folder.nativePath() + "\\AppData", FILE_ATTRIBUTE_HIDDEN);
        folder.writeNative("hidden.cdl");
        SetAttributes(folder.nativePath() + "\\hidden.cdl", FILE_ATTRIBUTE_HIDDEN);
        // The system attribute alone, without the hidden one, must be enough to leave a file out.
        folder.writeNative("system.cdl");
        SetAttributes(folder.nativePath() + "\\system.cdl", FILE_ATTRIBUTE_SYSTEM);
        folder.writeNative("shown.cdl");

        const FolderContents listing = ReadFolder(folder.nativePath());
        QCOMPARE(Texts(listing.directories), QStringList{"AppData"});
        QCOMPARE(Texts(listing.files), QStringList{"shown.cdl"});
    }

    void failureGivesTheSystemsReason() {
        const LogFolder folder;
        const std::string missing = folder.nativePath() + "\\missing";
        // The expected reason is built with SystemMessage, so the test does not depend on the
        // system's language. Both arguments are given to one arg call, so a percent sign in the
        // path is not taken for a place marker.
        QCOMPARE(ReadFolder(missing).error,
                 QStringLiteral("Cannot open the folder %1: %2")
                     .arg(ShownText(missing),
                          QString::fromStdString(SystemMessage(ERROR_PATH_NOT_FOUND))));
    }

    // An unpaired surrogate is legal in an NTFS name: shown escaped, kept native.
    void unpairedSurrogateShownEscaped() {
        // The three bytes encode a lone surrogate as UTF-8 would any other code point: ED A0 80
        // carries the bits 1101 100000 000000, which is D800. ED B0 80 gives DC00 likewise.
        const std::string lead = "caf\xED\xA0\x80.cdl";
        const std::string trail = "caf\xED\xB0\x80.cdl";
        QCOMPARE(ShownText(lead), QStringLiteral("caf\\uD800.cdl"));
        QCOMPARE(ShownText(trail), QStringLiteral("caf\\uDC00.cdl"));
        // U+1D11E takes a surrogate pair in UTF-16, yet is shown as itself: only a surrogate
        // without its partner is escaped.
        QCOMPARE(ShownText("caf\xC3\xA9 \xF0\x9D\x84\x9E.cdl"),
                 QString::fromUtf8("caf\u00e9 \U0001D11E.cdl"));
        QVERIFY(IsLogName(lead));
        QCOMPARE(NativeString(FileSystemPath(lead)), lead);

        // Where the file system holds such names (NTFS; wine keeps UTF-8 on the host, and cannot)
        // each one lists as itself.
        const LogFolder folder;
        // The checks above need no file system and have run by now, so a skip here loses only the
        // listing.
        try {
            folder.writeNative(lead);
            folder.writeNative(trail);
        } catch (const std::runtime_error&) {
            QSKIP("this file system holds no unpaired surrogate");
        }
        // Two entries must come back: replacing each bad surrogate by one common character would
        // make the names look alike.
        QCOMPARE(Texts(ReadFolder(folder.nativePath()).files),
                 (QStringList{"caf\\uD800.cdl", "caf\\uDC00.cdl"}));
    }

    void pathsAreWalkedAsText_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("normalized");
        QTest::addColumn<QStringList>("chain");
        // The parent step is resolved in the text, dropping old, and the final backslash goes. The
        // chain then runs from the root down to the folder itself.
        QTest::newRow("drive") << "C:\\logs\\old\\..\\new\\"
                               << "C:\\logs\\new"
                               << QStringList{"C:\\", "C:\\logs", "C:\\logs\\new"};
        // A root keeps its final backslash, as C: alone would mean the drive's current folder.
        QTest::newRow("root") << "C:/"
                              << "C:\\" << QStringList{"C:\\"};
        QTest::newRow("final dot and space")
            << "C:\\logs.\\old "
            << "C:\\logs.\\old " << QStringList{"C:\\", "C:\\logs.", "C:\\logs.\\old "};
        // The share is the root here, so the chain has no entry for the server alone.
        QTest::newRow("network share")
            << "\\\\server\\share\\logs\\"
            << "\\\\server\\share\\logs"
            << QStringList{"\\\\server\\share\\", "\\\\server\\share\\logs"};
        QTest::newRow("long form") << "\\\\?\\C:\\logs"
                                   << "C:\\logs" << QStringList{"C:\\", "C:\\logs"};
        // The long prefix with UNC turns back into two backslashes, giving the same result as the
        // plain share above.
        QTest::newRow("long network form")
            << "\\\\?\\UNC\\server\\share\\logs"
            << "\\\\server\\share\\logs"
            << QStringList{"\\\\server\\share\\", "\\\\server\\share\\logs"};
    }

    void pathsAreWalkedAsText() {
        QFETCH(QString, path);
        QFETCH(QString, normalized);
        QFETCH(QStringList, chain);
        const std::string cleaned = NormalizeFolderPath(NativeFromText(path));
        QCOMPARE(ShownText(cleaned), normalized);
        QCOMPARE(Texts(ListFolderChain(cleaned)), chain);
        QVERIFY(IsAbsolutePath(cleaned));
        // A volume's root is written with forward slashes, so the chain's first entry is converted
        // before the two are compared.
        QCOMPARE(FindVolumeOf(QString::fromStdString(cleaned)).root,
                 QDir::fromNativeSeparators(chain.front()));
    }

    void startFolderTakesNetworkAndLongForms() {
        const LogFolder folder;
        const std::string home = folder.nativePath();
        // A usable first choice comes back exactly as given, with its long prefix. The next two
        // calls fall back to the second argument: C:relative depends on the drive's current
        // folder, and the share cannot be reached.
        QCOMPARE(StartFolder("\\\\?\\" + home, "C:\\", "C:\\"), "\\\\?\\" + home);
        QCOMPARE(StartFolder("C:relative", home, "C:\\"), home);
        QCOMPARE(StartFolder("\\\\nowhere\\share\\logs", home, "C:\\"), home);
        QVERIFY(IsAbsolutePath("\\\\server\\share\\logs"));
        // A path with a leading backslash but no drive depends on the current drive, so it is not
        // absolute.
        QVERIFY(!IsAbsolutePath("\\logs"));
    }

    // Every letter the system reports, without asking any drive for anything; one that is gone
    // or not ready is refused with the system's reason when it is listed.
    void drivesAreEveryLetterTheSystemReports() {
        const DWORD letters = ::GetLogicalDrives();
        QStringList expected;
        for (int letter = 0; letter < 26; ++letter) {
            // Bit 0 stands for A, so a mask of binary 1100 gives C:/ and D:/, in letter order.
            if (letters & (DWORD{1} << letter))
                expected.append(QStringLiteral("%1:/").arg(QChar(u'A' + letter)));
        }
        QStringList roots;
        for (const Mount& mount : ListMountedVolumes())
            roots.append(mount.root);
        QCOMPARE(roots, expected);

        // Searches down from Z for a letter not in use: with only Z taken it stops at 24, which is
        // Y. If all 26 are taken it ends at -1 and the check below fails before a root is built
        // from it.
        int absent = 25;
        while (absent >= 0 && (letters & (DWORD{1} << absent)))
            --absent;
        QVERIFY(absent >= 0);
        const std::string root{static_cast<char>('A' + absent), ':', '\\'};
        const QString error = ReadFolder(root).error;
        // Only the start is compared, since the reason that follows is the system's own text.
        QVERIFY2(
            error.startsWith(
                QStringLiteral("Cannot open the folder %1: ").arg(QString::fromStdString(root))),
            qPrintable(error));
    }
};

} // namespace banksift::test

QTEST_APPLESS_MAIN(banksift::test::WindowsFolderTest)
#include "WindowsFolderTest.moc"
