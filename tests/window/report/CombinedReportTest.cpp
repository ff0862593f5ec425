#include "Gate.h"
#include "GatedScan.h"
#include "RecordingPresenter.h"
#include "RefusedStarts.h"
#include "WindowTest.h"
#include "scan/BankScan.h"
#include "scan/PathJoin.h"
#include "scan/Rom.h"
#include "window/map/BankMapView.h"
#include "window/navigation/NativeName.h"
#include "window/report/FreeSpacePage.h"
#include "window/report/LogFollower.h"
#include "window/report/ReportDialog.h"
#include "window/report/ReportRows.h"
#include "window/report/ReportView.h"
#include "window/report/ReportViewAccessible.h"
#include "window/scanning/ReadLogs.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPaintEngine>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>
#include <filesystem>
#include <map>

namespace banksift::test {

namespace {

// A log of banks whole banks whose flags are zero but at the offsets given.
QByteArray LogWith(int banks, std::map<qint64, char> flags) {
    QByteArray log(banks * static_cast<int>(BankSize), '\0');
    for (const auto& [offset, flag] : flags)
        log[static_cast<int>(offset)] = flag;
    return log;
}

// The texts a widget paints and where, kept by a paint device that draws nothing.
class PaintedTexts final : public QPaintDevice {
public:
    explicit PaintedTexts(QWidget& widget) : widget_(widget) { widget.render(this); }

    // The texts painted with their baseline within rect, left to right, joined.
    QString within(const QRect& rect) const {
        std::vector<std::pair<qreal, QString>> shown;
        for (const auto& [at, text] : engine_.texts)
            if (rect.contains(at.toPoint()))
                shown.emplace_back(at.x(), text);
        std::sort(shown.begin(), shown.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        QString joined;
        for (const auto& each : shown)
            joined += each.second;
        return joined;
    }

    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return widget_.width();
        case PdmHeight:
            return widget_.height();
        case PdmWidthMM:
            return widget_.widthMM();
        case PdmHeightMM:
            return widget_.heightMM();
        case PdmNumColors:
            return widget_.colorCount();
        case PdmDepth:
            return widget_.depth();
        case PdmDpiX:
            return widget_.logicalDpiX();
        case PdmDpiY:
            return widget_.logicalDpiY();
        case PdmPhysicalDpiX:
            return widget_.physicalDpiX();
        case PdmPhysicalDpiY:
            return widget_.physicalDpiY();
        case PdmDevicePixelRatio:
            return static_cast<int>(widget_.devicePixelRatio());
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(widget_.devicePixelRatio() * devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    class Engine final : public QPaintEngine {
    public:
        Engine() : QPaintEngine(AllFeatures) {}
        bool begin(QPaintDevice* /*device*/) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override {
            if (state.state() & DirtyTransform)
                transform_ = state.transform();
        }
        void drawTextItem(const QPointF& at, const QTextItem& item) override {
            texts.emplace_back(transform_.map(at), item.text());
        }
        void drawPixmap(const QRectF& /*r*/, const QPixmap& /*pm*/, const QRectF& /*sr*/) override {
        }
        void drawImage(const QRectF& /*r*/, const QImage& /*pm*/, const QRectF& /*sr*/,
                       Qt::ImageConversionFlags /*flags*/) override {}
        void drawPath(const QPainterPath& /*path*/) override {}
        void drawPolygon(const QPointF* /*points*/, int /*count*/,
                         PolygonDrawMode /*mode*/) override {}
        Type type() const override { return User; }

        std::vector<std::pair<QPointF, QString>> texts;

    private:
        QTransform transform_;
    };

    QWidget& widget_;
    mutable Engine engine_;
};

// What a screen reader hears of the report's lines while this lives: each event of a line, as
// "list row event: the text it reads then".
class LineEvents {
public:
    LineEvents() {
        ListenToReportViews([this](QAccessibleEvent& event) { record(event); });
    }
    ~LineEvents() { ListenToReportViews({}); }
    LineEvents(const LineEvents&) = delete;
    LineEvents& operator=(const LineEvents&) = delete;

    const QStringList& heard() const { return heard_; }

private:
    void record(QAccessibleEvent& event) {
        static const std::map<QAccessible::Event, QString> names{
            {QAccessible::Focus, QStringLiteral("focus")},
            {QAccessible::NameChanged, QStringLiteral("name")},
            {QAccessible::DescriptionChanged, QStringLiteral("description")}};
        const auto name = names.find(event.type());
        QAccessibleInterface* line = event.accessibleInterface();
        QAccessibleInterface* list = line ? line->parent() : nullptr;
        if (name == names.end() || !list || !qobject_cast<ReportView*>(list->object()))
            return;
        heard_.append(
            QStringLiteral("%1 %2 %3: %4")
                .arg(list->object()->objectName())
                .arg(list->indexOfChild(line))
                .arg(name->second, line->text(event.type() == QAccessible::DescriptionChanged
                                                  ? QAccessible::Description
                                                  : QAccessible::Name)));
    }

    QStringList heard_;
};

} // namespace

// How a log of the report comes to be read again.
enum class ReadAgain { FollowedAlone, FollowedBesideASecond, AsASecondJoins };

class CombinedReportTest : public WindowTest {
    Q_OBJECT

private:
    // A report of the log written as name, as the window opens it.
    std::unique_ptr<ReportDialog> open(const QString& name, const QByteArray& bytes) {
        folder->write(name, bytes);
        auto dialog =
            std::make_unique<ReportDialog>(*ScanBanks(folder->nativePath(), name.toStdString()));
        dialog->setLog({folder->filePath(name), name, nativeOf(name)});
        return dialog;
    }

    std::string nativeOf(const QString& name) const {
        return JoinPath(folder->nativePath(), name.toStdString());
    }

    // Writes the logs, adds them and waits until they are read.
    void add(ReportDialog& dialog, const std::vector<std::pair<QString, QByteArray>>& logs) {
        std::vector<std::string> paths;
        for (const auto& [name, bytes] : logs) {
            folder->write(name, bytes);
            paths.push_back(nativeOf(name));
        }
        dialog.addLogs(paths);
        QTRY_VERIFY(!dialog.readingLogs());
    }

    static QString label(const ReportDialog& dialog, const char* name) {
        const auto* found = dialog.findChild<QLabel*>(QLatin1String(name));
        return found && found->isVisibleTo(&dialog) ? found->text() : QString();
    }

    static BankMapView* map(const ReportDialog& dialog) { return dialog.findChild<BankMapView*>(); }

    static QString freeSpaceLines(ReportDialog& dialog) {
        dialog.showView(ReportDialog::FreeSpaceView);
        if (!dialog.freeSpace().counted())
            [&] { QTRY_VERIFY(dialog.freeSpace().counted()); }();
        return dialog.shownText();
    }

    // Replaces the log with new bytes as an emulator saves: written beside, renamed over.
    void rewrite(const QString& name, const QByteArray& bytes) {
        folder->write(QStringLiteral("saving.tmp"), bytes);
        // Over the log in one step, as rename(2) does; Qt's own rename refuses an existing target.
        std::error_code error;
        std::filesystem::rename(FileSystemPath(nativeOf(QStringLiteral("saving.tmp"))),
                                FileSystemPath(nativeOf(name)), error);
        QVERIFY2(!error, error.message().c_str());
    }

