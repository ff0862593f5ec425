/*
 * Checks what the report shows when a ROM belongs to the log: separate program and graphics parts,
 * ROM offsets, padding, the saved CSV and the choice of another ROM. Each test writes a small
 * program into a temporary folder, scans it into a BankMap and opens a ReportDialog on that map,
 * then reads the dialog's labels, lists and files. Counting free space, reading a chosen ROM and
 * saving finish later through the event loop, so their results are awaited with the QTRY macros or
 * a signal spy. The folder is declared before the dialog in each test, so it is still there when
 * the dialog is destroyed.
 */
#include "ProgramFixture.h"
#include "RecordingPresenter.h"
#include "TempFolder.h"
#include "scan/BankScan.h"
#include "scan/PathJoin.h"
#include "scan/Rom.h"
#include "window/map/BankMapView.h"
#include "window/navigation/NativeName.h"
#include "window/report/FreeSpacePage.h"
#include "window/report/ReportDialog.h"
#include "window/report/ReportRows.h"
#include "window/report/ReportView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace banksift::test {

class RomReportTest : public QObject {
    Q_OBJECT

    RecordingPresenter presenter;

    // The map is taken by value: a test either moves its map in or passes a copy and keeps its own
    // for a second dialog.
    std::unique_ptr<ReportDialog> show(BankMap banks) {
        auto dialog = std::make_unique<ReportDialog>(std::move(banks));
        dialog->setPresenter(&presenter);
        // The third field stays empty here. The tests of Free space call setLog again with the
        // log's native path before they show that view.
        dialog->setLog({QStringLiteral("/logs/game.cdl"), QStringLiteral("game.cdl"), {}});
        dialog->show();
        return dialog;
    }

