#include "window/navigation/NativeName.h"

#include <QTest>

namespace banksift::test {

class NativeNameTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Valid UTF-8 is shown as its characters; every other byte as a \xHH escape of its own.
    void shownText_data() {
        QTest::addColumn<QByteArray>("native");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ASCII") << QByteArray("game.cdl") << QStringLiteral("game.cdl");
        QTest::newRow("two, three and four bytes")
            << QByteArray("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80") << QStringLiteral("é€\U0001F600");
        QTest::newRow("Latin-1 letter")
            << QByteArray("caf\xe9.cdl") << QStringLiteral("caf\\xE9.cdl");
        QTest::newRow("stray continuation bytes")
            << QByteArray("a\x80\xbf") << QStringLiteral("a\\x80\\xBF");
        QTest::newRow("cut short at the end")
            << QByteArray("a\xe2\x82") << QStringLiteral("a\\xE2\\x82");
        QTest::newRow("cut short before ASCII")
            << QByteArray("\xe2\x82.cdl") << QStringLiteral("\\xE2\\x82.cdl");
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QStringLiteral("\\xC0\\xAF");
        QTest::newRow("overlong three bytes")
            << QByteArray("\xe0\x80\xaf") << QStringLiteral("\\xE0\\x80\\xAF");
        QTest::newRow("surrogate")
            << QByteArray("\xed\xa0\x80") << QStringLiteral("\\xED\\xA0\\x80");
        QTest::newRow("past U+10FFFF")
            << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("\\xF4\\x90\\x80\\x80");
        QTest::newRow("last code point")
            << QByteArray("\xf4\x8f\xbf\xbf") << QStringLiteral("\U0010FFFF");
        QTest::newRow("never in UTF-8") << QByteArray("\xfe\xff") << QStringLiteral("\\xFE\\xFF");
        QTest::newRow("replacement character itself")
            << QByteArray("\xef\xbf\xbd") << QStringLiteral("\uFFFD");
        QTest::newRow("empty") << QByteArray() << QString();
    }

    void shownText() {
        QFETCH(QByteArray, native);
        QFETCH(QString, shown);
        QCOMPARE(ShownText(native.toStdString()), shown);
    }
};

} // namespace banksift::test

QTEST_APPLESS_MAIN(banksift::test::NativeNameTest)
#include "NativeNameTest.moc"