    // Shows the report and waits until its logs have been looked at once.
    void showAndFollow(ReportDialog& dialog) {
        dialog.show();
        auto* follower = dialog.findChild<LogFollower*>();
        for (const auto& log : dialog.logs())
            QTRY_VERIFY(follower->knows(log.log.nativePath));
    }

    static constexpr int FollowWait = 15000; // a slow machine's bound, never a target

    static ReportView* list(const ReportDialog& dialog, const char* name) {
        return dialog.findChild<ReportView*>(QLatin1String(name));
    }

    // What a screen reader reads for a line.
    static QString readOut(ReportView* lines, qint64 row) {
        return QAccessible::queryAccessibleInterface(lines)
            ->child(static_cast<int>(row))
            ->text(QAccessible::Name);
    }

    // The colours painted in a row right of its line's own text.
    static int coloursAfterLine(ReportView* lines, qint64 row) {
        lines->scrollToRow(row, ReportView::ScrollHint::EnsureVisible);
        const QImage image = lines->viewport()->grab().toImage();
        const QRect place = lines->rowRect(row).adjusted(0, 2, 0, -2) & lines->viewport()->rect();
        const int from = place.left() +
                         lines->fontMetrics().horizontalAdvance(lines->rows().line(row)) +
                         lines->fontMetrics().averageCharWidth() * 2;
        QSet<QRgb> colours;
        for (int y = place.top(); y <= place.bottom(); ++y)
            for (int x = from; x < std::min(place.right(), from + 200); ++x)
                colours.insert(image.pixel(x * image.width() / lines->viewport()->width(),
                                           y * image.height() / lines->viewport()->height()));
        return static_cast<int>(colours.size());
    }

    // Ctrl+C of the whole view shown.
    static QString copied(ReportDialog& dialog) {
        QApplication::clipboard()->clear();
        dialog.copyToClipboard();
        [] { QTRY_VERIFY(!QApplication::clipboard()->text().isEmpty()); }();
        return QApplication::clipboard()->text();
    }

private Q_SLOTS:
    // A bank used only in the second log is used; a byte read only in the first is not free.
    // The map says which log touched a bank, and the report names its logs.
    void bankOfOneLogAndByteOfTheOther() {
        auto dialog = open(QStringLiteral("saga-1.cdl"), LogWith(3, {{100, 1}}));
        add(*dialog, {{QStringLiteral("saga-2.cdl"), LogWith(3, {{BankSize + 4000, 1}})}});

        QCOMPARE(dialog->logs().size(), std::size_t{2});
        QCOMPARE(dialog->text(), QStringLiteral("Unused banks detected:\n02\nUsed banks:\n00\n01"));
        QCOMPARE(label(*dialog, "reportLogs"), QStringLiteral("2 logs: saga-1.cdl, saga-2.cdl"));
        QCOMPARE(label(*dialog, "logName"), QString());
        QCOMPARE(map(*dialog)->cellText(0), QStringLiteral("Bank 00: used in saga-1.cdl"));
        QCOMPARE(map(*dialog)->cellText(1), QStringLiteral("Bank 01: used in saga-2.cdl"));
        QCOMPARE(map(*dialog)->cellText(2), QStringLiteral("Bank 02: unused"));
        // The bytes each log touched come once they are counted, off the window's thread.
        QTRY_COMPARE(map(*dialog)->cellText(1),
                     QStringLiteral("Bank 01: used in saga-2.cdl, 1 of 4096 bytes"));
        QTRY_COMPARE(map(*dialog)->cellText(0),
                     QStringLiteral("Bank 00: used in saga-1.cdl, 1 of 4096 bytes"));

        dialog->freeSpace().setChoice({0, 0}); // runs of at least 16 bytes, 4 KiB banks
        const QString lines = freeSpaceLines(*dialog);
        QVERIFY2(lines.contains(QStringLiteral("0x000000-0x000063")), qPrintable(lines));
        QVERIFY2(lines.contains(QStringLiteral("0x000065-0x000FFF")), qPrintable(lines));
        QVERIFY2(lines.contains(QStringLiteral("0x001000-0x001F9F")), qPrintable(lines));
        QVERIFY2(lines.contains(QStringLiteral("0x001FA1-0x001FFF")), qPrintable(lines));
        QVERIFY2(lines.contains(QStringLiteral("0x002000-0x002FFF")), qPrintable(lines));
    }

    // Logs added together are read once, the report's own with them: its banks and its free
    // space come from that read, and equal what reading log by log and counting the free space
    // when shown gives, in the banks, the free space lines and summary, and the copies. A run
    // size shorter than the read counted is counted when chosen.
    void oneReadGivesWhatLogByLogGives() {
        const QByteArray first = LogWith(3, {{0, 1}, {2 * BankSize + 300, 4}});
        const std::vector<std::pair<QString, QByteArray>> logs{
            {QStringLiteral("b.cdl"), LogWith(4, {{BankSize + 7, 1}, {3 * BankSize + 4090, 0x0E}})},
            {QStringLiteral("c.cdl"), LogWith(2, {{100, 2}, {BankSize + 4094, 5}})}};
        auto together = open(QStringLiteral("a.cdl"), first);
        auto apart = open(QStringLiteral("a.cdl"), first);
        apart->setLogScan(&ScanBanks); // each log read alone, the free space counted when shown
        together->freeSpace().setChoice({DefaultFreeRunSize, 0});
        add(*together, logs);
        apart->addLogs({nativeOf(QStringLiteral("b.cdl")), nativeOf(QStringLiteral("c.cdl"))});
        QTRY_VERIFY(!apart->readingLogs());
        QCOMPARE(together->logs().size(), std::size_t{3});
        QVERIFY(together->freeSpace().counted()); // before its view is first shown
        QVERIFY(!apart->freeSpace().counted());
        QCOMPARE(together->reportText(), apart->reportText());
        for (const FreeSpaceChoice choice :
             {FreeSpaceChoice{DefaultFreeRunSize, 0}, FreeSpaceChoice{DefaultFreeRunSize, 2},
              FreeSpaceChoice{0, 0}, FreeSpaceChoice{1, 1}}) {
            const QByteArray name =
                QByteArray::number(choice.size) + " in " + QByteArray::number(choice.bank);
            together->freeSpace().setChoice(choice);
            apart->freeSpace().setChoice(choice);
            QCOMPARE(freeSpaceLines(*together), freeSpaceLines(*apart));
            QVERIFY2(together->freeSpace().summary() == apart->freeSpace().summary(), name);
            QVERIFY2(copied(*together) == copied(*apart), name);
        }
        for (ReportDialog* dialog : {together.get(), apart.get()}) {
            QApplication::clipboard()->clear();
            dialog->copyWithLogName();
            QTRY_VERIFY(!QApplication::clipboard()->text().isEmpty());
            dialog->setProperty("copy", QApplication::clipboard()->text());
        }
        QCOMPARE(together->property("copy"), apart->property("copy"));
    }

