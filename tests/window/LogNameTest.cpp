/*
 * Checks which file names IsLogName accepts: those that end in .cdl, in upper, lower or mixed
 * case. nameTest runs once for each row of the table, which pairs a name with the expected answer.
 */
#include "window/LogName.h"

#include <QTest>

namespace banksift::test {

class LogNameTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nameTest_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isLog");
        QTest::newRow("lower") << "game.cdl" << true;
        QTest::newRow("upper") << "GAME.CDL" << true;
        QTest::newRow("mixed") << "Game.cDl" << true;
        // Nothing needs to stand before the dot.
        QTest::newRow("only extension") << ".cdl" << true;
        QTest::newRow("no dot") << "gamecdl" << false;
        QTest::newRow("more after extension") << "game.cdl.bak" << false;
        QTest::newRow("trailing space") << "game.cdl " << false;
        QTest::newRow("other extension") << "game.nsf" << false;
        // This name and the next two are shorter than the extension itself, so a look at the last
        // four characters has too few to read.
        QTest::newRow("three characters") << "cdl" << false;
        QTest::newRow("one character") << "l" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("extension in the middle") << "a.cdlx" << false;
    }

    void nameTest() {
        QFETCH(QString, name);
        QFETCH(bool, isLog);
        QCOMPARE(IsLogName(name), isLog);
    }
};

} // namespace banksift::test

QTEST_APPLESS_MAIN(banksift::test::LogNameTest)
#include "LogNameTest.moc"
