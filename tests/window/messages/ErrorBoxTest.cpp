/*
 * Shows an ErrorBox and checks that its message is laid out whole and can be copied, and that the
 * box closes by key or button. Each test makes its own box and waits for the window before it
 * measures or sends input, since layout and focus are settled only then. The text field is found
 * by its object name, message, so the tests depend on that name.
 */
#include "window/messages/ErrorBox.h"

#include "WindowTest.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

namespace banksift::test {

class ErrorBoxTest : public WindowTest {
    Q_OBJECT

private Q_SLOTS:
    // A path with parts wider than the box breaks inside them; nothing is cut off or scrolled.
    void longPathWrapsWhole_data() {
        QTest::addColumn<QString>("message");
        // There is no space to break at: 300 letters would fit in under 640 pixels only at about
        // two pixels each, so the name itself must be split.
        const QString longPart = QStringLiteral("x").repeated(300);
        QTest::newRow("one long name")
            << QStringLiteral("Cannot open /tmp/%1.cdl: No such file or directory").arg(longPart);
        QTest::newRow("deep path") << QStringLiteral("Cannot open the folder %1: Permission denied")
                                          .arg(QStringLiteral("/folder").repeated(60));
        QTest::newRow("short") << QStringLiteral("Cannot open /a.cdl: No such file or directory");
    }

    void longPathWrapsWhole() {
        QFETCH(QString, message);
        ErrorBox box(message);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        auto* text = box.findChild<QTextEdit*>(QStringLiteral("message"));
        QVERIFY(text);
        QCOMPARE(text->toPlainText(), message);
        QVERIFY(box.width() < 640);
        QVERIFY(!text->verticalScrollBar()->isVisible());
        QVERIFY(text->document()->size().width() <= text->viewport()->width());
        QVERIFY(text->document()->size().height() <= text->viewport()->height());
        // The upper bound catches a box that is too tall: with a line spacing of 15 and a document
        // 60 high, the viewport may be 60 to just under 75.
        QVERIFY(text->viewport()->height() - text->document()->size().height() <
                text->fontMetrics().lineSpacing());
    }

    void messageCanBeCopied() {
        const QString message = QStringLiteral("Cannot open /tmp/%1.cdl: Permission denied")
                                    .arg(QStringLiteral("y").repeated(200));
        ErrorBox box(message);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        auto* text = box.findChild<QTextEdit*>(QStringLiteral("message"));
        QVERIFY(text->isReadOnly());
        QVERIFY(text->textInteractionFlags() & Qt::TextSelectableByMouse);
        text->setFocus();
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
        // The copy must hold no line breaks where the 200 letters wrapped on screen.
        QCOMPARE(QApplication::clipboard()->text(), message);
    }

    void closesWithOkEnterOrEscape_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        // 0 stands for no key and makes the test click the button instead.
        QTest::newRow("OK button") << 0;
    }

    void closesWithOkEnterOrEscape() {
        QFETCH(int, key);
        ErrorBox box(QStringLiteral("Cannot open /a.cdl: No such file or directory"));
        QCOMPARE(box.windowTitle(), QStringLiteral("BankSift"));
        QCOMPARE(box.findChildren<QPushButton*>().size(), 1);
        box.show();
        // focusWidget is null while no window of the application is active, so the key would have
        // no target.
        QApplication::setActiveWindow(&box);
        QVERIFY(QTest::qWaitForWindowActive(&box));
        if (key == 0)
            QTest::mouseClick(box.findChild<QPushButton*>(), Qt::LeftButton);
        else
            QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
        // There is no waiting here: the box must be hidden by the time the click or key has been
        // handled.
        QVERIFY(!box.isVisible());
    }
};

} // namespace banksift::test

QTEST_MAIN(banksift::test::ErrorBoxTest)
#include "ErrorBoxTest.moc"