    // Logs that come in together (banksift A B C, a drop on the window) show their report as one
    // from a read of each only where that report depends on it, then each log's own banks are
    // read off the window's thread. Until they are in, the map says the logs of a bank are being
    // read, a log taken out waits for them, and the logs are not followed; then the report is as
    // a read of every byte gives it, its views and its free space kept.
    void combinedReportFirstThenEachLogsBanks() {
        const std::vector<std::pair<QString, QByteArray>> logs{
            {QStringLiteral("a.cdl"), LogWith(3, {{0, 1}, {2 * BankSize + 300, 4}})},
            {QStringLiteral("b.cdl"), LogWith(4, {{BankSize + 7, 1}, {3 * BankSize + 4090, 0x0E}})},
            {QStringLiteral("c.cdl"), LogWith(2, {{100, 2}, {BankSize + 4094, 5}})}};
        std::vector<std::string> paths;
        for (const auto& [name, bytes] : logs) {
            folder->write(name, bytes);
            paths.push_back(nativeOf(name));
        }
        const auto everyByte = [&](std::size_t count) {
            auto dialog = open(logs[0].first, logs[0].second);
            dialog->freeSpace().setChoice({DefaultFreeRunSize, 0});
            dialog->addLogs(
                {paths.begin() + 1, paths.begin() + static_cast<std::ptrdiff_t>(count)});
            [&] { QTRY_VERIFY(!dialog->readingLogs()); }();
            return dialog;
        };
        const auto all = everyByte(3);

        std::optional<LogsRead> read = ReadLogsCombined(paths, {}, DefaultFreeRunSize);
        QVERIFY(read && read->logs[0].ownBanks && !read->logs[1].ownBanks);
        auto dialog = std::make_unique<ReportDialog>(*read->logs.front().banks);
        dialog->setLog({folder->filePath(logs[0].first), logs[0].first, paths[0]});
        Gate gate; // holds the reads of each log's own banks
        dialog->setLogScan(
            [&](std::string_view directory, std::string_view name, const ScanProgress& progress) {
                gate.pass();
                return ScanBanks(directory, name, progress);
            });
        dialog->addRead(std::move(*read), 1);
        dialog->show();
        QTRY_COMPARE(gate.waiting(), 1);
        QVERIFY(dialog->readingOwnBanks());
        QVERIFY(dialog->freeSpace().counted()); // read with the banks
        QCOMPARE(dialog->reportText(), all->reportText());
        QCOMPARE(label(*dialog, "reportLogs"), QStringLiteral("3 logs: a.cdl, b.cdl, c.cdl"));
        QCOMPARE(freeSpaceLines(*dialog), freeSpaceLines(*all));
        QCOMPARE(dialog->freeSpace().summary(), all->freeSpace().summary());
        dialog->showView(ReportDialog::BanksView);
        QCOMPARE(map(*dialog)->cellText(1), QStringLiteral("Bank 01: used in: being read\u2026"));
        const QPointer<FreeSpacePage> page = &dialog->freeSpace();
        auto* follower = dialog->findChild<LogFollower*>();
        QTest::qWait(1000); // the follower looks a few times a second: not at these logs yet
        QVERIFY(!follower->knows(paths[0]));
        dialog->removeLog(2); // c.cdl, once the banks are in
        QCOMPARE(dialog->logs().size(), std::size_t{3});
        QVERIFY2(label(*dialog, "reportLogNotes")
                     .contains(QStringLiteral("c.cdl is taken out once each log's own banks are "
                                              "read")),
                 qPrintable(label(*dialog, "reportLogNotes")));

        gate.open();
        QTRY_VERIFY(!dialog->readingOwnBanks());
        QVERIFY(!page); // c.cdl's flags went: the views are made again, the free space counted
        const auto two = everyByte(2);
        QCOMPARE(label(*dialog, "reportLogs"), QStringLiteral("2 logs: a.cdl, b.cdl"));
        QCOMPARE(label(*dialog, "reportLogNotes"), label(*two, "reportLogNotes"));
        QCOMPARE(dialog->reportText(), two->reportText());
        QCOMPARE(freeSpaceLines(*dialog), freeSpaceLines(*two));
        for (std::size_t i = 0; i < 2; ++i) {
            const BankMap own = *ScanBanks(folder->nativePath(), logs[i].first.toStdString());
            QVERIFY(dialog->logs()[i].ownBanks);
            QCOMPARE(dialog->logs()[i].banks.words(), own.words());
            QCOMPARE(dialog->logs()[i].banks.tailReads(), own.tailReads());
        }
        dialog->showView(ReportDialog::BanksView);
        QTRY_COMPARE(map(*dialog)->cellText(1),
                     QStringLiteral("Bank 01: used in b.cdl, 1 of 4096 bytes"));
        QTRY_VERIFY(follower->knows(paths[1])); // followed from now on
    }

    // Each log's own banks in, the report keeps what it shows: the same verdicts, the same views
    // and free space, the logs of each bank named.
    void eachLogsBanksKeepTheViews() {
        const QByteArray first = LogWith(2, {{0, 1}});
        const QByteArray second = LogWith(3, {{BankSize + 100, 1}});
        folder->write(QStringLiteral("a.cdl"), first);
        folder->write(QStringLiteral("b.cdl"), second);
        std::optional<LogsRead> read =
            ReadLogsCombined({nativeOf(QStringLiteral("a.cdl")), nativeOf(QStringLiteral("b.cdl"))},
                             {}, DefaultFreeRunSize);
        QVERIFY(read);
        auto dialog = std::make_unique<ReportDialog>(*read->logs.front().banks);
        dialog->setLog({folder->filePath(QStringLiteral("a.cdl")), QStringLiteral("a.cdl"),
                        nativeOf(QStringLiteral("a.cdl"))});
        dialog->addRead(std::move(*read), 1);
        const QPointer<FreeSpacePage> page = &dialog->freeSpace();
        const QString text = dialog->reportText();
        QTRY_VERIFY(!dialog->readingOwnBanks());
        QVERIFY(page);
        QCOMPARE(dialog->reportText(), text);
        QCOMPARE(label(*dialog, "reportLogNotes"),
                 QStringLiteral("a.cdl is shorter than the longest log (2 of 3 banks): its "
                                "missing bytes count as never accessed"));
        QCOMPARE(map(*dialog)->cellText(0), QStringLiteral("Bank 00: used in a.cdl"));
        QCOMPARE(map(*dialog)->cellText(1), QStringLiteral("Bank 01: used in b.cdl"));
    }

    // The free bytes of several logs lie in used banks as the Banks view says, by each log's own
    // rule, whether read with the banks or counted when shown: the rule over the ORed flags
    // would call bank 00 unused, one log's tail marker hiding the other's reads.
    void freeSpaceInUsedBanksByEachLogsRule_data() {
        QTest::addColumn<bool>("together");
        QTest::newRow("read with the banks") << true;
        QTest::newRow("counted when shown") << false;
    }

