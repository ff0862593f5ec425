/*
 * Reads the window through Qt's accessibility interfaces and compares names, descriptions, values
 * and roles with what a user should hear. One test instead grabs the folder list's pixels, since
 * the focus frame exists only as drawing. prepare lays out a folder with one subfolder and one log
 * and opens it, so that Dir1 has entries of three kinds: folders above, the open one and one
 * below. The tests on the window call openForm first, while the report test makes its dialog
 * directly from a bank map.
 */
#include "WindowTest.h"
#include "window/navigation/DirectoryList.h"
#include "window/navigation/DriveSelector.h"
#include "window/report/ReportDialog.h"
#include "window/report/ReportView.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

namespace banksift::test {

// What a screen reader hears of the window and the report, and the focus that a keyboard user
// sees.
class AccessibilityTest : public WindowTest {
    Q_OBJECT

private:
    // With inner open, the list ends in inner and sub whatever the temporary folder's place is.
    void prepare() override {
        folder->makeFolder(QStringLiteral("inner/sub"));
        folder->write(QStringLiteral("inner/a.cdl"));
        enterFolder(folder->filePath(QStringLiteral("inner")));
    }

    DirectoryList* dir() const { return form->findChild<DirectoryList*>(QStringLiteral("Dir1")); }

    // Each entry of Dir1 as heard: its name and what it is.
    QStringList heardFolders() const {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(dir());
        QStringList heard;
        for (int i = 0; i < list->childCount(); ++i) {
            const QAccessibleInterface* entry = list->child(i);
            heard.append(entry->text(QAccessible::Name) + QStringLiteral(": ") +
                         entry->text(QAccessible::Description));
        }
        return heard;
    }

private Q_SLOTS:
    // Qt names a drop-down list on Linux by its current entry, and ties it to its label.
    void driveSelectorIsHeardAsDriveAndItsEntry() {
        openForm();
        auto* drive = form->findChild<DriveSelector*>(QStringLiteral("Drive1"));
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(drive);
        QStringList labels;
        // Asks for the objects that act as label to the drop-down list; the comparison below wants
        // exactly one, named Drive.
        for (const auto& [label, relation] : control->relations(QAccessible::Label))
            labels.append(label->text(QAccessible::Name));
        QCOMPARE(labels, QStringList{"Drive"});
        // Checked apart, as two empty texts would pass the comparison that follows.
        QVERIFY(!control->text(QAccessible::Value).isEmpty());
        QCOMPARE(control->text(QAccessible::Value), drive->currentText());
        // The label shows nothing and takes no room.
        const auto* label = form->findChild<QWidget*>(QStringLiteral("driveLabel"));
        QVERIFY(label && label->size().isEmpty());
    }

    void folderListSaysWhichEntryIsTheOpenFolder() {
        openForm();
        QStringList heard = heardFolders();
        // At least one folder above, then inner and sub. How many stand above depends on where the
        // temporary folder lies, so just the first and the last two entries are looked at.
        QVERIFY(heard.size() >= 3);
        QVERIFY2(heard.first().endsWith(QStringLiteral(": folder above the open folder")),
                 qPrintable(heard.first()));
        QCOMPARE(heard.mid(heard.size() - 2),
                 (QStringList{"inner: open folder", "sub: subfolder"}));

        // Without a screen reader the toolkit does not renew the entries it made, so the list is
        // asked what they read.
        QVERIFY(dir()->setPath(folder->nativePath() + "/inner/sub"));
        QStringList told;
        // sub has no folders of its own, so once open it is the last row, and inner before it has
        // become a folder above.
        for (int i = dir()->count() - 2; i < dir()->count(); ++i)
            told.append(dir()->item(i)->text() + QStringLiteral(": ") +
                        dir()->item(i)->data(Qt::AccessibleDescriptionRole).toString());
        QCOMPARE(told, (QStringList{"inner: folder above the open folder", "sub: open folder"}));
    }

    // A two-pixel frame: in the text's colour around the highlighted entry, in the highlight
    // colour around one that is not.
    void folderListFocusIsPlain() {
        openForm();
        QApplication::setActiveWindow(form.get());
        // A widget has the keyboard focus only in the active window, so this wait comes before the
        // focus is set.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        dir()->setFocus();
        QTRY_VERIFY(dir()->hasFocus());
        const QPalette palette = dir()->palette();
        // The colour at half height of the current entry, inset pixels from its left edge: 0 and 1
        // are the two pixels of the frame. Entry and image are fetched anew on each call, so the
        // same function serves after the current entry has changed.
        const auto frameAt = [&](int inset) {
            const QRect entry = dir()->visualItemRect(dir()->currentItem());
            const QImage image = dir()->viewport()->grab().toImage();
            return image.pixel(entry.topLeft() + QPoint(inset, entry.height() / 2));
        };
        // The first pair of checks holds only for a highlighted entry, so that state is made sure
        // of first.
        QVERIFY(dir()->currentItem()->isSelected());
        QCOMPARE(frameAt(0), palette.color(QPalette::Text).rgb());
        QCOMPARE(frameAt(1), palette.color(QPalette::Text).rgb());

        const QModelIndex next = dir()->model()->index(dir()->currentRow() + 1, 0);
        // NoUpdate moves the current entry and leaves the selection behind, which gives a focused
        // entry without highlight.
        dir()->selectionModel()->setCurrentIndex(next, QItemSelectionModel::NoUpdate);
        QVERIFY(!dir()->currentItem()->isSelected());
        QCOMPARE(frameAt(0), palette.color(QPalette::Highlight).rgb());
        QCOMPARE(frameAt(1), palette.color(QPalette::Highlight).rgb());
    }

    void reportListIsNamedAndItsHeadingsAreHeard() {
        // Three banks with 0 and 2 used leave bank 1 as the one unused, so both lists have lines.
        BankMap banks(3);
        banks.markUsed(0);
        banks.markUsed(2);
        ReportDialog dialog(std::move(banks));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        ReportView* lines = nullptr;
        // The dialog may hold a view that is not on show, so the visible one is picked rather than
        // the first found.
        for (auto* view : dialog.findChildren<ReportView*>())
            if (view->isVisible())
                lines = view;
        QVERIFY(lines);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(lines);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Banks"));
        QStringList heard;
        for (int row = 0; row < list->childCount(); ++row) {
            QAccessibleInterface* line = list->child(row);
            // Name and role are joined by a bar, with nothing after it for a plain line: bank 1 is
            // heard as 01| and a heading ends in |heading.
            heard.append(
                line->text(QAccessible::Name) + QLatin1Char('|') +
                (line->role() == QAccessible::Heading ? QStringLiteral("heading") : QString()));
        }
        QCOMPARE(heard, (QStringList{"Unused banks detected:|heading", "01|", "Used banks:|heading",
                                     "00|", "02|"}));
    }
};

} // namespace banksift::test

QTEST_MAIN(banksift::test::AccessibilityTest)
#include "AccessibilityTest.moc"
