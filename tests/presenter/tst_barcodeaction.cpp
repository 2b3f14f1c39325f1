#include "presenter/barcodeaction.h"

#include <QTest>

class TestBarcodeAction : public QObject
{
    Q_OBJECT

private slots:
    void action_data();
    void action();
};

void TestBarcodeAction::action_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("opens");

    QTest::newRow("word, address, CR LF, more") << "word http://x\r\nmore"
                                                << "http://x";
    QTest::newRow("library form: one symbol and CR LF") << "https://example.org/a?b=c\r\n"
                                                        << "https://example.org/a?b=c";
    QTest::newRow("LF only") << "see http://x.cn/p\nnext"
                             << "http://x.cn/p";
    QTest::newRow("no line break: to the end") << "go to http://x.cn/page"
                                               << "http://x.cn/page";
    QTest::newRow("first of two addresses") << "http://a.cn\r\nhttp://b.cn\r\n"
                                            << "http://a.cn";
    QTest::newRow("no http") << "6901234567892\r\n"
                             << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("other scheme") << "httpfoo://x\r\n"
                                  << "";
    QTest::newRow("javascript after http word") << "httpjavascript:alert(1)"
                                                << "";
    QTest::newRow("space inside") << "http://x y.cn\r\n"
                                  << "";
    QTest::newRow("tab inside") << "http://x\ty.cn"
                                << "";
    QTest::newRow("control character") << QString("http://x.cn/\x01"
                                                  "a")
                                       << "";
    QTest::newRow("bidi control") << QString("http://x.cn/") + QChar(0x202e) + "a"
                                  << "";
    QTest::newRow("no host") << "http:///path"
                             << "";
    QTest::newRow("upper-case HTTP is not looked for") << "HTTP://X.CN"
                                                       << "";
}

void TestBarcodeAction::action()
{
    QFETCH(QString, result);
    QFETCH(QString, opens);
    const BarcodeAction action = barcodeAction(result);
    QCOMPARE(action.opensAddress(), !opens.isEmpty());
    if (action.opensAddress()) {
        QCOMPARE(action.url.toString(), opens);
        QVERIFY(action.text.isEmpty());
    } else {
        QCOMPARE(action.text, result);
    }
}

QTEST_GUILESS_MAIN(TestBarcodeAction)
#include "tst_barcodeaction.moc"
