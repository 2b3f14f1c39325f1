// The floating snapshot window: a press takes one photo and drags its file out
// as a file URL; the "X" button and failed photos start no drag.
#include "snapshot/qsnapwidget.h"
#include "snapshot/snapcontext.h"
#include "tests/common/modalanswerer.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The presenter as the window sees it: photos into a folder, named by the second.
class FakeSnapContext : public SnapContext
{
public:
    enum class Photo
    {
        Written,      // the file is there when takePhoto returns
        NeverWritten, // a path comes back but no file appears
        Refused,      // the presenter told the user and returns no path
    };

    // Folder the fake writes into; init sets it to the test's temporary directory.
    QString folder;
    Photo photo = Photo::Written;
    // Answer given by canTakePhoto; false plays the case of no presenter.
    bool presenter = true;
    // Counts every takePhoto call, refused ones included.
    int photos = 0;
    // Each widget passed to showPreviewIn, in order.
    QList<QWidget*> previews;

    bool canTakePhoto() const override { return presenter; }
    QString takePhoto() override
    {
        ++photos;
        if (photo == Photo::Refused)
            return QString();
        // Photos are named by the second, so two photos taken within the same second share one
        // path.
        const QString path =
            folder + QDateTime::currentDateTime().toString(QStringLiteral("/yyyyMMddhhmmss")) +
            QStringLiteral(".jpg");
        if (photo == Photo::Written) {
            QImage picture(32, 24, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            picture.save(path);
        }
        return path;
    }
    void showPreviewIn(QWidget* window) override { previews << window; }
};

// The URLs of the drags the window started, newest last.
QList<QList<QUrl>> drags(const QWidget& window)
{
    QList<QList<QUrl>> urls;
    // A drag is found as a QDrag child of the window, so a drag from an earlier press counts until
    // it is deleted.
    for (const QDrag* drag : window.findChildren<QDrag*>())
        urls << drag->mimeData()->urls();
    return urls;
}

void dropFinishedDrags()
{
    // Runs pending deferred deletions now, so objects queued with deleteLater leave the window's
    // children before the next count.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestSnapWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void form();
    void pressDragsTheNewPicture();
    void hideButtonTakesNothing();
    void doubleClickTakesOne();
    void noPictureNoDrag_data();
    void noPictureNoDrag();

private:
    QTemporaryDir m_pictures;
    std::unique_ptr<QSnapWidget> m_snap;
    FakeSnapContext* m_context = nullptr;
};

void TestSnapWidget::init()
{
    // The window takes ownership of the context; a raw pointer is kept so the test can steer and
    // inspect it.
    auto context = std::make_unique<FakeSnapContext>();
    m_context = context.get();
    m_context->folder = m_pictures.path();
    m_snap = std::make_unique<QSnapWidget>(nullptr, std::move(context));
    m_snap->show();
    // Waits until the window is exposed, so mouse events reach a visible widget.
    QVERIFY(QTest::qWaitForWindowExposed(m_snap.get()));
}

void TestSnapWidget::cleanup()
{
    // Destroying the window also destroys the context it owns, so m_context dangles until the next
    // init.
    m_snap.reset();
    dropFinishedDrags();
    // Empties the photo folder so each test counts files from zero.
    for (const QString& name : QDir(m_pictures.path()).entryList(QDir::Files))
        QFile::remove(m_pictures.filePath(name));
}

void TestSnapWidget::form()
{
    QCOMPARE(m_snap->objectName(), QString("QSnapWidget"));
    QCOMPARE(m_snap->windowTitle(), QString("抓图"));
    QCOMPARE(m_snap->size(), QSize(400, 300));
    QVERIFY(m_snap->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(m_snap->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(m_snap->cursor().shape(), Qt::OpenHandCursor);
    auto* hide = m_snap->findChild<QPushButton*>("pushButtonHide");
    // At x 380 and 21 pixels wide, the button reaches x 401 in a window 400 wide.
    QCOMPARE(hide->geometry(), QRect(380, 0, 21, 21));
    QCOMPARE(hide->text(), QString("X"));
    QVERIFY(hide->isFlat());
    // Shown: the live picture is painted into the window itself.
    QCOMPARE(m_context->previews, QList<QWidget*>{m_snap.get()});
}

void TestSnapWidget::pressDragsTheNewPicture()
{
    // The press alone takes the photo and starts the drag; no release is sent.
    QTest::mousePress(m_snap.get(), Qt::LeftButton, {}, QPoint(200, 150));
    QCOMPARE(m_context->photos, 1);
    const QStringList files = QDir(m_pictures.path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    const QString path = m_pictures.filePath(files[0]);
    const QList<QList<QUrl>> started = drags(*m_snap);
    QCOMPARE(started.size(), 1);
    QCOMPARE(started[0].size(), 1);
    const QUrl url = started[0][0];
    QCOMPARE(url.scheme(), QString("file"));
    QCOMPARE(url, QUrl::fromLocalFile(path));
    QCOMPARE(url.toString(), "file://" + path);
    // The drag took the release: the hand is open again all the same.
    QCOMPARE(m_snap->cursor().shape(), Qt::OpenHandCursor);

    // Another button presses too.
    dropFinishedDrags();
    QTest::mousePress(m_snap.get(), Qt::RightButton, {}, QPoint(20, 250));
    QCOMPARE(m_context->photos, 2);
    // The first drag was removed by dropFinishedDrags above, so a count of one means the second
    // press started a new drag.
    QCOMPARE(drags(*m_snap).size(), 1);
}

void TestSnapWidget::hideButtonTakesNothing()
{
    // Clicking the hide button hides the window without taking a photo or starting a drag.
    QTest::mouseClick(m_snap->findChild<QPushButton*>("pushButtonHide"), Qt::LeftButton);
    QVERIFY(m_snap->isHidden());
    QCOMPARE(m_context->photos, 0);
    QVERIFY(drags(*m_snap).isEmpty());
}

void TestSnapWidget::doubleClickTakesOne()
{
    // What a window system delivers for a double-click.
    const QPoint at(200, 150);
    QTest::mousePress(m_snap.get(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(m_snap.get(), Qt::LeftButton, {}, at);
    // Only the first press of the sequence takes a photo; the double-click event adds none.
    QTest::mouseDClick(m_snap.get(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(m_snap.get(), Qt::LeftButton, {}, at);
    QCOMPARE(m_context->photos, 1);
}

void TestSnapWidget::noPictureNoDrag_data()
{
    // The Photo enum goes through the table as an int and is cast back in the test.
    QTest::addColumn<int>("photo");
    QTest::addColumn<bool>("presenter");
    QTest::addColumn<int>("photos");
    QTest::addColumn<bool>("notice");

    QTest::newRow("the file never appears")
        << int(FakeSnapContext::Photo::NeverWritten) << true << 1 << true;
    QTest::newRow("the presenter told the user")
        << int(FakeSnapContext::Photo::Refused) << true << 1 << false;
    // With no presenter, takePhoto is never called, yet the user still gets a notice.
    QTest::newRow("no presenter") << int(FakeSnapContext::Photo::Written) << false << 0 << true;
}

void TestSnapWidget::noPictureNoDrag()
{
    QFETCH(int, photo);
    QFETCH(bool, presenter);
    QFETCH(bool, notice);
    m_context->photo = FakeSnapContext::Photo(photo);
    m_context->presenter = presenter;

    // The catcher answers the dialogs the press opens, so the press returns instead of blocking;
    // what it answered is read from catcher.answered.
    ModalAnswerer catcher;
    catcher.answerEvery();
    QElapsedTimer clock;
    clock.start();
    QTest::mousePress(m_snap.get(), Qt::LeftButton, {}, QPoint(200, 150));
    // Time spent inside the press, which includes any wait for the photo file to appear.
    const qint64 waited = clock.elapsed();
    QTEST(m_context->photos, "photos");
    QVERIFY(drags(*m_snap).isEmpty());
    QCOMPARE(m_snap->cursor().shape(), Qt::OpenHandCursor);
    if (!notice) {
        QVERIFY(catcher.answered.isEmpty());
        return;
    }
    QCOMPARE(catcher.answered.size(), 1);
    QVERIFY2(catcher.answered[0].startsWith("提示|未能拍摄图片"), qPrintable(catcher.answered[0]));
    if (FakeSnapContext::Photo(photo) == FakeSnapContext::Photo::NeverWritten) {
        // Bounded: three seconds, then the user hears of it.
        QVERIFY2(waited >= QSnapWidget::FileWaitMs && waited < QSnapWidget::FileWaitMs + 2000,
                 qPrintable(QString::number(waited)));
        // The notice names the folder where the photo should have appeared.
        QVERIFY(catcher.answered[0].contains(m_pictures.path()));
    }
}

QTEST_MAIN(TestSnapWidget)
#include "tst_snapwidget.moc"
