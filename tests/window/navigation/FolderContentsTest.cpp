/*
 * Checks how ReadFolder lists a folder on disk, how SortNames orders names and how LogDetails
 * words a log's size and time. The order test sorts names made in memory; the others read a
 * LogFolder, and those that expect files compare them in listed order, so they rest on the sorting
 * too. Some expectations differ by platform, as links and the cost of finding a file's size do.
 */
#include "window/navigation/FolderContents.h"

#include "LogFolder.h"
#include "window/navigation/LogDetails.h"
#include "window/navigation/NativeName.h"

#include <QDateTime>
#include <QFile>
#include <QTest>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace banksift::test {

namespace {

QStringList Texts(const std::vector<ListedName>& names) {
    QStringList texts;
    for (const ListedName& name : names)
        texts.append(name.text);
    return texts;
}

} // namespace

class FolderContentsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void order_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("sorted");
        // Comparing raw characters would give A, B1, a2, b, with the capitals first.
        QTest::newRow("case ignored") << QStringList{"b.cdl", "A.cdl", "a2.cdl", "B1.cdl"}
                                      << QStringList{"A.cdl", "a2.cdl", "b.cdl", "B1.cdl"};
        // Character by character, log100 would come before log9, as 1 is less than 9.
        QTest::newRow("numbers by value")
            << QStringList{"log10.cdl", "log9.cdl", "Log1.cdl", "log100.cdl"}
            << QStringList{"Log1.cdl", "log9.cdl", "log10.cdl", "log100.cdl"};
        // Names equal but for case still have a fixed order, capital first, and duplicates are
        // kept: three go in and three come out.
        QTest::newRow("same but for case")
            << QStringList{"x.cdl", "X.cdl", "x.cdl"} << QStringList{"X.cdl", "x.cdl", "x.cdl"};
    }

    void order() {
        // Wine's sort keys keep the case and read digits one by one, though Qt asks for neither.
        if (RunsUnderWine())
            QSKIP("wine's sort keys ignore case-insensitive and numeric collation");
        QFETCH(QStringList, names);
        QFETCH(QStringList, sorted);
        std::vector<ListedName> listed;
        for (const QString& name : names)
            listed.push_back({NativeFromText(name), name});
        SortNames(listed);
        QCOMPARE(Texts(listed), sorted);
    }

    void listsVisibleFoldersAndRegularFiles() {
#ifdef _WIN32
        QSKIP("FIFOs, links and hidden dot names are POSIX's; WindowsFolderTest lists what Windows "
              "hides");
#else
        const LogFolder folder;
        for (const char* name : {"b10.cdl", "b9.cdl", "B1.cdl", ".hidden.cdl", "notes.txt"})
            folder.write(QLatin1String(name));
        for (const char* name : {"sub", "Sub2", ".git"})
            folder.makeFolder(QLatin1String(name));
        QCOMPARE(
            ::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("pipe.cdl"))).constData(),
                     0600),
            0);
        // The target is never made, so this link leads nowhere and must not be listed, unlike the
        // link to b9.cdl below.
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("gone")),
                            folder.filePath(QStringLiteral("broken.cdl"))));
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("b9.cdl")),
                            folder.filePath(QStringLiteral("link.cdl"))));

        const FolderContents listing = ReadFolder(NativeFromText(folder.path()));
        QCOMPARE(listing.error, QString());
        QCOMPARE(Texts(listing.directories), (QStringList{"sub", "Sub2"}));
        // notes.txt is expected because the listing isn't limited to logs; the FIFO, the broken
        // link and the dot names are left out.
        QCOMPARE(Texts(listing.files),
                 (QStringList{"B1.cdl", "b9.cdl", "b10.cdl", "link.cdl", "notes.txt"}));
#endif
    }

    // The log list's details come with the listing: the size and time of each log, and of a link
    // to one its target's; nothing for other files where each costs a look of its own.
    void logsCarrySizeAndWriteTime() {
        const LogFolder folder;
        // The 250 ms check that writtenMs keeps fractions of a second, while the text made from it
        // stops at 14:02:07.
        const QDateTime written(QDate(2026, 12, 26), QTime(14, 2, 7, 250));
        for (const auto& [name, size] :
             {std::pair{"empty.cdl", 0}, std::pair{"big.CDL", 5000}, std::pair{"notes.txt", 9}}) {
            QFile file(folder.write(QLatin1String(name), QByteArray(size, '\1')));
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Set after the content is written, as a later write would move the time again.
            QVERIFY(file.setFileTime(written, QFileDevice::FileModificationTime));
        }
#ifdef _WIN32 // QFile::link makes a shortcut, a file of its own; the listing sizes every file
        const QStringList names{"big.CDL", "empty.cdl", "notes.txt"};
        const std::vector<std::int64_t> expected{5000, 0, 9};
#else
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("big.CDL")),
                            folder.filePath(QStringLiteral("link.cdl"))));
        const QStringList names{"big.CDL", "empty.cdl", "link.cdl", "notes.txt"};
        // -1 means that no size was looked up, unlike the 0 of an empty log. big.CDL has its size,
        // so the ending counts in capitals too.
        const std::vector<std::int64_t> expected{5000, 0, 5000, -1};
#endif

        const FolderContents listing = ReadFolder(NativeFromText(folder.path()));
        QCOMPARE(Texts(listing.files), names);
        // The index stays within expected because the comparison above has already returned if the
        // names, and so their number, differ.
        for (std::size_t i = 0; i < listing.files.size(); ++i) {
            QCOMPARE(listing.files[i].size, expected[i]);
            if (expected[i] >= 0)
                QCOMPARE(listing.files[i].writtenMs, written.toMSecsSinceEpoch());
        }
        // 5000 / 1024 is 4.88, shown as 4.8: further digits are cut, not rounded.
        QCOMPARE(LogDetails(listing.files[0]),
                 QStringLiteral("4.8 KiB (5,000 bytes), written 2026-12-26 14:02:07"));
        QCOMPARE(LogDetails(listing.files[1]),
                 QStringLiteral("0 bytes, written 2026-12-26 14:02:07"));
#ifndef _WIN32
        QCOMPARE(LogDetails(listing.files.back()), QString());
#endif
    }

    void failureSaysWhichAndWhy() {
        const LogFolder folder;
        const QString missing = folder.filePath(QStringLiteral("missing"));
        // The folder was never made, so the read fails; the failure comes back in error, with both
        // lists empty.
        const FolderContents listing = ReadFolder(NativeFromText(missing));
        QCOMPARE(
            listing.error,
            QStringLiteral("Cannot open the folder %1: %2").arg(missing, MissingFolderReason()));
        QVERIFY(listing.files.empty());
        QVERIFY(listing.directories.empty());
    }
};

} // namespace banksift::test

// No application object is made, as these tests need neither a window nor an event loop.
QTEST_APPLESS_MAIN(banksift::test::FolderContentsTest)
#include "FolderContentsTest.moc"