    void freeSpaceInUsedBanksByEachLogsRule() {
        QFETCH(bool, together);
        auto dialog = open(QStringLiteral("a.cdl"), LogWith(2, {{4090, 0x02}, {4094, 0x05}}));
        if (!together)
            dialog->setLogScan(&ScanBanks);
        dialog->freeSpace().setChoice({0, 0}); // runs of at least 16 bytes in 4 KiB banks
        add(*dialog, {{QStringLiteral("b.cdl"), LogWith(2, {{4090, TailStopValue}})}});
        QCOMPARE(dialog->text(), QStringLiteral("Unused banks detected:\n01\nUsed banks:\n00"));
        QCOMPARE(dialog->freeSpace().counted(), together);
        freeSpaceLines(*dialog);
        QCOMPARE(label(*dialog, "freeSpaceSummary"),
                 QStringLiteral("Runs of at least 16 bytes in 4 KiB banks: 2 runs, 7.9 KiB, of "
                                "which 3.9 KiB in used banks"));
    }

    // Each Free space line of several logs says which logs accessed its bank, by their bytes,
    // where a screen reader reads it; its copy stays the lines the command line also writes,
    // and one log alone has no such note.
    void freeSpaceLinesNameTheLogsOfTheirBank_data() {
        QTest::addColumn<int>("bankSize");
        QTest::addColumn<QStringList>("notes"); // of each line, in order
        const QString second = QStringLiteral("used in saga-2.cdl, 1 of 4096 bytes");
        const QString first = QStringLiteral("used in saga-1.cdl, 1 of 4096 bytes");
        QTest::newRow("4 KiB banks") << 0 << QStringList{first, first, second, second, QString()};
        const QString both =
            QStringLiteral("used in saga-1.cdl, 1 of 8192 bytes; saga-2.cdl, 1 of 8192 bytes");
        // The last bank of 8 KiB is the log's last 4 KiB.
        QTest::newRow("8 KiB banks") << 1 << QStringList{both, both, both, QString()};
    }

    void freeSpaceLinesNameTheLogsOfTheirBank() {
        QFETCH(int, bankSize);
        QFETCH(QStringList, notes);
        auto dialog = open(QStringLiteral("saga-1.cdl"), LogWith(3, {{100, 1}}));
        add(*dialog, {{QStringLiteral("saga-2.cdl"), LogWith(3, {{BankSize + 4000, 1}})}});
        dialog->freeSpace().setChoice({0, bankSize}); // runs of at least 16 bytes
        const QString lines = freeSpaceLines(*dialog);
        ReportView* free = list(*dialog, "freeLines");
        QCOMPARE(free->rowCount(), notes.size());
        for (int row = 0; row < notes.size(); ++row) {
            const QString line = free->rows().line(row);
            const QString shown =
                notes[row].isEmpty() ? line : line + QStringLiteral(" \u2014 ") + notes[row];
            QTRY_COMPARE(readOut(free, row), shown);
        }
        QCOMPARE(copied(*dialog), lines);
        QVERIFY(!lines.contains(QStringLiteral("saga")));

        dialog->removeLog(1);
        freeSpaceLines(*dialog);
        free = list(*dialog, "freeLines");
        for (qint64 row = 0; row < free->rowCount(); ++row)
            QCOMPARE(readOut(free, row), free->rows().line(row));
    }

    // A note too long for its line is cut where the line ends, with "…", after the whole line
    // while the line fits; the tooltip and a screen reader keep all of it.
    void longNoteIsElidedAtTheLinesEnd_data() {
        QTest::addColumn<int>("room"); // what the list's width leaves room for
        QTest::addColumn<QString>("painted");
        QTest::newRow("the whole note") << 2 << QStringLiteral("whole");
        QTest::newRow("half the note") << 1 << QStringLiteral("cut note");
        QTest::newRow("half the line") << 0 << QStringLiteral("cut line");
    }

    void longNoteIsElidedAtTheLinesEnd() {
        QFETCH(int, room);
        QFETCH(QString, painted);
        auto dialog = open(QStringLiteral("saga-1.cdl"), LogWith(3, {{100, 1}}));
        add(*dialog, {{QStringLiteral("saga-2.cdl"), LogWith(3, {{BankSize + 4000, 1}})}});
        dialog->freeSpace().setChoice({0, 1}); // 8 KiB banks: both logs in the first line's
        freeSpaceLines(*dialog);
        dialog->show();
        ReportView* free = list(*dialog, "freeLines");
        const QString line = free->rows().line(0);
        const QString note =
            QStringLiteral("used in saga-1.cdl, 1 of 8192 bytes; saga-2.cdl, 1 of 8192 bytes");
        const QString dashed = QStringLiteral(" \u2014 ") + note;
        QTRY_COMPARE(readOut(free, 0), line + dashed);

        QFont italic = free->font();
        italic.setItalic(true);
        const int lineWidth = free->fontMetrics().horizontalAdvance(line);
        const int noteWidth = QFontMetrics(italic).horizontalAdvance(dashed);
        const int widths[] = {lineWidth / 2, lineWidth + noteWidth / 2, lineWidth + noteWidth * 2};
        free->setFixedWidth(widths[room]);
        QTRY_COMPARE(free->width(), widths[room]);
        const QString shown = PaintedTexts(*free->viewport()).within(free->rowRect(0));
        const QString ellipsis = QStringLiteral("\u2026");
        if (painted == QLatin1String("whole")) {
            QCOMPARE(shown, line + dashed);
        } else if (painted == QLatin1String("cut note")) {
            QVERIFY2(shown.startsWith(line + QStringLiteral(" \u2014 ")) &&
                         shown.endsWith(ellipsis),
                     qPrintable(shown));
            const QString kept = shown.mid(line.size()).chopped(1);
            QVERIFY2(kept.size() < dashed.size() - 8 && dashed.startsWith(kept), qPrintable(shown));
        } else {
            QVERIFY2(shown.endsWith(ellipsis) && line.startsWith(shown.chopped(1)) &&
                         !shown.contains(QStringLiteral("used")),
                     qPrintable(shown));
        }

        QCOMPARE(readOut(free, 0), line + dashed);
        QToolTip::hideText();
        const QPoint at = free->rowRect(0).center();
        QHelpEvent hover(QEvent::ToolTip, at, free->viewport()->mapToGlobal(at));
        QApplication::sendEvent(free->viewport(), &hover);
        QTRY_COMPARE(QToolTip::text(), note);
        QToolTip::hideText();
        dialog->close();
    }

    // A note that comes after its line was read out is told to the screen reader, once, for
    // just the lines it read: the Free space lines' logs, counted off the window's thread.
    void lateNotesAreToldToTheScreenReader() {
        auto dialog = open(QStringLiteral("saga-1.cdl"), LogWith(3, {{100, 1}}));
        add(*dialog, {{QStringLiteral("saga-2.cdl"), LogWith(3, {{BankSize + 4000, 1}})}});
        dialog->freeSpace().setChoice({0, 1}); // 8 KiB banks, which the map does not count
        freeSpaceLines(*dialog);
        ReportView* free = list(*dialog, "freeLines");
        QCOMPARE(free->rowCount(), 4); // three lines in the first bank, one in the last
        const LineEvents events;
        const QString counting = QStringLiteral(" \u2014 used in: being counted\u2026");
        QCOMPARE(readOut(free, 0), free->rows().line(0) + counting);
        const QString note =
            QStringLiteral("used in saga-1.cdl, 1 of 8192 bytes; saga-2.cdl, 1 of 8192 bytes");
        QStringList heard{QStringLiteral("freeLines 0 name: ") + free->rows().line(0) +
                              QStringLiteral(" \u2014 ") + note,
                          QStringLiteral("freeLines 0 description: ") + note};
        QTRY_COMPARE(events.heard(), heard);

        // The last bank: no log touched it, so its line's note goes; the first line's stays.
        QCOMPARE(readOut(free, 3), free->rows().line(3) + counting);
        heard << QStringLiteral("freeLines 3 name: ") + free->rows().line(3)
              << QStringLiteral("freeLines 3 description: ");
        QTRY_COMPARE(events.heard(), heard);
        QCOMPARE(readOut(free, 1), free->rows().line(1) + QStringLiteral(" \u2014 ") + note);
        QCOMPARE(events.heard(), heard);
    }

