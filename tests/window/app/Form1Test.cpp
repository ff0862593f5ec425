/*
 * Drives the main window through its controls, which it finds by object name, and checks what the
 * window shows or hands to a message presenter. A case usually fills the folder, opens the window
 * on it, clicks the button and polls for the outcome, since a report or an error comes only after
 * the click has returned. The fixture's own presenter records reports and errors; a case that
 * needs a failing report or a huge map passes in another one, and some replace the scan with a
 * lambda. Files are written before the window opens, because the list is checked as it stands at
 * that moment.
 */
#include "window/app/Form1.h"

#include "ComboEntries.h"
#include "Gate.h"
#include "WindowTest.h"
#include "window/navigation/DirectoryList.h"
#include "window/navigation/FolderWatcher.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <limits>
#include <memory>

namespace banksift::test {

// Notes the size of every map it is given to show, or runs out of memory showing it.
class MapPresenter final : public MessagePresenter {
public:
    void showReport(QWidget*, const BankMap& banks, const ShownLog&) override {
        // Throws before the size is noted, so a failed showing leaves no entry and a later good
        // one stands alone in the list.
        if (outOfMemory)
            throw std::bad_alloc();
        // Only the count is kept; the map is a const reference that belongs to the caller.
        shownSizes.append(banks.size());
    }
    void showError(QWidget*, const QString& message) override { errors.append(message); }

    bool outOfMemory = false;
    QList<qint64> shownSizes;
    QStringList errors;
};

// Each private slot is a test of its own, and one with a matching _data slot runs once for each
// row of it. The folder, the form and the recording presenter come from the base class.
class Form1Test : public WindowTest {
    Q_OBJECT

private:
    // The window opens on the folder's contents as they are at this moment.
    void openWindow(MessagePresenter* boxes = nullptr, ScanFunction scan = ScanBanks) {
        openForm(boxes, std::move(scan));
    }

    // Both the name and the type must match, or findChild gives a null pointer. Callers use the
    // result unchecked, so the window must be open first.
    template <typename Widget = QWidget> Widget* child(const char* name) const {
        return form->findChild<Widget*>(QLatin1String(name));
    }

    // Does not wait for an outcome; a caller that expects a report or an error has to poll for it.
    void click() { QTest::mouseClick(child<QPushButton>("cmdGetUnused"), Qt::LeftButton); }

    void prepare() override { enterFolder(folder->path()); }

private Q_SLOTS:

    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        // Geometry is relative to the parent, and controls() also demands that the parent is the
        // form, so these are the form's own coordinates.
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("visible");
        QTest::newRow("label1") << "label1"
                                << "QLabel" << QRect(16, 200, 97, 17) << "CDL File" << true;
        QTest::newRow("cmbCDL") << "cmbCDL"
                                << "QComboBox" << QRect(24, 224, 273, 21) << "" << true;
        QTest::newRow("Label2") << "Label2"
                                << "QLabel" << QRect(16, 248, 97, 17) << "NSF File" << false;
        QTest::newRow("cmbNSF") << "cmbNSF"
                                << "QComboBox" << QRect(24, 272, 273, 21) << "" << false;
        QTest::newRow("Drive1") << "Drive1"
                                << "banksift::DriveSelector" << QRect(24, 8, 273, 21) << "" << true;
        QTest::newRow("Dir1") << "Dir1"
                              << "banksift::DirectoryList" << QRect(24, 40, 273, 156) << "" << true;
        QTest::newRow("File1") << "File1"
                               << "banksift::FileList" << QRect(280, 304, 17, 19) << "" << false;
        QTest::newRow("cmdGetUnused")
            << "cmdGetUnused"
            << "QPushButton" << QRect(96, 312, 121, 25) << "Get Unused Banks" << true;
    }

