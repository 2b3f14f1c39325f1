// The windows the program makes for the presenter: the snapshot window shows
// the live picture and writes into the picture folder.
#include "app/programpresentercontext.h"
#include "platform/folders.h"
#include "presenter/qmainwidget.h"
#include "snapshot/qsnapwidget.h"

#include <QDir>
#include <QDrag>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

namespace {

// The URLs of the drags the window started, newest last.
QList<QList<QUrl>> drags(const QWidget& window)
{
    QList<QList<QUrl>> urls;
    for (const QDrag* drag : window.findChildren<QDrag*>())
        urls << drag->mimeData()->urls();
    return urls;
}

int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

void dropFinishedDrags()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestPresenterWindows : public QObject
{
    Q_OBJECT

private slots:
    void presenterWindow();
};

// The window the presenter makes: placed above the bottom right corner, the
// library's live picture in it, photos from the main head into the picture folder.
void TestPresenterWindows::presenterWindow()
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    qputenv("DIVAZU_VIRTUAL_CAMERAS", "main:res=320x240");
    QFile::remove(programConfPath());
    QVERIFY(QDir().mkpath(dataDirectory()));
    {
        QMainWidget presenter(std::make_unique<ProgramPresenterContext>());
        auto* snap = qobject_cast<QSnapWidget*>(presenter.snapshotWindow());
        QVERIFY(snap);
        QVERIFY(snap->isWindow());
        QVERIFY(snap->isHidden());
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(snap->pos(), QPoint(available.width() - 400 - 50, available.height() - 300 - 60));

        presenter.OnSnap();
        QVERIFY(presenter.isHidden());
        QVERIFY(QTest::qWaitForWindowExposed(snap));
        // The library's preview lies in the window, below the "X" button.
        QWidget* preview = nullptr;
        for (QWidget* child : snap->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (QLatin1String(child->metaObject()->className()) == "CameraPreviewWidget")
                preview = child;
        }
        QVERIFY(preview);
        QCOMPARE(preview->geometry(), snap->rect());
        QTRY_VERIFY(distinctColours(snap->grab().toImage()) > 20);

        // Two presses within one second: two files, the second named "_2",
        // and each drag carries the file its press made.
        while (QTime::currentTime().msec() > 300)
            QTest::qWait(20);
        QTest::mousePress(snap, Qt::LeftButton, {}, QPoint(200, 150));
        QTest::mouseRelease(snap, Qt::LeftButton, {}, QPoint(200, 150));
        QTest::mousePress(snap, Qt::LeftButton, {}, QPoint(100, 100));
        const QStringList files =
            QDir(dataDirectory()).entryList({"*.jpg"}, QDir::Files, QDir::Name);
        QCOMPARE(files.size(), 2);
        QCOMPARE(files[1], QFileInfo(files[0]).completeBaseName() + "_2.jpg");
        const QList<QList<QUrl>> started = drags(*snap);
        QCOMPARE(started.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const QString path = QDir(dataDirectory()).filePath(files[i]);
            QCOMPARE(QImageReader(path).size(), QSize(320, 240));
            QCOMPARE(started[i], QList<QUrl>{QUrl::fromLocalFile(path)});
        }
        dropFinishedDrags();
    }
    QFile::remove(programConfPath());
}

QTEST_MAIN(TestPresenterWindows)
#include "tst_presenterwindows.moc"