    // A screen reader on a line when its log changes hears the line as it is now, marked newly
    // used, as the list made anew takes the focus.
    void newlyUsedIsHeardOnTheFocusedLine() {
        auto dialog = open(QStringLiteral("a.cdl"), LogWith(4, {{0, 1}}));
        showAndFollow(*dialog);
        QApplication::setActiveWindow(dialog.get());
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        ReportView* banks = list(*dialog, "bankLines");
        banks->setFocus();
        QTRY_VERIFY(banks->hasFocus());
        banks->setCurrentRow(5, true); // "00", then "02" once bank 2 is used
        const LineEvents events;
        rewrite(QStringLiteral("a.cdl"), LogWith(4, {{0, 1}, {2 * BankSize + 7, 1}}));
        QTRY_COMPARE_WITH_TIMEOUT(
            events.heard(), QStringList{QStringLiteral("bankLines 5 focus: 02 \u2014 newly used")},
            FollowWait);
        dialog->close();
    }

    // A bank is unused only when every log calls it unused by the bank rule, which is not the
    // rule over the ORed flags: a tail marker in one log does not hide a read in the other.
    void tailMarkerInOneLogAndReadInAnother_data() {
        QTest::addColumn<qint64>("otherOffset");
        QTest::newRow("byte 100") << qint64{100};
        QTest::newRow("byte 4094 of the tail") << qint64{4094};
    }

    void tailMarkerInOneLogAndReadInAnother() {
        QFETCH(qint64, otherOffset);
        auto dialog = open(QStringLiteral("a.cdl"), LogWith(2, {{4090, TailStopValue}}));
        QCOMPARE(dialog->text(), QStringLiteral("Unused banks detected:\n00\n01\nUsed banks:"));
        add(*dialog, {{QStringLiteral("b.cdl"), LogWith(2, {{otherOffset, 1}})}});
        QCOMPARE(dialog->text(), QStringLiteral("Unused banks detected:\n01\nUsed banks:\n00"));
        QCOMPARE(map(*dialog)->cellText(0), QStringLiteral("Bank 00: used in b.cdl"));
        QTRY_COMPARE(map(*dialog)->cellText(0),
                     QStringLiteral("Bank 00: used in b.cdl, 1 of 4096 bytes"));
    }

    // The longest log sets the banks; the shorter one's missing bytes count as never accessed,
    // and the report says so.
    void logsOfUnequalLength() {
        auto dialog = open(QStringLiteral("short.cdl"), LogWith(2, {{0, 1}}));
        add(*dialog, {{QStringLiteral("long.cdl"), LogWith(4, {{3 * BankSize + 5, 1}})}});
        QCOMPARE(dialog->banks()->size(), 4);
        QCOMPARE(dialog->text(),
                 QStringLiteral("Unused banks detected:\n01\n02\nUsed banks:\n00\n03"));
        QCOMPARE(label(*dialog, "reportLogNotes"),
                 QStringLiteral("short.cdl is shorter than the longest log (2 of 4 banks): its "
                                "missing bytes count as never accessed"));
    }

    // Taking a log out again gives back the one log's report, byte for byte, under its name.
    void takingALogOutAgain() {
        auto dialog = open(QStringLiteral("a.cdl"), LogWith(3, {{0, 1}}));
        const QString alone = dialog->reportText();
        add(*dialog, {{QStringLiteral("b.cdl"), LogWith(4, {{BankSize, 1}})},
                      {QStringLiteral("c.cdl"), LogWith(1, {})}});
        QCOMPARE(dialog->logs().size(), std::size_t{3});
        QVERIFY(dialog->reportText() != alone);
        auto* remove = dialog->findChild<QToolButton*>(QStringLiteral("removeLogButton"));
        QVERIFY(remove->isVisibleTo(dialog.get()));
        QCOMPARE(remove->menu()->actions().size(), 3);
        remove->menu()->actions().at(1)->trigger(); // b.cdl
        QCOMPARE(label(*dialog, "reportLogs"), QStringLiteral("2 logs: a.cdl, c.cdl"));
        dialog->removeLog(1);
        QCOMPARE(dialog->logs().size(), std::size_t{1});
        QCOMPARE(dialog->reportText(), alone);
        QCOMPARE(label(*dialog, "logName"), QStringLiteral("a.cdl"));
        QCOMPARE(label(*dialog, "reportLogs"), QString());
        QVERIFY(!remove->isVisibleTo(dialog.get()));
        dialog->removeLog(0); // the last log stays
        QCOMPARE(dialog->logs().size(), std::size_t{1});
    }

    // A log taken out while the report's logs are read again with one added leaves no trace: the
    // free space of that read, which holds its flags, is counted again without them.
    void logTakenOutDuringARead() {
        auto dialog = open(QStringLiteral("a.cdl"), LogWith(2, {{0, 1}}));
        dialog->freeSpace().setChoice({DefaultFreeRunSize, 0}); // in 4 KiB banks
        add(*dialog, {{QStringLiteral("b.cdl"), LogWith(2, {{BankSize + 100, 1}})}});
        folder->write(QStringLiteral("c.cdl"), LogWith(2, {}));
        dialog->addLogs({nativeOf(QStringLiteral("c.cdl"))});
        dialog->removeLog(1); // b.cdl, before the read is taken
        QTRY_VERIFY(!dialog->readingLogs());
        QCOMPARE(label(*dialog, "reportLogs"), QStringLiteral("2 logs: a.cdl, c.cdl"));
        const QString lines = freeSpaceLines(*dialog);
        QVERIFY2(lines.contains(QStringLiteral("0x001000-0x001FFF")), qPrintable(lines));
    }

    // Another ROM would show the report again from its first log alone: not offered meanwhile.
    void romChoiceWaitsForOneLog() {
        folder->write(QStringLiteral("a.cdl"), LogWith(2, {{0, 1}}));
        BankMap banks = *ScanBanks(folder->nativePath(), "a.cdl");
        banks.setRom(
            std::make_shared<const RomCheck>(RomCheck::Refused({}, {}, "no ROM beside it")));
        ReportDialog dialog(std::move(banks));
        dialog.setLog({folder->filePath(QStringLiteral("a.cdl")), QStringLiteral("a.cdl"),
                       nativeOf(QStringLiteral("a.cdl"))});
        auto* rom = dialog.findChild<QPushButton*>(QStringLiteral("romButton"));
        QVERIFY(rom && rom->isEnabled());
        add(dialog, {{QStringLiteral("b.cdl"), LogWith(2, {})}});
        QVERIFY(!rom->isEnabled());
        dialog.removeLog(1);
        QVERIFY(rom->isEnabled());
    }