    void controls() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QRect, place);
        QFETCH(QString, caption);
        QFETCH(bool, visible);
        openWindow();
        // The search goes through all levels of children, so the check of the parent below is what
        // proves that the control lies directly on the form.
        const auto* widget = form->findChild<QWidget*>(name);
        QVERIFY(widget);
        QCOMPARE(widget->parentWidget(), form.get());
        // The meta-object gives the exact class with its namespace, so a subclass with its own
        // Q_OBJECT would not match.
        QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), kind);
        QCOMPARE(widget->geometry(), place);
        // A widget counts as visible only when its window is shown too, so the rows with true also
        // prove that the window was opened on screen.
        QCOMPARE(widget->isVisible(), visible);
        // Stays empty for a widget that is neither a label nor a button, which is why those rows
        // have an empty caption.
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            text = label->text();
        else if (const auto* button = qobject_cast<const QPushButton*>(widget))
            text = button->text();
        QCOMPARE(text, caption);
    }

    void window() {
        openWindow();
        QCOMPARE(form->windowTitle(), QStringLiteral("BankSift"));
        QCOMPARE(form->size(), QSize(320, 346));
        // Equal limits mean that the user cannot resize the window, so the fixed places of the
        // controls hold.
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QCOMPARE(child<QLabel>("label1")->buddy(), child("cmbCDL"));
        QVERIFY(!form->windowIcon().isNull());
    }

    void visibleControlsHaveAccessibleNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("accessibleName");
        QTest::newRow("folders") << "Dir1"
                                 << "Folder";
        QTest::newRow("button") << "cmdGetUnused"
                                << "Get Unused Banks";
        QTest::newRow("volumes") << "Drive1"
                                 << "Drive";
        QTest::newRow("log list") << "cmbCDL"
                                  << "CDL File";
    }

    // Qt names a combo box on Unix by its current entry, and ties the list to its label.
    void visibleControlsHaveAccessibleNames() {
        QFETCH(QString, name);
        QFETCH(QString, accessibleName);
        // Gives the log list a current entry; where Qt names a combo box by that entry, an empty
        // list would have no name and fail the check below.
        folder->write(QStringLiteral("a.cdl"));
        openWindow();
        QWidget* widget = form->findChild<QWidget*>(name);
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(control);
        QVERIFY(!control->text(QAccessible::Name).isEmpty());
        // Other widgets must carry the expected text as their name. A combo box may be named by
        // whatever is chosen in it, so its text is looked for in its labels instead.
        if (!qobject_cast<QComboBox*>(widget)) {
            QCOMPARE(control->text(QAccessible::Name), accessibleName);
            return;
        }
        QStringList labels;
        for (const auto& [other, relation] : control->relations(QAccessible::Label))
            labels.append(other->text(QAccessible::Name));
        // Where no label relation is reported, the widget's own accessible name has to hold the
        // text.
        if (labels.isEmpty())
            labels.append(widget->accessibleName());
        QCOMPARE(labels, QStringList{accessibleName});
    }

    void tabOrder() {
        openWindow();
        // No widget has the focus while the window is inactive, and the keys below go to the focus
        // widget, so activation must come first.
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        child("cmbCDL")->setFocus();
        // Starting from cmbCDL, four Tabs must lead back to it, so the ring is closed and the
        // hidden controls take no part in it.
        for (const char* next : {"Drive1", "Dir1", "cmdGetUnused", "cmbCDL"}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), child(next));
        }
    }

    void loadListsStartDirectoryLogs() {
        // Only the first two are logs: the ending may be in either case, but it must be last in
        // the name and follow a dot.
        for (const char* name : {"b.cdl", "A.CDL", "notes.txt", "c.cdl.bak", "cdl"})
            folder->write(QLatin1String(name));
        // A folder with a log's ending must stay out of the list as well.
        folder->makeFolder(QStringLiteral("d.cdl"));
        openWindow();
        const auto* list = child<QComboBox>("cmbCDL");
        QCOMPARE(ComboEntries(list), (QStringList{"A.CDL", "b.cdl"}));
        QCOMPARE(list->currentIndex(), 0);
        QCOMPARE(list->currentText(), QStringLiteral("A.CDL"));
        QCOMPARE(child<QComboBox>("cmbNSF")->count(), 0);
        QVERIFY(!child("cmbNSF")->isEnabled());
        QCOMPARE(child<DirectoryList>("Dir1")->path(), folder->path());
    }

    void emptyListButtonDoesNothing() {
        folder->write(QStringLiteral("notes.txt"), "text");
        openWindow();
        click();
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(presenter.reports.isEmpty());
        QVERIFY(presenter.errors.isEmpty());
    }

    void buttonShowsReport_data() {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // The flags say which banks are used: the false in the second place makes bank 01 unused,
        // while 00 and 02 are listed as used.
        QTest::newRow("one unused")
            << LogOfBanks({true, false, true}) << "Unused Banks"
            << "Unused banks detected:\r\n01\r\nUsed banks:\r\n00\r\n02\r\n";
        QTest::newRow("all used") << LogOfBanks({true}) << "No Unused Banks"
                                  << "No unused banks detected";
        // An empty log has no banks, so none is unused and the answer is the same as for a log
        // with all banks used.
        QTest::newRow("empty") << QByteArray() << "No Unused Banks"
                               << "No unused banks detected";
    }

    void buttonShowsReport() {
        QFETCH(QByteArray, log);
        QFETCH(QString, title);
        QFETCH(QString, text);
        folder->write(QStringLiteral("a.cdl"), log);
        // This second log has an unused bank, so scanning it in place of a.cdl would give the
        // wrong title in the rows that expect none.
        folder->write(QStringLiteral("b.cdl"), LogOfBanks({false}));
        openWindow();
        click();
        QTRY_COMPARE(presenter.reports.size(), 1);
        QCOMPARE(presenter.reports[0].title, title);
        QCOMPARE(presenter.reports[0].text, text);
        QVERIFY(presenter.errors.isEmpty());
    }

    void selectedLogIsScanned() {
        folder->write(QStringLiteral("a.cdl"), LogOfBanks({true}));
        folder->write(QStringLiteral("b.cdl"), LogOfBanks({false}));
        openWindow();
        // Row 1 is b.cdl. Only that log has an unused bank, so the title shows which of the two
        // was read.
        child<QComboBox>("cmbCDL")->setCurrentIndex(1);
        click();
        QTRY_COMPARE(presenter.reports.size(), 1);
        QCOMPARE(presenter.reports[0].title, QStringLiteral("Unused Banks"));
        // The report knows its log by the path and the name the user reads.
        QCOMPARE(presenter.logs[0].path, folder->filePath(QStringLiteral("b.cdl")));
        QCOMPARE(presenter.logs[0].name, QStringLiteral("b.cdl"));
    }

    void failingScanShowsErrorAndWindowGoesOn() {
        const QString path = folder->write(QStringLiteral("gone.cdl"), LogOfBanks({false}));
        // The folder is not followed here, so the list keeps the log that goes.
        const auto gate = std::make_shared<Gate>();
        // Set before the window opens, so that its first watch already meets the gate. The hook
        // shares ownership of the gate and may therefore outlive this function.
        FolderWatcher::setWatchGate([gate](const std::string&) { gate->pass(); });
        // A failed check returns from the function early, so the clean-up sits in a guard: it
        // takes the hook away from later tests, then lets go whatever still waits at the gate.
        const auto opened = qScopeGuard([gate] {
            FolderWatcher::setWatchGate({});
            gate->open();
        });
        openWindow();
        QVERIFY(QFile::remove(path));
        click();
        QTRY_COMPARE(
            presenter.errors,
            QStringList{QStringLiteral("Cannot open %1: %2").arg(path, MissingFileReason())});
        QVERIFY(presenter.reports.isEmpty());

        // The entry is still in the list, so the same window can scan the new file. Its one bank
        // is used, so the title differs from what the removed contents would have given.
        folder->write(QStringLiteral("gone.cdl"), LogOfBanks({true}));
        click();
        QTRY_COMPARE(presenter.reports.size(), 1);
        QCOMPARE(presenter.reports[0].title, QStringLiteral("No Unused Banks"));
    }

    // A scan that ends without a verdict, though nobody cancelled it, still answers the click.
    void scanStoppedByItselfIsAnError() {
        const QString path = folder->write(QStringLiteral("a.cdl"), LogOfBanks({false}));
        openWindow(nullptr, [](auto, auto, auto&) { return std::optional<BankMap>(); });
        click();
        QTRY_COMPARE(
            presenter.errors,
            QStringList{
                QStringLiteral("Cannot scan %1: the scan stopped before its end").arg(path)});
        QVERIFY(presenter.reports.isEmpty());
    }

    void reportWithoutMemoryIsAnError() {
        const QString path = folder->write(QStringLiteral("a.cdl"), LogOfBanks({false}));
        MapPresenter boxes;
        // The exception thrown while the report is shown must come back to this same presenter as
        // an error message.
        boxes.outOfMemory = true;
        openWindow(&boxes);
        click();
        QTRY_COMPARE(
            boxes.errors,
            QStringList{QStringLiteral("Not enough memory to show the report of %1").arg(path)});

        boxes.outOfMemory = false;
        click();
        // The log has one bank, hence the 1; the single entry also shows that the failed try
        // recorded nothing.
        QTRY_COMPARE(boxes.shownSizes, QList<qint64>{1});
    }

    // A list has int rows; the report has two headings and a line a bank, or one line.
    void reportLongerThanAListHoldsIsAnError_data() {
        // Held in 64 bits so that adding the two headings cannot overflow: 2147483645 banks make
        // 2147483647 rows, which just fit, and one bank more makes 2147483648, which do not.
        constexpr qint64 MaxRows = std::numeric_limits<int>::max();
        QTest::addColumn<qint64>("banks");
        QTest::addColumn<bool>("shown");
        QTest::newRow("rows fill the list") << MaxRows - 2 << true;
        QTest::newRow("one row over") << MaxRows - 1 << false;
    }

    void reportLongerThanAListHoldsIsAnError() {
        QFETCH(qint64, banks);
        QFETCH(bool, shown);
        const QString path = folder->write(QStringLiteral("huge.cdl"));
        MapPresenter boxes;
        // The map is built from the bank count alone, so no log of that size is needed and the
        // contents of the file do not matter.
        openWindow(&boxes, [=](auto, auto, auto&) { return std::optional(BankMap(banks)); });
        click();
        // Waits for either outcome, so a wrong one fails in the comparison below with its value
        // and not by a timeout here.
        QTRY_COMPARE(boxes.shownSizes.size() + boxes.errors.size(), 1);
        if (shown)
            QCOMPARE(boxes.shownSizes, QList<qint64>{banks});
        else
            QCOMPARE(
                boxes.errors,
                QStringList{QStringLiteral("The report of %1 has %2 lines, more than can be shown")
                                .arg(path)
                                .arg(banks + 2)});
    }

    // More entries than a signed 16-bit count holds.
    void listsEveryLogOfAHugeFolder() {
        // Wine looks for each new name through the whole folder: 20,000 files took it 77 s.
        if (RunsUnderWine())
            QSKIP("wine makes a folder of 100,000 files too slowly");
        constexpr int Files = 100000;
        for (int i = 0; i < Files; ++i) {
            // Of each five numbers the first two become text files: f0 and f1 are .txt, f2, f3 and
            // f4 are .cdl. The logs thus come to 60,000, above the 32,767 that 16 signed bits
            // hold.
            QFile file(
                folder->filePath(QStringLiteral("f%1.%2").arg(i).arg(i % 5 < 2 ? "txt" : "cdl")));
            // Opening for writing creates the empty file, and the QFile closes it at the end of
            // each round, so open handles do not pile up.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        openWindow();
        const auto* list = child<QComboBox>("cmbCDL");
        QCOMPARE(list->count(), Files * 3 / 5);
        // Numbers in names are ordered by value: in plain text order f10002.cdl would stand before
        // f2.cdl.
        QCOMPARE(list->itemText(0), QStringLiteral("f2.cdl"));
        QCOMPARE(list->itemText(list->count() - 1), QStringLiteral("f99999.cdl"));
    }
};

} // namespace banksift::test

// Makes the QApplication that widgets need and runs the slots. The class with Q_OBJECT is defined
// in a .cpp file, so the output of moc has to be included after it.
QTEST_MAIN(banksift::test::Form1Test)
#include "Form1Test.moc"
