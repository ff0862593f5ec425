/*
 * Checks IsLogName against a table of byte strings, each paired with the expected answer: true
 * only when the last four bytes are .cdl in some mix of letter case. Qt Test finds nameTest_data
 * by its suffix, runs it first to fill the rows, then calls nameTest once for each row.
 */
#include "window/navigation/LogName.h"

#include <QTest>

namespace banksift::test {

class LogNameTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Names are the file system's bytes; only the last four count, whatever comes before.
    void nameTest_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("isLog");
        QTest::newRow("lower") << QByteArray("game.cdl") << true;
        QTest::newRow("upper") << QByteArray("GAME.CDL") << true;
        QTest::newRow("mixed") << QByteArray("Game.cDl") << true;
        QTest::newRow("only extension") << QByteArray(".cdl") << true;
        QTest::newRow("no dot") << QByteArray("gamecdl") << false;
        QTest::newRow("more after extension") << QByteArray("game.cdl.bak") << false;
        QTest::newRow("trailing space") << QByteArray("game.cdl ") << false;
        QTest::newRow("other extension") << QByteArray("game.nsf") << false;
        // Shorter than four bytes, so there is no last four to compare; this row and the two after
        // it catch a read before the start.
        QTest::newRow("three characters") << QByteArray("cdl") << false;
        QTest::newRow("one character") << QByteArray("l") << false;
        QTest::newRow("empty") << QByteArray("") << false;
        QTest::newRow("extension in the middle") << QByteArray("a.cdlx") << false;
        QTest::newRow("upper after undecodable bytes") << QByteArray("caf\xe9\xff.CDL") << true;
        QTest::newRow("undecodable byte alone before") << QByteArray("\xe9.cdl") << true;
        // 0xCC is an upper-case L, 0x4C, with its top bit set, so a comparison that drops that bit
        // would wrongly match here.
        QTest::newRow("undecodable byte in the extension") << QByteArray(".cd\xcc") << false;
        QTest::newRow("UTF-8 letter in the extension") << QByteArray(".cd\xc4\xbd") << false; // Ľ
        QTest::newRow("UTF-8 before") << QByteArray("\xc3\xa9t\xc3\xa9.Cdl") << true;
    }

    void nameTest() {
        QFETCH(QByteArray, name);
        QFETCH(bool, isLog);
        QCOMPARE(IsLogName(name.toStdString()), isLog);
    }
};

} // namespace banksift::test

QTEST_APPLESS_MAIN(banksift::test::LogNameTest)
#include "LogNameTest.moc"
