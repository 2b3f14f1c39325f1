/*
 * Tests barcodeAction, which finds an address in decoded barcode text, and unopenedAddressText,
 * which builds the markup shown when an address can't be opened. Each action row gives an input
 * and the address it should open; an empty address means the action must keep the whole input as
 * text. The rows show that the address starts at the first lowercase "http" and ends at a line
 * break or at the end of the string. Spaces, tabs, control or bidi characters, a missing host or a
 * scheme other than http(s) turn it back into plain text.
 */
#include "presenter/barcodeaction.h"

#include <QTest>

class TestBarcodeAction : public QObject
{
    Q_OBJECT

private slots:
    void action_data();
    void action();
    void unopenedAddress_data();
    void unopenedAddress();
};

void TestBarcodeAction::action_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("opens");

    // Words before "http" are dropped, and the address stops at the CR LF.
    QTest::newRow("word, address, CR LF, more") << "word http://x\r\nmore"
                                                << "http://x";
    QTest::newRow("library form: one symbol and CR LF") << "https://example.org/a?b=c\r\n"
                                                        << "https://example.org/a?b=c";
    QTest::newRow("LF only") << "see http://x.cn/p\nnext"
                             << "http://x.cn/p";
    QTest::newRow("no line break: to the end") << "go to http://x.cn/page"
                                               << "http://x.cn/page";
    // Only the first address is opened; the rest is ignored.
    QTest::newRow("first of two addresses") << "http://a.cn\r\nhttp://b.cn\r\n"
                                            << "http://a.cn";
    QTest::newRow("no http") << "6901234567892\r\n"
                             << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("other scheme") << "httpfoo://x\r\n"
                                  << "";
    // "http" not followed by "://" is not an address, so the whole input is shown as text.
    QTest::newRow("javascript after http word") << "httpjavascript:alert(1)"
                                                << "";
    QTest::newRow("space inside") << "http://x y.cn\r\n"
                                  << "";
    QTest::newRow("tab inside") << "http://x\ty.cn"
                                << "";
    // The literal is split so that "a" is not read into the hex escape, which would make \x01a a
    // single character.
    QTest::newRow("control character") << QString("http://x.cn/\x01"
                                                  "a")
                                       << "";
    // U+202E reverses the text direction on screen, and it makes the address rejected.
    QTest::newRow("bidi control") << QString("http://x.cn/") + QChar(0x202e) + "a"
                                  << "";
    QTest::newRow("no host") << "http:///path"
                             << "";
    // Only lowercase "http" is searched for, so this stays text.
    QTest::newRow("upper-case HTTP is not looked for") << "HTTP://X.CN"
                                                       << "";
}

void TestBarcodeAction::action()
{
    QFETCH(QString, result);
    QFETCH(QString, opens);
    const BarcodeAction action = barcodeAction(result);
    // An action either opens an address with empty text or keeps the input unchanged as text;
    // never both.
    QCOMPARE(action.opensAddress(), !opens.isEmpty());
    if (action.opensAddress()) {
        QCOMPARE(action.url.toString(), opens);
        QVERIFY(action.text.isEmpty());
    } else {
        QCOMPARE(action.text, result);
    }
}

void TestBarcodeAction::unopenedAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("size");
    // size is the expected font size in px: short addresses get the largest, 44.
    QTest::newRow("short: largest") << "https://www.example.com/lesson/12"
                                    << "https://www.example.com/lesson/12" << 44;
    // Read as markup, so a query's & must come out as itself.
    QTest::newRow("query") << "http://x.cn/a?b=1&c=2"
                           << "http://x.cn/a?b=1&amp;c=2" << 44;
    // 20 + 80 = 100 characters shrinks the font to 28 px, still on one line.
    QTest::newRow("long: smaller, on one line") << "https://example.org/" + QString(80, 'a')
                                                << "https://example.org/" + QString(80, 'a') << 28;
    // At 320 characters the font stops at 20 px, the smallest size.
    QTest::newRow("very long: not below 20") << "https://example.org/" + QString(300, 'a')
                                             << "https://example.org/" + QString(300, 'a') << 20;
}

void TestBarcodeAction::unopenedAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, shown);
    QFETCH(int, size);
    // The address goes through barcodeAction first, so the text is built from the parsed URL, as
    // in the program.
    const QString text = unopenedAddressText(barcodeAction(address).url);
    // The fixed prompt line must be present whatever the address.
    QVERIFY2(text.contains(QStringLiteral("无法打开这个网址，请在浏览器中输入：")),
             qPrintable(text));
    QVERIFY2(
        text.contains(QStringLiteral("font-size:%1px; font-weight:bold; white-space:pre\">%2</p>")
                          .arg(size)
                          .arg(shown)),
        qPrintable(text));
}

QTEST_GUILESS_MAIN(TestBarcodeAction)
#include "tst_barcodeaction.moc"
