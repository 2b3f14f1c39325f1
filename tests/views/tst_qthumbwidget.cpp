/*
 * Checks QThumbWidget through its public surface: the visible frame it works out from fractional
 * edges, what a resize does to that frame, and what it paints. Each test builds its own widget, so
 * nothing carries over between them. The painting tests show the widget and wait for it to be
 * exposed before grabbing it.
 */
#include "views/qthumbwidget.h"

#include <QImage>
#include <QtTest>

class TestQThumbWidget : public QObject
{
    Q_OBJECT

private slots:
    void visibleFrame_data();
    void visibleFrame();
    void resizeShowsEverything();
    void paint();
};

void TestQThumbWidget::visibleFrame_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRectF>("part"); // left, top, right, bottom as x, y, width, height
    QTest::addColumn<QRect>("frame");

    // Each edge is a fraction of the widget size, multiplied and then truncated. 0.995 × 200 = 199
    // and 0.995 × 160 = 159.2 give the last pixel column and row, and a QRect built from two
    // points includes both corners.
    QTest::newRow("whole picture")
        << QSize(200, 160) << QRectF(0, 0, 0.995f, 0.995f) << QRect(QPoint(0, 0), QPoint(199, 159));
    // 0.74875 × 200 = 149.75 and 0.748333 × 160 ≈ 119.73 drop to 149 and 119.
    QTest::newRow("middle quarter") << QSize(200, 160) << QRectF(0.25, 0.25, 0.74875, 0.748333)
                                    << QRect(QPoint(50, 40), QPoint(149, 119));
    // Each edge is truncated, never rounded.
    QTest::newRow("truncated") << QSize(200, 160) << QRectF(0.0999, 0.0999, 0.5999, 0.5999)
                               << QRect(QPoint(19, 15), QPoint(119, 95));
}

void TestQThumbWidget::visibleFrame()
{
    QFETCH(QSize, size);
    QFETCH(QRectF, part);
    QFETCH(QRect, frame);

    QThumbWidget thumb;
    thumb.resize(size);
    thumb.setVisiblePart(part.x(), part.y(), part.width(), part.height());
    QCOMPARE(thumb.visibleFrame(), frame);
}

void TestQThumbWidget::resizeShowsEverything()
{
    QThumbWidget thumb;
    thumb.resize(200, 160);
    thumb.show();
    thumb.setVisiblePart(0.25f, 0.25f, 0.75f, 0.75f);
    thumb.resize(300, 200);
    QVERIFY(QTest::qWaitForWindowExposed(&thumb));
    QCOMPARE(thumb.visibleFrame(), QRect(0, 0, 300, 200));
}

void TestQThumbWidget::paint()
{
    const QColor red(255, 0, 0);
    const QColor blue(0, 0, 255);
    QThumbWidget thumb;
    thumb.resize(200, 160);
    thumb.show();
    QVERIFY(QTest::qWaitForWindowExposed(&thumb));

    // Before the first frame: the red frame around the whole area, nothing inside.
    QImage shot = thumb.grab().toImage();
    QCOMPARE(shot.pixelColor(0, 80), red);
    QCOMPARE(shot.pixelColor(199, 80), red);
    QVERIFY(shot.pixelColor(100, 80) != red);

    // A frame is stretched over the whole widget, whatever its shape.
    QPixmap picture(40, 10);
    picture.fill(blue);
    thumb.setVisiblePart(0.25f, 0.25f, 0.75f, 0.75f);
    thumb.setPixmap(picture);
    shot = thumb.grab().toImage();
    QCOMPARE(shot.pixelColor(1, 1), blue);
    QCOMPARE(shot.pixelColor(100, 80), blue);
    // 50 and 150 are 0.25 × 200 and 0.75 × 200, the visible frame's left and right edges, so the
    // red frame is drawn over the picture there.
    QCOMPARE(shot.pixelColor(50, 80), red);
    QCOMPARE(shot.pixelColor(150, 80), red);
}

QTEST_MAIN(TestQThumbWidget)
#include "tst_qthumbwidget.moc"
