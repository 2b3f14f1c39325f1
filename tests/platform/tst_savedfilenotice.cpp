// The notice that tells where a photo, PDF or video went: its text, its place
// at the screen's edge, how long it stays, the click that opens the folder,
// and silence while the screen recorder runs.
#include "platform/savedfilenotice.h"
#include "platform/windowmessageserver.h"
#include "tests/common/savednoticeprobe.h"

#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Runs under QTEST_MAIN with a full QApplication, because the notice is a widget that is shown,
// clicked and timed.
class TestSavedFileNotice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void headline_data();
    void headline();
    void atTheEdgeAndNeverInTheWay();
    void goesAfterAboutTwoSeconds();
    void staysWhileTheMouseRestsOnIt();
    void clickAsksForTheFolder();
    void silentWhileTheScreenIsRecorded();

private:
    QTemporaryDir m_runtime;
};

// A private runtime folder, so the server listening in silentWhileTheScreenIsRecorded makes its
// socket here and not in the real session.
void TestSavedFileNotice::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
}

void TestSavedFileNotice::headline_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("headline");
    // The headline is a prefix chosen by extension plus the bare file name, never the folder.
    QTest::newRow("photo") << "/p/20261213101500.jpg"
                           << "照片已保存：20261213101500.jpg";
    // A tif gets the same prefix as a jpg.
    QTest::newRow("other picture") << "/p/20261213101500.tif"
                                   << "照片已保存：20261213101500.tif";
    QTest::newRow("PDF") << "/p/20261213101500.pdf"
                         << "PDF已保存：20261213101500.pdf";
    // Extensions are matched without regard to case.
    QTest::newRow("PDF, upper case") << "/p/a.PDF"
                                     << "PDF已保存：a.PDF";
    // mp4, wmv and asf all share one prefix.
    QTest::newRow("mp4") << "/v/20261213101500.mp4"
                         << "录像已保存：20261213101500.mp4";
    QTest::newRow("wmv") << "/v/20261213101500.wmv"
                         << "录像已保存：20261213101500.wmv";
    QTest::newRow("asf") << "/v/20261213101500.asf"
                         << "录像已保存：20261213101500.asf";
}

void TestSavedFileNotice::headline()
{
    QFETCH(QString, path);
    QFETCH(QString, headline);
    QCOMPARE(savedFileHeadline(path), headline);
}

void TestSavedFileNotice::atTheEdgeAndNeverInTheWay()
{
    SavedFileNotice notice;
    notice.showFile("/home/teacher/Documents/20261213101500.jpg");
    QVERIFY(notice.isVisible());
    // Non-modal, refusing focus and shown without activation, so it never takes the keyboard from
    // the window in use.
    QVERIFY(!notice.isModal());
    QVERIFY(notice.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(notice.testAttribute(Qt::WA_ShowWithoutActivating));
    QCOMPARE(notice.windowTitle(), QString("文件已保存"));

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Margin pixels in from the top-left of the available area, which leaves out panels.
    QCOMPARE(notice.geometry().topLeft(),
             screen.topLeft() + QPoint(SavedFileNotice::Margin, SavedFileNotice::Margin));
    // Off the middle half of the screen, where the picture is.
    const QRect middle(screen.x() + screen.width() / 4, screen.y() + screen.height() / 4,
                       screen.width() / 2, screen.height() / 2);
    // For a 1920×1080 area at 0,0, the middle spans x 480 to 1440 and y 270 to 810.
    QVERIFY(!notice.geometry().intersects(middle));
    // The whole name fits.
    QVERIFY(notice.width() > QFontMetrics(notice.font()).horizontalAdvance(notice.headline()));
}

void TestSavedFileNotice::goesAfterAboutTwoSeconds()
{
    SavedFileNotice notice;
    QElapsedTimer clock;
    clock.start();
    notice.showFile("/p/1.jpg");
    // Halfway through the first file's time.
    QTest::qWait(SavedFileNotice::ShownMs / 2);
    // A second file starts the time again and takes the place of the first.
    notice.showFile("/p/2.jpg");
    QCOMPARE(notice.filePath(), QString("/p/2.jpg"));
    // With ShownMs as T, the restarted notice hides near 1.5T after the clock started. The check
    // below wants at least 1.25T, while a notice that kept the first timer would go near T.
    QTRY_VERIFY_WITH_TIMEOUT(!notice.isVisible(), 3 * SavedFileNotice::ShownMs);
    // Restarted: well past the first file's time (timers may fire a little early).
    QVERIFY2(clock.elapsed() >= SavedFileNotice::ShownMs * 5 / 4,
             qPrintable(QString::number(clock.elapsed())));
}

void TestSavedFileNotice::staysWhileTheMouseRestsOnIt()
{
    SavedFileNotice notice;
    notice.showFile("/p/1.jpg");
    // A synthetic enter event at local 5,5 stands for the mouse resting on the notice; no real
    // cursor moves.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), notice.mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(&notice, &enter);
    // At 300 ms past its normal time the notice must still show, because the countdown is held
    // while hovered.
    QTest::qWait(SavedFileNotice::ShownMs + 300);
    QVERIFY(notice.isVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&notice, &leave);
    // After the leave event the countdown runs again, and the notice hides within twice its time.
    QTRY_VERIFY_WITH_TIMEOUT(!notice.isVisible(), 2 * SavedFileNotice::ShownMs);
}

void TestSavedFileNotice::clickAsksForTheFolder()
{
    SavedFileNotice notice;
    QSignalSpy asked(&notice, &SavedFileNotice::folderRequested);
    notice.showFile("/home/teacher/照片/20261213101500.jpg");
    // Any point inside the notice counts as the click.
    QTest::mouseClick(&notice, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(asked.size(), 1);
    // The folder is the file's path without its name or a trailing slash; the Chinese folder name
    // passes through unchanged.
    QCOMPARE(asked[0][0].toString(), QString("/home/teacher/照片"));
    QVERIFY(!notice.isVisible());
}

void TestSavedFileNotice::silentWhileTheScreenIsRecorded()
{
    // Clears any shared notice left by earlier tests, so the probe's first reading starts empty.
    hideSavedNotices();
    {
        WindowMessageServer recorder;
        // A server listening under the name "ScreenCap" stands for the running recorder.
        QVERIFY(recorder.listen("ScreenCap"));
        showSavedFileNotice("/p/during.jpg");
        // Nothing is shown while that server listens.
        QCOMPARE(savedNoticeFile(), QString());
    }
    // The server was destroyed at the end of the block, so this notice shows again.
    showSavedFileNotice("/p/after.jpg");
    QCOMPARE(savedNoticeFile(), QString("/p/after.jpg"));
}

QTEST_MAIN(TestSavedFileNotice)
#include "tst_savedfilenotice.moc"