    // A log read again with other verdicts keeps its ROM, whether the report follows it alone,
    // follows it beside a second log taken out again, or reads it again as a second log joins;
    // a log that changed its length leaves its ROM, which no longer matches it, and says so.
    void romStaysWithItsLogWhenReadAgain_data() {
        QTest::addColumn<int>("readAgainRow"); // a ReadAgain
        QTest::addColumn<int>("banksAfter");
        for (const int banks : {4, 5}) {
            const char* length = banks == 4 ? "same length" : "longer";
            QTest::addRow("followed alone, %s", length)
                << static_cast<int>(ReadAgain::FollowedAlone) << banks;
            QTest::addRow("followed beside a second, %s", length)
                << static_cast<int>(ReadAgain::FollowedBesideASecond) << banks;
            QTest::addRow("as a second joins, %s", length)
                << static_cast<int>(ReadAgain::AsASecondJoins) << banks;
        }
    }

    void romStaysWithItsLogWhenReadAgain() {
        QFETCH(int, readAgainRow);
        const auto readAgain = static_cast<ReadAgain>(readAgainRow);
        QFETCH(int, banksAfter);
        folder->write(QStringLiteral("a.cdl"), LogWith(4, {{0, 1}}));
        folder->write(QStringLiteral("a.bin"), QByteArray(4 * BankSize, '\xFF'));
        BankMap banks = *ScanBanks(folder->nativePath(), "a.cdl");
        banks.setRom(
            std::make_shared<const RomCheck>(CheckRomBeside(banks, folder->nativePath(), "a.cdl")));
        QVERIFY(banks.rom()->hasRom());
        ReportDialog dialog(std::move(banks));
        dialog.setLog({folder->filePath(QStringLiteral("a.cdl")), QStringLiteral("a.cdl"),
                       nativeOf(QStringLiteral("a.cdl"))});
        const QByteArray later = LogWith(banksAfter, {{0, 1}, {BankSize, 1}});
        if (readAgain == ReadAgain::AsASecondJoins) {
            rewrite(QStringLiteral("a.cdl"), later);
            add(dialog, {{QStringLiteral("b.cdl"), LogWith(4, {})}});
        } else {
            if (readAgain == ReadAgain::FollowedBesideASecond)
                add(dialog, {{QStringLiteral("b.cdl"), LogWith(4, {})}});
            showAndFollow(dialog);
            rewrite(QStringLiteral("a.cdl"), later);
        }
        QTRY_VERIFY_WITH_TIMEOUT(dialog.logs().front().banks.isUsed(1), FollowWait);
        if (readAgain != ReadAgain::FollowedAlone)
            dialog.removeLog(1);
        QCOMPARE(dialog.logs().size(), std::size_t{1});
        dialog.showView(ReportDialog::RangesView);
        if (banksAfter == 4) {
            QCOMPARE(label(dialog, "logNotes"),
                     QStringLiteral("ROM: a.bin (no header: ROM offsets are the log's)\n"
                                    "Unused 8 KiB: 8 KiB padding, 0 bytes holding data"));
            QCOMPARE(dialog.shownText(),
                     QStringLiteral("02-03, 0x002000-0x003FFF, 8 KiB, ROM 0x002000-0x003FFF, "
                                    "padding FF"));
            QCOMPARE(label(dialog, "reportLogNotes"), QString());
        } else {
            QCOMPARE(label(dialog, "logNotes"), QString());
            QCOMPARE(dialog.shownText(), QStringLiteral("02-04, 0x002000-0x004FFF, 12 KiB"));
            QCOMPARE(label(dialog, "reportLogNotes"),
                     QStringLiteral("a.cdl changed its length: its ROM is no longer used"));
        }
        dialog.close();
    }

    // Each bad log gives a line in the report, which keeps the figures it showed.
    void badLogsAreSaidAndChangeNothing() {
        auto dialog = open(QStringLiteral("a.cdl"), LogWith(2, {{0, 1}}));
        const QString before = dialog->text();
        folder->makeFolder(QStringLiteral("logs.cdl"));
        dialog->addLogs({nativeOf(QStringLiteral("a.cdl")), nativeOf(QStringLiteral("logs.cdl")),
                         nativeOf(QStringLiteral("missing.cdl"))});
        QTRY_VERIFY(!dialog->readingLogs());
        QCOMPARE(dialog->text(), before);
        QCOMPARE(dialog->logs().size(), std::size_t{1});
        const QStringList notes = label(*dialog, "reportLogNotes").split(QLatin1Char('\n'));
        QCOMPARE(notes.size(), 3);
        QCOMPARE(notes[0], QStringLiteral("%1 is in the report already")
                               .arg(folder->filePath(QStringLiteral("a.cdl"))));
        QCOMPARE(notes[1], QStringLiteral("Cannot add %1: it is a folder, not a log")
                               .arg(folder->filePath(QStringLiteral("logs.cdl"))));
        QVERIFY2(notes[2].contains(folder->filePath(QStringLiteral("missing.cdl"))),
                 qPrintable(notes[2]));
    }

    // A log written again after its free space was counted, before the report reads it again:
    // the Free space lines read from it give the reason, and a copy of them says so in a box.
    void logChangedSinceItsCountGivesTheReason() {
        // Blocks past the first, which no view has read yet.
        constexpr int Banks = 3 * FreeBlockSize / BankSize;
        auto dialog = open(QStringLiteral("a.cdl"), LogWith(Banks, {{100, 1}}));
        RecordingPresenter presenter;
        dialog->setPresenter(&presenter);
        dialog->freeSpace().setChoice({0, 0});
        dialog->showView(ReportDialog::FreeSpaceView);
        QTRY_VERIFY(dialog->freeSpace().counted());
        rewrite(QStringLiteral("a.cdl"), LogWith(Banks, {{200, 1}}));
        const QString reason =
            QStringLiteral("Cannot read %1: The log has changed since its free space was counted")
                .arg(folder->filePath(QStringLiteral("a.cdl")));
        QCOMPARE(dialog->shownText(), reason);
        QApplication::clipboard()->setText(QStringLiteral("before"));
        dialog->copyToClipboard();
        QTRY_COMPARE(presenter.errors.size(), 1);
        QCOMPARE(presenter.errors[0], QStringLiteral("The report was not copied: ") + reason);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    }

    // Where the system refuses a thread, or the memory for one, adding logs and counting free
    // space say so, and the report stays as it was.
    void refusedThreadsAreSaid_data() {
        QTest::addColumn<bool>("outOfMemory");
        QTest::newRow("no thread") << false;
        QTest::newRow("no memory for one") << true;
    }

    void refusedThreadsAreSaid() {
        QFETCH(bool, outOfMemory);
        const QString reason =
            outOfMemory ? QStringLiteral("not enough memory")
                        : QString::fromLocal8Bit(
                              std::system_error(
                                  std::make_error_code(std::errc::resource_unavailable_try_again))
                                  .what());
        auto dialog = open(QStringLiteral("a.cdl"), LogWith(2, {{0, 1}}));
        const QString before = dialog->text();
        folder->write(QStringLiteral("b.cdl"), LogWith(2, {}));
        {
            const RefusedStarts refused(0, outOfMemory);
            dialog->addLogs({nativeOf(QStringLiteral("b.cdl"))});
            dialog->showView(ReportDialog::FreeSpaceView);
        }
        QVERIFY(!dialog->readingLogs());
        QCOMPARE(dialog->logs().size(), std::size_t{1});
        QCOMPARE(label(*dialog, "reportLogNotes"),
                 QStringLiteral("Logs not added: %1").arg(reason));
        QCOMPARE(dialog->shownText(),
                 QStringLiteral("Free space cannot be counted: %1").arg(reason));
        dialog->showView(ReportDialog::BanksView);
        QCOMPARE(dialog->text(), before);
    }

