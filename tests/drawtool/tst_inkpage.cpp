/*
 * Exercises InkPage's undo history, erasing and hit testing with no display. steps() replays each
 * row's operation strings on a fresh page, then compares the stroke ids left and the canUndo and
 * canRedo flags. The other slots check that clearing an empty page or erasing absent indices adds
 * no step, and how strokesAt finds strokes near a point.
 */
#include "drawtool/inkpage.h"

#include <QtTest>

namespace {

// Strokes are told apart by their width.
Stroke stroke(int id, QPointF at = QPointF(0, 0))
{
    // The width carries the id; each stroke runs 50 pixels to the right of `at`, at one height.
    Stroke s;
    s.width = id;
    s.points << InkPoint{at, 1} << InkPoint{at + QPointF(50, 0), 1};
    return s;
}

QList<int> ids(const InkPage& page)
{
    QList<int> list;
    // Widths are whole numbers here, so the cast gives back the id unchanged, in page order.
    for (const auto& s : page.strokes())
        list << int(s->width);
    return list;
}

} // namespace

class TestInkPage : public QObject
{
    Q_OBJECT

private slots:
    void steps_data();
    void steps();
    void eraseNothingIsNoStep();
    void strokesAt();
};

void TestInkPage::steps_data()
{
    // Operations: a<n> adds stroke n, e<i> erases index i, c clears, u undoes, r redoes.
    QTest::addColumn<QStringList>("operations");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<bool>("canUndo");
    QTest::addColumn<bool>("canRedo");

    QTest::newRow("undo an add") << QStringList{"a1", "a2", "u"} << QList<int>{1} << true << true;
    QTest::newRow("redo it") << QStringList{"a1", "a2", "u", "r"} << QList<int>{1, 2} << true
                             << false;
    QTest::newRow("a new stroke drops the redo")
        << QStringList{"a1", "a2", "u", "a3", "r"} << QList<int>{1, 3} << true << false;
    QTest::newRow("erase from the middle, undo puts it back in place")
        << QStringList{"a1", "a2", "a3", "e1", "u"} << QList<int>{1, 2, 3} << true << true;
    QTest::newRow("erase, undo, redo")
        << QStringList{"a1", "a2", "a3", "e1", "u", "r"} << QList<int>{1, 3} << true << false;
    QTest::newRow("clear is undone in one step")
        << QStringList{"a1", "a2", "c", "u"} << QList<int>{1, 2} << true << true;
    // Trace: undo the clear, then stroke 2, then stroke 1; the page is empty with three redos
    // waiting.
    QTest::newRow("everything undone")
        << QStringList{"a1", "a2", "c", "u", "u", "u"} << QList<int>{} << false << true;
    // Clearing the already empty page is no step, so two undos empty the history; the third does
    // nothing, and likewise the third redo.
    QTest::newRow("everything redone") << QStringList{"a1", "e0", "c", "u", "u", "u", "r", "r", "r"}
                                       << QList<int>{} << true << false;
    QTest::newRow("undo with nothing to undo")
        << QStringList{"u", "r"} << QList<int>{} << false << false;
}

void TestInkPage::steps()
{
    QFETCH(QStringList, operations);
    QFETCH(QList<int>, expected);
    QFETCH(bool, canUndo);
    QFETCH(bool, canRedo);

    InkPage page;
    for (const QString& op : operations) {
        // Digits after the letter; for c, u and r this gives 0 and goes unused.
        const int n = op.mid(1).toInt();
        switch (op.at(0).toLatin1()) {
        case 'a':
            page.add(stroke(n));
            break;
        case 'e':
            // Fails the row if erase reports it removed nothing.
            QVERIFY(page.erase({n}));
            break;
        case 'c':
            page.clear();
            break;
        case 'u':
            page.undo();
            break;
        case 'r':
            page.redo();
            break;
        }
    }
    QCOMPARE(ids(page), expected);
    QCOMPARE(page.canUndo(), canUndo);
    QCOMPARE(page.canRedo(), canRedo);
}

void TestInkPage::eraseNothingIsNoStep()
{
    InkPage page;
    QVERIFY(!page.clear());
    page.add(stroke(1));
    QVERIFY(!page.erase({-1, 5}));
    // Several strokes at once, listed twice and out of order: one step.
    page.add(stroke(2));
    page.add(stroke(3));
    // Indices 0 and 2 go once each, leaving stroke 2; undo restores all three in order.
    QVERIFY(page.erase({2, 0, 2}));
    QCOMPARE(ids(page), QList<int>{2});
    QVERIFY(page.undo());
    QCOMPARE(ids(page), (QList<int>{1, 2, 3}));
}

void TestInkPage::strokesAt()
{
    InkPage page;
    page.add(stroke(2, QPointF(0, 0)));   // from (0,0) to (50,0)
    page.add(stroke(4, QPointF(0, 100))); // from (0,100) to (50,100)
    QCOMPARE(page.strokesAt(QPointF(25, 3), 2), QVector<int>{0});
    QCOMPARE(page.strokesAt(QPointF(25, 98), 1), QVector<int>{1});
    // The point is 50 pixels from both strokes, beyond a tolerance of 10.
    QCOMPARE(page.strokesAt(QPointF(25, 50), 10), QVector<int>{});
    QCOMPARE(page.strokesAt(QPointF(25, 50), 60), (QVector<int>{0, 1}));
}

QTEST_GUILESS_MAIN(TestInkPage)
#include "tst_inkpage.moc"
