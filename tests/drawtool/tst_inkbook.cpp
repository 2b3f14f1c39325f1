#include "drawtool/inkbook.h"

#include <QtTest>

namespace {

Stroke stroke(InkTool tool, qreal width, const QString& text = QString())
{
    Stroke s;
    s.tool = tool;
    s.width = width;
    s.colour = QColor(10, 20, 30, 200);
    s.text = text;
    s.points << InkPoint{QPointF(1.5, 2.5), 0.5f} << InkPoint{QPointF(-40, 3000), 1};
    return s;
}

InkBook sampleBook()
{
    InkBook book;
    book.current().add(stroke(InkTool::Pen, 4));
    book.current().add(stroke(InkTool::Laser, 4)); // gone in two seconds: not kept
    book.openBoard(InkPage::Kind::Whiteboard);
    book.current().add(stroke(InkTool::Text, 3, QStringLiteral("勾股定理")));
    book.openBoard(InkPage::Kind::Blackboard);
    book.current().add(stroke(InkTool::Arrow, 8));
    book.current().add(stroke(InkTool::AreaEraser, 24));
    return book;
}

} // namespace

class TestInkBook : public QObject
{
    Q_OBJECT

private slots:
    void pages();
    void roundTrip();
    void damagedBytes_data();
    void damagedBytes();
    void everyTruncationRefused();
    void readsWhatEarlierRunsKept();
};

void TestInkBook::pages()
{
    InkBook book;
    QVERIFY(book.onScreenPage());
    book.previousPage();
    book.nextPage(); // no paging on the screen page
    QCOMPARE(book.pageCount(), 1);

    book.openBoard(InkPage::Kind::Whiteboard);
    QCOMPARE(book.currentIndex(), 1);
    book.nextPage(); // past the last page: a new one of the same kind
    QCOMPARE(book.pageCount(), 3);
    QCOMPARE(book.current().kind(), InkPage::Kind::Whiteboard);
    book.previousPage();
    book.previousPage(); // never back onto the screen page
    QCOMPARE(book.currentIndex(), 1);

    book.openBoard(InkPage::Kind::Blackboard);
    QCOMPARE(book.currentIndex(), 3);
    book.openBoard(InkPage::Kind::Whiteboard); // the newest whiteboard page
    QCOMPARE(book.currentIndex(), 2);
    book.showScreen();
    QVERIFY(book.onScreenPage());
    QCOMPARE(book.pageCount(), 4);
}

void TestInkBook::roundTrip()
{
    const InkBook book = sampleBook();
    const std::optional<InkBook> read = InkBook::deserialize(book.serialize());
    QVERIFY(read);
    QCOMPARE(read->pageCount(), 3);
    QCOMPARE(read->currentIndex(), 2);
    QCOMPARE(read->page(0).strokes().size(), 1);
    QCOMPARE(read->page(1).kind(), InkPage::Kind::Whiteboard);
    QCOMPARE(read->page(1).strokes().first()->text, QStringLiteral("勾股定理"));
    QCOMPARE(read->page(2).kind(), InkPage::Kind::Blackboard);
    const Stroke& arrow = *read->page(2).strokes().first();
    QCOMPARE(arrow.tool, InkTool::Arrow);
    QCOMPARE(arrow.width, 8.0);
    QCOMPARE(arrow.colour, QColor(10, 20, 30, 200));
    QCOMPARE(arrow.points.size(), 2);
    QCOMPARE(arrow.points[0].position, QPointF(1.5, 2.5));
    QCOMPARE(arrow.points[0].pressure, 0.5f);
    QCOMPARE(read->page(2).strokes().last()->tool, InkTool::AreaEraser);
    // Read back, a page has no history to undo into.
    QVERIFY(!read->page(2).canUndo());
}

void TestInkBook::damagedBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = sampleBook().serialize();
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a book") << QByteArray("[quelvo]\nimagepath=/x\n");
    QByteArray magic = good;
    magic[0] = 'X';
    QTest::newRow("wrong magic") << magic;
    QTest::newRow("trailing bytes") << good + QByteArray(1, '\0');
    // Header: magic u32, version u16, page count u32, current u32.
    QByteArray current = good;
    current[13] = 9;
    QTest::newRow("current page past the end") << current;
    QByteArray pages = good;
    pages[6] = char(0x7f);
    QTest::newRow("absurd page count") << pages;
    // First page: kind u8 at 14, stroke count u32; a board page first is wrong.
    QByteArray kind = good;
    kind[14] = 1;
    QTest::newRow("first page not the screen") << kind;
    // First stroke: tool u8 at 19.
    QByteArray tool = good;
    tool[19] = 99;
    QTest::newRow("unknown tool") << tool;
    // Width: a double at 24.
    QByteArray width = good;
    width[24] = char(0xff);
    width[25] = char(0xf8);
    QTest::newRow("width not a number") << width;
}

void TestInkBook::damagedBytes()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!InkBook::deserialize(bytes));
}

void TestInkBook::everyTruncationRefused()
{
    const QByteArray good = sampleBook().serialize();
    for (int size = 0; size < good.size(); ++size)
        QVERIFY2(!InkBook::deserialize(good.left(size)), qPrintable(QString::number(size)));
    QVERIFY(InkBook::deserialize(good));
}

// Pages kept by an earlier run are read by this one: the fuzzer's seed is
// such a file, written byte by byte.
void TestInkBook::readsWhatEarlierRunsKept()
{
    QFile file(DIVAZU_SOURCE_DIR "/fuzz/corpus/inkbook/two-pages");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const std::optional<InkBook> book = InkBook::deserialize(file.readAll());
    QVERIFY(book);
    QCOMPARE(book->pageCount(), 2);
    QCOMPARE(book->currentIndex(), 1);
    QCOMPARE(book->page(0).strokes().size(), 2);
    QCOMPARE(book->page(0).strokes()[0]->colour, QColor(230, 0, 0));
    QCOMPARE(book->page(0).strokes()[0]->points[1].position, QPointF(50, 60));
    QCOMPARE(book->page(0).strokes()[1]->tool, InkTool::Arrow);
    QCOMPARE(book->page(1).kind(), InkPage::Kind::Whiteboard);
    QCOMPARE(book->page(1).strokes()[0]->text, QStringLiteral("板书"));
}

QTEST_GUILESS_MAIN(TestInkBook)
#include "tst_inkbook.moc"