    // An empty log and a hundred logs at once: each joins; the empty one changes no verdict.
    void emptyLogAndAHundredLogs() {
        auto dialog = open(QStringLiteral("a.cdl"), LogWith(2, {{0, 1}}));
        std::vector<std::pair<QString, QByteArray>> logs{{QStringLiteral("empty.cdl"), {}}};
        for (int i = 0; i < 100; ++i)
            logs.emplace_back(QStringLiteral("run-%1.cdl").arg(i), LogWith(2, {}));
        add(*dialog, logs);
        QCOMPARE(dialog->logs().size(), std::size_t{102});
        QCOMPARE(dialog->text(), QStringLiteral("Unused banks detected:\n01\nUsed banks:\n00"));
        QVERIFY(
            label(*dialog, "reportLogNotes").startsWith(QStringLiteral("empty.cdl is shorter")));
    }

    // A log whose read stalls holds no one: the report answers and shows its figures, a second
    // add is refused while the first reads, and the log joins once its read returns.
    void stalledReadHoldsNoOne() {
        auto dialog = open(QStringLiteral("a.cdl"), LogWith(2, {{0, 1}}));
        BankMap second = BankMap::ForLog(2 * BankSize);
        second.markUsed(1);
        GatedScan gate(second, 1);
        dialog->setLogScan(gate.function());
        folder->write(QStringLiteral("b.cdl"), LogWith(2, {}));
        folder->write(QStringLiteral("c.cdl"), LogWith(2, {}));
        dialog->addLogs({nativeOf(QStringLiteral("b.cdl"))});
        QTRY_COMPARE(gate.waiting(), 1);
        QVERIFY(dialog->readingLogs());
        QCOMPARE(label(*dialog, "reportLogNotes"),
                 QStringLiteral("Reading %1\u2026").arg(folder->filePath(QStringLiteral("b.cdl"))));
        dialog->addLogs({nativeOf(QStringLiteral("c.cdl"))});
        QVERIFY(label(*dialog, "reportLogNotes").contains(QStringLiteral("still being read")));
        QCOMPARE(dialog->text(), QStringLiteral("Unused banks detected:\n01\nUsed banks:\n00"));
        gate.open();
        QTRY_VERIFY(!dialog->readingLogs());
        QCOMPARE(dialog->text(), QStringLiteral("No unused banks detected"));
    }

    // A log rewritten by a rename while the report is shown is read again: the views show the
    // new verdicts in place, in the view shown, and the bank newly used is marked and counted.
    void followsALogRewrittenByARename() {
        auto dialog = open(QStringLiteral("a.cdl"), LogWith(3, {{0, 1}}));
        add(*dialog, {{QStringLiteral("b.cdl"), LogWith(3, {})}});
        dialog->showView(ReportDialog::RangesView);
        const auto ranges = [&] {
            return dialog->findChild<ReportView*>(QStringLiteral("rangeLines"));
        };
        ranges()->setCurrentRow(0, true);
        showAndFollow(*dialog);
        QCOMPARE(label(*dialog, "reportChanges"), QString());
        rewrite(QStringLiteral("b.cdl"), LogWith(3, {{2 * BankSize + 7, 1}}));
        QTRY_COMPARE_WITH_TIMEOUT(dialog->text(),
                                  QStringLiteral("Unused banks detected:\n01\nUsed banks:\n00\n02"),
                                  FollowWait);
        QCOMPARE(dialog->shownView(), ReportDialog::RangesView);
        QVERIFY(ranges()->isSelected(0));
        QCOMPARE(ranges()->currentRow(), 0);
        QVERIFY(dialog->isNewlyUsed(2));
        QVERIFY(!dialog->isNewlyUsed(0));
        QCOMPARE(map(*dialog)->cellText(2), QStringLiteral("Bank 02: used in b.cdl, newly used"));
        QVERIFY(
            label(*dialog, "reportChanges").startsWith(QStringLiteral("1 bank newly used since ")));
        dialog->close();
    }

    // The banks newly used are marked in the Banks and Ranges lines as painted, read out and
    // hovered; what Ctrl+C and Save as give stays the report's own text, as a report opened on
    // the log now gives it.
    void newlyUsedIsMarkedInTheLinesAndNotCopied() {
        auto dialog = open(QStringLiteral("a.cdl"), LogWith(4, {{0, 1}}));
        showAndFollow(*dialog);
        rewrite(QStringLiteral("a.cdl"), LogWith(4, {{0, 1}, {2 * BankSize + 7, 1}}));
        QTRY_COMPARE_WITH_TIMEOUT(
            dialog->text(), QStringLiteral("Unused banks detected:\n01\n03\nUsed banks:\n00\n02"),
            FollowWait);
        const auto fresh =
            open(QStringLiteral("a.cdl"), LogWith(4, {{0, 1}, {2 * BankSize + 7, 1}}));

        ReportView* banks = list(*dialog, "bankLines");
        QCOMPARE(readOut(banks, 5), QStringLiteral("02 \u2014 newly used"));
        QCOMPARE(readOut(banks, 4), QStringLiteral("00"));
        QCOMPARE(readOut(banks, 1), QStringLiteral("01"));
        QCOMPARE(coloursAfterLine(banks, 4), 1);
        QVERIFY(coloursAfterLine(banks, 5) > 1);
        QToolTip::hideText();
        const QPoint at = banks->rowRect(5).center();
        QHelpEvent hover(QEvent::ToolTip, at, banks->viewport()->mapToGlobal(at));
        QApplication::sendEvent(banks->viewport(), &hover);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("newly used"));
        QToolTip::hideText();

        dialog->showView(ReportDialog::RangesView);
        fresh->showView(ReportDialog::RangesView);
        ReportView* ranges = list(*dialog, "rangeLines");
        QCOMPARE(ranges->rowCount(), 2);
        QCOMPARE(readOut(ranges, 0), ranges->rows().line(0));
        QCOMPARE(readOut(ranges, 1),
                 ranges->rows().line(1) + QStringLiteral(" \u2014 newly used: 02"));
        QCOMPARE(copied(*dialog), copied(*fresh));

        dialog->showView(ReportDialog::BanksView);
        fresh->showView(ReportDialog::BanksView);
        QCOMPARE(copied(*dialog), copied(*fresh));
        const QString saved = folder->filePath(QStringLiteral("saved.txt"));
        QSignalSpy ended(dialog.get(), &ReportDialog::saveEnded);
        dialog->saveTo(saved, ReportDialog::SaveFormat::Text);
        QTRY_COMPARE(ended.size(), 1);
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), fresh->reportText().toLatin1());
        dialog->close();
    }