    // The last index is included, hence lineCount() - 1. Headings come back as lines too, so
    // indexes in the result match the rows of the list.
    static QStringList Lines(const ReportView* view) {
        return view->rows().joinedLines(0, view->rows().lineCount() - 1).split(QLatin1Char('\n'));
    }

private Q_SLOTS:
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    // The program's and the graphics' banks apart, each numbered from 0 and in its own totals,
    // with ROM offsets and padding on every range.
    void showsPartsWithRomOffsetsAndPadding() {
        const TempFolder folder;
        WriteProgram(folder);
        std::optional<BankMap> banks = ScanBanksWithRom(folder.str(), "game.cdl");
        // The map, its ROM record and the ROM itself are checked in turn. A record without a ROM
        // is a case of its own, tested further down.
        QVERIFY(banks && banks->rom() && banks->rom()->hasRom());
        // The map is moved away here, so banks must not be read after this line.
        const auto dialog = show(std::move(*banks));

        const auto* notes = dialog->findChild<QLabel*>(QStringLiteral("logNotes"));
        QVERIFY(notes->isVisible());
        QCOMPARE(notes->text(),
                 QStringLiteral("This log starts with a 9-byte header; its banks are counted "
                                "after it\nHeader checksum: 0x04030201 (not checked)\n"
                                "ROM: Game.nes (iNES, 16-byte header, PRG 16 KiB, CHR 8 KiB)"));
        QStringList headings;
        for (const QLabel* heading : dialog->findChildren<QLabel*>(QStringLiteral("partHeading")))
            headings.append(heading->text());
        QCOMPARE(headings, (QStringList{QStringLiteral("PRG (program), 16 KiB"),
                                        QStringLiteral("CHR (graphics), 8 KiB")}));
        const auto maps = dialog->findChildren<BankMapView*>(QStringLiteral("partMap"));
        // The size is checked before maps[0] and maps[1] are used: QCOMPARE leaves the test on
        // failure, so a missing map is not indexed.
        QCOMPARE(maps.size(), 2);
        // 16 KiB of program make 4 banks of 4 KiB, and 8 KiB of graphics make 2.
        QCOMPARE(maps[0]->summary(), QStringLiteral("4 banks: 2 unused (8 KiB), 2 used"));
        QCOMPARE(maps[1]->summary(), QStringLiteral("2 banks: 1 unused (4 KiB), 1 used"));
        // The single map of the whole log still exists beside the two part maps, but is hidden.
        QVERIFY(!dialog->findChild<BankMapView*>(QStringLiteral("bankMap"))->isVisible());

        auto* bankLines = dialog->findChild<ReportView*>(QStringLiteral("bankLines"));
        QCOMPARE(
            Lines(bankLines),
            (QStringList{QStringLiteral("PRG (program), 16 KiB"),
                         QStringLiteral("Unused banks detected:"), QStringLiteral("01"),
                         QStringLiteral("02"), QStringLiteral("Used banks:"), QStringLiteral("00"),
                         QStringLiteral("03"), QStringLiteral("CHR (graphics), 8 KiB"),
                         QStringLiteral("Unused banks detected:"), QStringLiteral("01"),
                         QStringLiteral("Used banks:"), QStringLiteral("00")}));
        // Rows 0 and 7 are the part headings, so row numbers below count headings as well as
        // banks.
        QVERIFY(bankLines->rows().isHeading(0) && bankLines->rows().isHeading(7));
        auto* rangeLines = dialog->findChild<ReportView*>(QStringLiteral("rangeLines"));
        const QString dash(QLatin1Char('-'));
        // A ROM offset is the 16-byte header, plus the start of the part, plus the address in the
        // part. Program: 0x10 + 0x001000 = 0x001010. Graphics start after 0x4000 bytes of program:
        // 0x10 + 0x4000 + 0x001000 = 0x005010, though the address shown is 0x001000 again.
        QCOMPARE(Lines(rangeLines),
                 (QStringList{QStringLiteral("PRG (program), 16 KiB"),
                              QStringLiteral("01") + dash + QStringLiteral("02, 0x001000") + dash +
                                  QStringLiteral("0x002FFF, 8 KiB, ROM 0x001010-0x00300F, holds "
                                                 "data"),
                              QStringLiteral("CHR (graphics), 8 KiB"),
                              QStringLiteral("01, 0x001000") + dash +
                                  QStringLiteral("0x001FFF, 4 KiB, ROM 0x005010-0x00600F, "
                                                 "padding 00")}));
        // The padding is judged for the whole run 01-02. Bank 01 alone is padding FF, as the Free
        // space test shows, but bank 02 holds data, so all 8 KiB count as holding data.
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("partPadding"))->text(),
                 QStringLiteral("Unused 8 KiB: 0 bytes padding, 8 KiB holding data"));

        // A click on the graphics' bank 1 shows its own line in both views.
        QTest::mouseClick(maps[1], Qt::LeftButton, {}, maps[1]->cellRect(1).center());
        // The program has a line "01" as well, at row 2; landing on row 9 shows that the click was
        // resolved within the graphics part.
        QCOMPARE(bankLines->currentRow(), 9);
        QCOMPARE(rangeLines->currentRow(), 3);
        auto* rom = dialog->findChild<QPushButton*>(QStringLiteral("romButton"));
        QVERIFY(rom->isVisible());
    }

    // A log with no ROM beside it keeps its report's lines, with no added line but the header's;
    // ROM… takes a ROM of another name by hand.
    void aLogWithoutARomIsReportedAsBefore() {
        const TempFolder folder;
        // The ROM gets a name that does not match the log's, so the scan finds none, but the file
        // is there to be chosen below.
        WriteProgram(folder, "other.nes");
        std::optional<BankMap> banks = ScanBanksWithRom(folder.str(), "game.cdl");
        QVERIFY(banks && banks->rom() && !banks->rom()->hasRom());
        const auto dialog = show(*banks);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("logNotes"))->text(),
                 QStringLiteral("This log starts with a 9-byte header; its banks are counted "
                                "after it\nHeader checksum: 0x04030201 (not checked)"));
        // The same log scanned without looking for a ROM serves as the reference for text, copy
        // and map.
        const auto plain = show(*ScanBanks(folder.str(), "game.cdl"));
        QCOMPARE(dialog->text(), plain->text());
        QCOMPARE(dialog->reportText(), plain->reportText());
        // Without a ROM record in the map there is no button at all, whereas a record that holds
        // no ROM does bring one.
        QCOMPARE(plain->findChild<QPushButton*>(QStringLiteral("romButton")), nullptr);
        // Its map too: no padding is named in its legend, as there is no ROM to hold any.
        auto* map = dialog->findChild<BankMapView*>(QStringLiteral("bankMap"));
        auto* plainMap = plain->findChild<BankMapView*>(QStringLiteral("bankMap"));
        // The sizes are compared before the pixels, so a legend that takes more room fails here
        // first.
        QCOMPARE(map->sizeHint(), plainMap->sizeHint());
        QCOMPARE(map->grab().toImage(), plainMap->grab().toImage());

        QVERIFY(dialog->findChild<QPushButton*>(QStringLiteral("romButton"))->isVisible());
        bool ended = false;
        // Connected before useRom is called, so that the end of the dialog cannot be missed.
        connect(dialog.get(), &QDialog::finished, this, [&] { ended = true; });
        dialog->useRom(JoinPath(folder.str(), "other.nes"));
        // The chosen file is read off the window's thread, so the result is there only once the
        // dialog has finished.
        QTRY_VERIFY(ended);
        QCOMPARE(dialog->result(), ReportDialog::RomChosen);
        QVERIFY(dialog->chosenRom()->hasRom());
        QCOMPARE(QString::fromStdString(dialog->chosenRom()->name()), QStringLiteral("other.nes"));
    }

    // Free space names each run's part and gives its ROM offsets and bytes, in the list, its copy
    // and its CSV: graphics are never offered as room for code unsaid.
    void freeSpaceGivesPartsRomOffsetsAndPadding() {
        const TempFolder folder;
        WriteProgram(folder);
        const auto dialog = show(*ScanBanksWithRom(folder.str(), "game.cdl"));
        const std::string log = JoinPath(folder.str(), "game.cdl");
        dialog->setLog({QString::fromStdString(log), QStringLiteral("game.cdl"), log});
        dialog->showView(ReportDialog::FreeSpaceView);
        // The count runs in the background; the rows must not be read before it is done.
        QTRY_VERIFY(dialog->freeSpace().counted());
        const auto* list = dialog->findChild<ReportView*>(QStringLiteral("freeLines"));
        QCOMPARE(list->rowCount(), 6);
        // The runs are listed before their bytes in the ROM are read, so this line may gain its
        // ending later and is retried.
        QTRY_COMPARE(list->rows().line(1),
                     QStringLiteral("01, 0x001000-0x001FFF, 4096 bytes (4 KiB), in PRG, ROM "
                                    "0x001010-0x00200F, padding FF"));
        QCOMPARE(list->rows().line(2),
                 QStringLiteral("02, 0x002000-0x002FFF, 4096 bytes (4 KiB), in PRG, ROM "
                                "0x002010-0x00300F, holds data"));
        // Free space numbers banks and addresses through the whole log: the graphics' bank 1 is 4
        // + 1 = 05 here, at 0x004000 + 0x001000, while Ranges calls it 01 at 0x001000.
        QCOMPARE(list->rows().line(5),
                 QStringLiteral("05, 0x005000-0x005FFF, 4096 bytes (4 KiB), in CHR, ROM "
                                "0x005010-0x00600F, padding 00"));
        QVERIFY(dialog->shownText().endsWith(list->rows().line(5)));
        // Graphics are counted apart from the program.
        // Graphics are counted apart from the program, and the free total split by what the ROM
        // holds there, once every run's bytes are read; Ctrl+Shift+C copies the same.
        QTRY_VERIFY(dialog->freeSpace().summary().endsWith(
            QStringLiteral("\nPRG: 4 runs, 15.8 KiB; CHR: 2 runs, 7.9 KiB\n"
                           "Free 23.7 KiB: 19.7 KiB padding, 4 KiB holding data")));

        const QString csv = QString::fromStdString(folder.str() + "/free.csv");
        // The spy has to exist before saveTo is called, or it could miss the signal.
        QSignalSpy ended(dialog.get(), &ReportDialog::saveEnded);
        dialog->saveTo(csv, ReportDialog::SaveFormat::Csv);
        QTRY_COMPARE(ended.size(), 1);
        QFile saved(csv);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(saved.readAll());
        QVERIFY(text.startsWith(QStringLiteral(
            "first,last,size,bank,bank_size,rom_first,rom_last,rom_bytes,part\r\n")));
        // Sizes are plain decimal bytes and addresses are hexadecimal. The last row ends in a line
        // break like the others.
        QVERIFY(text.endsWith(
            QStringLiteral("0x005000,0x005FFF,4096,05,4096,0x005010,0x00600F,padding 00,CHR\r\n")));
    }

    // Unused banks on both sides of the program's end: the saved CSV of Ranges (and of Banks) has
    // a row for each part, none that runs from PRG into CHR; nor has Free space in 32 KiB banks.
    void noRunCrossesFromPrgIntoChr() {
        const TempFolder folder;
        // Banks 0 and 1 are the used ones, so 2 and 3 at the end of the program and 4 and 5 at the
        // start of the graphics are unused and adjacent.
        WriteProgram(folder, "Game.nes", {0, 1});
        const auto dialog = show(*ScanBanksWithRom(folder.str(), "game.cdl"));
        for (const ReportDialog::View view : {ReportDialog::RangesView, ReportDialog::BanksView}) {
            dialog->showView(view);
            const QString csv = QString::fromStdString(folder.str() + "/ranges.csv");
            // A new spy for each pass keeps the count at one save. The second pass writes to the
            // same path as the first.
            QSignalSpy ended(dialog.get(), &ReportDialog::saveEnded);
            dialog->saveTo(csv, ReportDialog::SaveFormat::Csv);
            QTRY_COMPARE(ended.size(), 1);
            // The signal's first argument tells whether the save succeeded.
            QCOMPARE(ended.front().front().toBool(), true);
            QFile saved(csv);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QStringList rows = QString::fromUtf8(saved.readAll()).split(QStringLiteral("\r\n"));
            // The text ends in a line break, so the split leaves an empty last piece. It is
            // removed here, which also checks that the break is there.
            QCOMPARE(rows.takeLast(), QString());
            // The same rows are expected for both views. If the parts were ignored, banks 02 to 05
            // would be one run of 16384 bytes.
            QCOMPARE(rows.mid(3),
                     (QStringList{QStringLiteral("0x002000,0x003FFF,8192,02-03,4096,0x002010,"
                                                 "0x00400F,holds data,PRG"),
                                  QStringLiteral("0x004000,0x005FFF,8192,04-05,4096,0x004010,"
                                                 "0x00600F,holds data,CHR")}));
            // The program ends at 0x004000: no row's first byte lies before it and its last after.
            constexpr qint64 ChrStart = 0x4000;
            for (const QString& row : rows.mid(3)) {
                const QStringList fields = row.split(QLatin1Char(','));
                // Both ends must lie on the same side of 0x4000. 0x2000 and 0x3FFF give true and
                // true, 0x4000 and 0x5FFF false and false; a row from 0x2000 to 0x5FFF would give
                // true and false. Base 16 accepts the 0x prefix.
                QCOMPARE(fields[0].toLongLong(nullptr, 16) < ChrStart,
                         fields[1].toLongLong(nullptr, 16) < ChrStart);
            }
        }

        const std::string log = JoinPath(folder.str(), "game.cdl");
        dialog->setLog({QString::fromStdString(log), QStringLiteral("game.cdl"), log});
        dialog->showView(ReportDialog::FreeSpaceView);
        // The whole log is 24 KiB and fits into one bank of 32 KiB, so no bank boundary falls at
        // 0x4000 and only the change of part can split the run there.
        dialog->freeSpace().setChoice({DefaultFreeRunSize, 3});
        QTRY_VERIFY(dialog->freeSpace().counted());
        const auto* list = dialog->findChild<ReportView*>(QStringLiteral("freeLines"));
        QCOMPARE(list->rowCount(), 3);
        // 0x4000 - 0x1065 = 12187 bytes. That is no whole number of KiB, and the text gives no KiB
        // figure for it.
        QTRY_COMPARE(list->rows().line(1),
                     QStringLiteral("00, 0x001065-0x003FFF, 12187 bytes, in PRG, ROM "
                                    "0x001075-0x00400F, holds data"));
        QCOMPARE(list->rows().line(2),
                 QStringLiteral("00, 0x004000-0x005FFF, 8192 bytes (8 KiB), in CHR, ROM "
                                "0x004010-0x00600F, holds data"));
    }

    // A ROM written to while its report is shown: the report says so, off the window's thread.
    void aRomThatChangesIsSaidToHaveChanged() {
        const TempFolder folder;
        WriteProgram(folder);
        const auto dialog = show(*ScanBanksWithRom(folder.str(), "game.cdl"));
        const auto* notes = dialog->findChild<QLabel*>(QStringLiteral("logNotes"));
        // Checked before the write, so that the note found later must come from the change.
        QVERIFY(!notes->text().contains(QStringLiteral("changed")));
        folder.write("Game.nes", std::vector<unsigned char>(100, 0));
        // The note arrives in its own time, so the wait is far longer than the five seconds
        // QTRY_VERIFY would allow.
        QTRY_VERIFY_WITH_TIMEOUT(notes->text().endsWith(QStringLiteral(
                                     "The ROM has changed since it was read: its padding is as it "
                                     "was then (ROM\u2026 reads it again)")),
                                 60000);
    }

    // "ROM…": none, or a file that is refused off the window's thread; the dialog ends with the
    // choice, which the report shows again.
    void chosenRomShowsTheReportAgain() {
        const TempFolder folder;
        WriteProgram(folder);
        const std::optional<BankMap> banks = ScanBanksWithRom(folder.str(), "game.cdl");
        {
            // The inner block destroys both of its dialogs before the next case opens its own.
            const auto dialog = show(*banks);
            // An empty path means no ROM. There is no file to read, so the dialog has its result
            // as soon as the call returns, with no wait.
            dialog->useRom({});
            QCOMPARE(dialog->result(), ReportDialog::RomChosen);
            // A copy, because banks is needed unchanged for the case below.
            BankMap again = *banks;
            again.setRom(dialog->chosenRom());
            const auto shown = show(std::move(again));
            // The parts come from the ROM, so without one there is no map for each part.
            QVERIFY(shown->findChildren<BankMapView*>(QStringLiteral("partMap")).isEmpty());
            QVERIFY(shown->findChild<QLabel*>(QStringLiteral("logNotes"))
                        ->text()
                        .endsWith(QStringLiteral("\nNo ROM chosen")));
            QVERIFY(shown->findChild<QPushButton*>(QStringLiteral("romButton"))->isVisible());
        }
#ifndef _WIN32
        // Opening a pipe for reading blocks until something opens it for writing, and nothing does
        // here. The file has to be turned down by its kind for the dialog to end.
        const std::string fifo = folder.str() + "/pipe.nes";
        QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
        const auto dialog = show(*banks);
        bool ended = false;
        connect(dialog.get(), &QDialog::finished, this, [&] { ended = true; });
        dialog->useRom(fifo);
        QTRY_VERIFY(ended);
        // A refused file ends the dialog with the same result as an accepted one; the reason
        // travels in the chosen ROM's problem().
        QCOMPARE(dialog->result(), ReportDialog::RomChosen);
        QCOMPARE(QString::fromStdString(dialog->chosenRom()->problem()),
                 QStringLiteral("Not a regular file"));
#endif
    }

    // "Choose a ROM…" opens in the log's own folder, found by its native name: the shown path
    // escapes the ideographic space, and on Windows the escape's backslash would split the name.
    void romChooserStartsInTheLogsFolder() {
        const TempFolder folder;
        WriteProgram(folder);
        const std::filesystem::path logs =
            folder.path() / std::filesystem::path(u8"Full\u3000Width");
        std::filesystem::create_directory(logs);
        // Moving the log into the new folder makes its folder differ from the one that holds the
        // ROM.
        std::filesystem::rename(folder.path() / "game.cdl", logs / "game.cdl");
        const std::string native = NativeString(logs / "game.cdl");
        // Built by hand and not with show(), since the log must carry its real native path, with
        // the shown path given separately.
        const auto dialog =
            std::make_unique<ReportDialog>(*ScanBanksWithRom(NativeString(logs), "game.cdl"));
        dialog->setPresenter(&presenter);
        dialog->setLog({ShownText(native), QStringLiteral("game.cdl"), native});
        dialog->show();

        QString opened;
        QTimer answer;
        // The action below does not return while the modal chooser is open, so the answer has to
        // come from a timer that fires inside the chooser's own event loop.
        connect(&answer, &QTimer::timeout, this, [&] {
            if (auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                opened = chooser->directory().absolutePath();
                chooser->reject();
            }
        });
        // The timer repeats every 10 ms, so ticks that come before the chooser is up do nothing
        // and a later one closes it.
        answer.start(10);
        dialog->findChild<QAction*>(QStringLiteral("chooseRomAction"))->trigger();
        answer.stop();
        // Both sides use forward slashes, so the comparison also holds on Windows.
        QCOMPARE(opened, QDir::fromNativeSeparators(*QtPathOf(NativeString(logs))));
        QCOMPARE(dialog->result(), 0); // nothing chosen: the report stays
    }
};

} // namespace banksift::test

QTEST_MAIN(banksift::test::RomReportTest)
#include "RomReportTest.moc"
