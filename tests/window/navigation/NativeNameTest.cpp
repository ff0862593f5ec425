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

        // Each form that is not well-formed UTF-8, beside the valid form at its edge: its bytes
        // show as escapes, never as a replacement character that two names could share.

        // Lead bytes that begin no sequence at all.
        QTest::newRow("C0 lead") << QByteArray("\xc0\x80") << QStringLiteral("\\xC0\\x80");
        QTest::newRow("C1 lead") << QByteArray("\xc1\xbf") << QStringLiteral("\\xC1\\xBF");
        QTest::newRow("C2 lead, the first valid") // a control, so its escape, not its bytes'
            << QByteArray("\xc2\x80") << QStringLiteral("\\u0080");
        QTest::newRow("F5 lead") << QByteArray("\xf5\x80\x80\x80")
                                 << QStringLiteral("\\xF5\\x80\\x80\\x80");
        QTest::newRow("F6 lead") << QByteArray("\xf6\x90\x80\x80")
                                 << QStringLiteral("\\xF6\\x90\\x80\\x80");
        QTest::newRow("F7 lead") << QByteArray("\xf7\xbf\xbf\xbf")
                                 << QStringLiteral("\\xF7\\xBF\\xBF\\xBF");
        QTest::newRow("F8 lead of five bytes")
            << QByteArray("\xf8\x88\x80\x80\x80") << QStringLiteral("\\xF8\\x88\\x80\\x80\\x80");
        QTest::newRow("FB lead") << QByteArray("\xfb\xbf\xbf\xbf")
                                 << QStringLiteral("\\xFB\\xBF\\xBF\\xBF");
        QTest::newRow("FC lead of six bytes") << QByteArray("\xfc\x84\x80\x80\x80\x80")
                                              << QStringLiteral("\\xFC\\x84\\x80\\x80\\x80\\x80");
        QTest::newRow("FF lead") << QByteArray("\xff\x80\x80\x80")
                                 << QStringLiteral("\\xFF\\x80\\x80\\x80");
        // Overlong forms: a shorter sequence holds the same code point.
        QTest::newRow("overlong three bytes, the last")
            << QByteArray("\xe0\x9f\xbf") << QStringLiteral("\\xE0\\x9F\\xBF");
        QTest::newRow("three bytes, the first valid")
            << QByteArray("\xe0\xa0\x80") << QStringLiteral("\u0800");
        QTest::newRow("overlong four bytes, the first")
            << QByteArray("\xf0\x80\x80\x80") << QStringLiteral("\\xF0\\x80\\x80\\x80");
        QTest::newRow("overlong four bytes, the last")
            << QByteArray("\xf0\x8f\xbf\xbf") << QStringLiteral("\\xF0\\x8F\\xBF\\xBF");
        QTest::newRow("four bytes, the first valid")
            << QByteArray("\xf0\x90\x80\x80") << QStringLiteral("\U00010000");
        // Surrogates, which UTF-8 never carries.
        QTest::newRow("last below the surrogates")
            << QByteArray("\xed\x9f\xbf") << QStringLiteral("\uD7FF");
        QTest::newRow("last surrogate")
            << QByteArray("\xed\xbf\xbf") << QStringLiteral("\\xED\\xBF\\xBF");
        QTest::newRow("first above the surrogates")
            << QByteArray("\xee\x80\x80") << QStringLiteral("\uE000");
        // Past the last code point, U+10FFFF.
        QTest::newRow("F4 with the largest second byte")
            << QByteArray("\xf4\xbf\xbf\xbf") << QStringLiteral("\\xF4\\xBF\\xBF\\xBF");
        // A third or fourth byte that is not a continuation byte.
        QTest::newRow("third byte above BF")
            << QByteArray("\xe2\x82\xc0") << QStringLiteral("\\xE2\\x82\\xC0");
        QTest::newRow("third byte below 80")
            << QByteArray("\xe2\x82\x7f") << QStringLiteral("\\xE2\\x82\\u007F");
        QTest::newRow("third of four above BF")
            << QByteArray("\xf0\x9f\xc0\x80") << QStringLiteral("\\xF0\\x9F\\xC0\\x80");
        QTest::newRow("third of four below 80")
            << QByteArray("\xf0\x9f\x41\x80") << QStringLiteral("\\xF0\\x9FA\\x80");
        QTest::newRow("fourth byte above BF")
            << QByteArray("\xf0\x9f\x98\xc0") << QStringLiteral("\\xF0\\x9F\\x98\\xC0");
        QTest::newRow("fourth byte below 80")
            << QByteArray("\xf0\x9f\x98\x41") << QStringLiteral("\\xF0\\x9F\\x98A");
        // Sequences that the end of the name cuts short.
        QTest::newRow("two bytes cut after one") << QByteArray("a\xc3") << QStringLiteral("a\\xC3");
        QTest::newRow("three bytes cut after one")
            << QByteArray("a\xe2") << QStringLiteral("a\\xE2");
        QTest::newRow("four bytes cut after two")
            << QByteArray("a\xf0\x9f") << QStringLiteral("a\\xF0\\x9F");
        QTest::newRow("four bytes cut after three")
            << QByteArray("a\xf0\x9f\x98") << QStringLiteral("a\\xF0\\x9F\\x98");
        QTest::newRow("valid before a cut sequence")
            << QByteArray("\xc3\xa9\xf4\x8f\xbf") << QStringLiteral("\u00E9\\xF4\\x8F\\xBF");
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