    // The banks newly used that lead to a run are named beside it, even those between used
    // ones, and past the first few they are counted.
    void newlyUsedBanksGoToTheRunTheyLeadTo() {
        std::map<qint64, char> flags;
        for (const qint64 bank : {0, 3, 5, 8})
            flags[bank * BankSize + 9] = 1;
        auto dialog = open(QStringLiteral("a.cdl"), LogWith(12, flags));
        showAndFollow(*dialog);
        for (const qint64 bank : {2, 4, 7, 9})
            flags[bank * BankSize + 9] = 1;
        rewrite(QStringLiteral("a.cdl"), LogWith(12, flags));
        QTRY_COMPARE_WITH_TIMEOUT(dialog->newlyUsedCount(), qint64{4}, FollowWait);
        dialog->showView(ReportDialog::RangesView);
        ReportView* ranges = list(*dialog, "rangeLines");
        const QStringList notes{QString(), QStringLiteral("newly used: 02, 04"),
                                QStringLiteral("newly used: 07, 09")};
        QCOMPARE(ranges->rowCount(), notes.size());
        for (int row = 0; row < notes.size(); ++row)
            QCOMPARE(ranges->rowNote(row), notes[row]);

        for (qint64 bank = 0; bank < 12; ++bank)
            flags[bank * BankSize + 9] = 1;
        rewrite(QStringLiteral("a.cdl"), LogWith(12, flags));
        QTRY_COMPARE_WITH_TIMEOUT(dialog->text(), QStringLiteral("No unused banks detected"),
                                  FollowWait);
        ranges = list(*dialog, "rangeLines");
        QCOMPARE(
            readOut(ranges, 0),
            QStringLiteral("No unused banks \u2014 newly used: 01-02, 04, 06-07 and 3 more banks"));
        dialog->close();
    }

    // The Free space view counted again after its log changed keeps the user where they were:
    // the view, the scroll, the current line and the selected ones.
    void freeSpaceKeepsItsPlaceWhenCountedAgain() {
        std::map<qint64, char> flags;
        for (qint64 offset = 0; offset < 16 * BankSize; offset += 256)
            flags[offset] = 1;
        auto dialog = open(QStringLiteral("a.cdl"), LogWith(16, flags));
        dialog->freeSpace().setChoice({0, 0}); // a run of 255 bytes after every read byte
        freeSpaceLines(*dialog);
        showAndFollow(*dialog);
        ReportView* free = list(*dialog, "freeLines");
        QCOMPARE(free->rowCount(), 256);
        free->setCurrentRow(100, true);
        QTest::keyClick(free, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(free, Qt::Key_Down, Qt::ShiftModifier);
        free->verticalScrollBar()->setValue(90);
        QCOMPARE(free->currentRow(), 102);

        flags[15 * BankSize + 100] = 1; // splits a run of the last bank: one line more at the end
        // By a rename, which Windows refuses while the counted runs hold the log open.
        rewrite(QStringLiteral("a.cdl"), LogWith(16, flags));
        QTRY_VERIFY_WITH_TIMEOUT(list(*dialog, "freeLines") &&
                                     list(*dialog, "freeLines")->rowCount() == 257,
                                 FollowWait);
        free = list(*dialog, "freeLines");
        QCOMPARE(dialog->shownView(), ReportDialog::FreeSpaceView);
        QVERIFY(free->isVisible());
        QCOMPARE(free->currentRow(), 102);
        for (qint64 row = 98; row < 105; ++row)
            QCOMPARE(free->isSelected(row), row >= 100 && row <= 102);
        QCOMPARE(free->verticalScrollBar()->value(), 90);
        dialog->close();
    }

    // A log that vanishes, shrinks or turns into a folder is said so, and the report keeps its
    // last good figures; once it is a log again it is followed again.
    void troubleKeepsTheLastFigures() {
        auto dialog = open(QStringLiteral("a.cdl"), LogWith(2, {{0, 1}}));
        const QString figures = dialog->text();
        showAndFollow(*dialog);
        const QString path = folder->filePath(QStringLiteral("a.cdl"));

        rewrite(QStringLiteral("a.cdl"), LogWith(1, {}));
        QTRY_VERIFY_WITH_TIMEOUT(
            label(*dialog, "reportLogNotes").contains(QStringLiteral("has shrunk")), FollowWait);
        QCOMPARE(dialog->text(), figures);

        QVERIFY(QFile::remove(path));
        QTRY_VERIFY_WITH_TIMEOUT(label(*dialog, "reportLogNotes").contains(MissingFileReason()),
                                 FollowWait);
        QVERIFY(
            label(*dialog, "reportLogNotes").contains(QStringLiteral("keeps its last figures")));
        QCOMPARE(dialog->text(), figures);

        folder->makeFolder(QStringLiteral("a.cdl"));
        QTRY_VERIFY_WITH_TIMEOUT(!label(*dialog, "reportLogNotes").contains(MissingFileReason()),
                                 FollowWait);
        QVERIFY(label(*dialog, "reportLogNotes").contains(path));
        QCOMPARE(dialog->text(), figures);

        QVERIFY(QDir(path).removeRecursively());
        rewrite(QStringLiteral("a.cdl"), LogWith(2, {{0, 1}, {BankSize, 1}}));
        QTRY_COMPARE_WITH_TIMEOUT(dialog->text(), QStringLiteral("No unused banks detected"),
                                  FollowWait);
        QCOMPARE(label(*dialog, "reportLogNotes"), QString());
        dialog->close();
    }

    // A read again that stalls holds no one and is said so; a log written again during a read is
    // read once more, so that a read of the earlier bytes never shows.
    void stalledReadAndChangeDuringARead() {
        auto dialog = open(QStringLiteral("a.cdl"), LogWith(2, {{0, 1}}));
        Gate gate;
        std::atomic<int> calls{0};
        dialog->setLogScan([&](std::string_view directory, std::string_view name,
                               const ScanProgress& progress) -> std::optional<BankMap> {
            if (calls++ == 0) {
                gate.pass();
                return BankMap::ForLog(2 * BankSize); // as the bytes read before the change
            }
            return ScanBanks(directory, name, progress);
        });
        showAndFollow(*dialog);
        rewrite(QStringLiteral("a.cdl"), LogWith(2, {{0, 1}, {BankSize, 2}}));
        QTRY_COMPARE_WITH_TIMEOUT(gate.waiting(), 1, FollowWait);
        QTRY_VERIFY_WITH_TIMEOUT(
            label(*dialog, "reportLogNotes").contains(QStringLiteral("is not answering")),
            FollowWait);
        QCOMPARE(dialog->text(), QStringLiteral("Unused banks detected:\n01\nUsed banks:\n00"));
        rewrite(QStringLiteral("a.cdl"), LogWith(2, {{BankSize, 3}}));
        gate.open();
        QTRY_COMPARE_WITH_TIMEOUT(dialog->text(),
                                  QStringLiteral("Unused banks detected:\n00\nUsed banks:\n01"),
                                  FollowWait);
        QCOMPARE(label(*dialog, "reportLogNotes"), QString());
        dialog->close();
        QTRY_VERIFY(calls >= 2);
    }
};

} // namespace banksift::test

QTEST_MAIN(banksift::test::CombinedReportTest)
#include "CombinedReportTest.moc"
