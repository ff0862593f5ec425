/*
 * Drives the main window through one folder whose name lies beyond ASCII: the folder is made by
 * its native name, entered, and its log is scanned by clicking the form's button. Each step is
 * checked both in the native form, which the file system is asked by, and in the shown form, which
 * the user reads. The two forms may differ, so the data rows give the name and its shown text
 * separately.
 */
#include "ComboEntries.h"
#include "WindowTest.h"
#include "window/navigation/DirectoryList.h"
#include "window/navigation/NativeName.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTest>

namespace banksift::test {

// Folders named beyond ASCII, as a Windows user's often are, are shown, followed and scanned by
// their own names, never through the ANSI code page.
class WindowsFolderNamesTest : public WindowTest {
    Q_OBJECT

private Q_SLOTS:
    void logCopiedInIsListed_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("accent") << QStringLiteral("caf\u00E9") << QStringLiteral("caf\u00E9");
        QTest::newRow("Japanese") << QStringLiteral("\u30B2\u30FC\u30E0")
                                  << QStringLiteral("\u30B2\u30FC\u30E0");
        // The ideographic space is shown escaped, as every space but the plain one.
        QTest::newRow("full width") << QStringLiteral("\uFF26\uFF55\uFF4C\uFF4C\u3000\uFF37\uFF49"
                                                      "\uFF44\uFF54\uFF48")
                                    << QStringLiteral("\uFF26\uFF55\uFF4C\uFF4C\\u3000\uFF37\uFF49"
                                                      "\uFF44\uFF54\uFF48");
    }

    // QVERIFY and QCOMPARE return at the first failure, so later steps rely on earlier ones: the
    // optional path is dereferenced only once it is known to hold a value, and the first report is
    // read only once one exists.
    void logCopiedInIsListed() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        const std::string native = folder->makeFolderNative(NativeFromText(name));
        const std::optional<QString> path = QtPathOf(native);
        QVERIFY(path);
        folder->writeNative(NativeFromText(name) + "\\old.cdl", LogOfBanks({true}));
        enterFolder(*path);
        openForm();
        const auto* dir = form->findChild<DirectoryList*>(QStringLiteral("Dir1"));
        auto* logs = form->findChild<QComboBox*>(QStringLiteral("cmbCDL"));
        QCOMPARE(dir->nativePath(), native);
        QCOMPARE(dir->path(), QDir::toNativeSeparators(folder->path()) + QLatin1Char('\\') + shown);
        QCOMPARE(ComboEntries(logs), QStringList{QStringLiteral("old.cdl")});

        // Two banks, the first used and the second not, so the report must name 01. The one bank
        // of old.cdl is used, so a scan of the wrong log could not give that text.
        folder->writeNative(NativeFromText(name) + "\\new.cdl", LogOfBanks({true, false}));
        // However long wine takes to tell of the change.
        QTRY_VERIFY_WITH_TIMEOUT(ComboEntries(logs).contains(QStringLiteral("new.cdl")), 30000);
        logs->setCurrentIndex(logs->findText(QStringLiteral("new.cdl")));
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("cmdGetUnused")),
                          Qt::LeftButton);
        QTRY_COMPARE(presenter.reports.size(), 1);
        QVERIFY2(presenter.reports[0].text.startsWith(
                     QStringLiteral("Unused banks detected:\r\n01\r\n")),
                 qPrintable(presenter.reports[0].text));
        // The log handed to the presenter carries the shown path, so in the full width row it
        // holds the escaped space and not the character itself.
        QCOMPARE(presenter.logs[0].path, dir->path() + QStringLiteral("\\new.cdl"));
        QVERIFY(presenter.errors.isEmpty());
    }
};

} // namespace banksift::test

QTEST_MAIN(banksift::test::WindowsFolderNamesTest)
#include "WindowsFolderNamesTest.moc"
