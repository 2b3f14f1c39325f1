#include "app/divazudarozuizer.h"
#include "platform/runtimedirectory.h"
#include "resources/divazuresources.h"
#include "tests/common/modalanswerer.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// The default wait for an answer to a window message.
constexpr int kMessageTimeoutMs = 5000;

} // namespace

// The drawing program has hung: it still accepts connections but never
// answers. Every button of the launcher must still come back, each within
// one message timeout, so the lesson goes on.
class TestHungDrawTool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void buttonRespondsInTime_data();
    void buttonRespondsInTime();

private:
    QLocalServer m_hung;
    std::unique_ptr<DivazuDarozuizer> m_bar;
    ModalAnswerer m_closer{ModalAnswerer::Boxes::Close};
};

void TestHungDrawTool::initTestCase()
{
    const std::optional<QString> runtime = runtimeDirectory();
    QVERIFY(runtime);
    QVERIFY(m_hung.listen(*runtime + QStringLiteral("/DrawTool")));
    // Whatever a button opens modally is closed, so only the hung program
    // can hold a button up.
    m_closer.answerEvery();
}

void TestHungDrawTool::init()
{
    m_bar = std::make_unique<DivazuDarozuizer>();
    m_bar->m_strPPTPath = QStringLiteral("/bin/true");
    m_bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_bar.get()));
}

void TestHungDrawTool::cleanup()
{
    m_bar.reset();
    // The bar's exit asks the application to quit; a short run of the loop
    // consumes that request before the next button.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    while (QLocalSocket* pending = m_hung.nextPendingConnection())
        delete pending;
}

void TestHungDrawTool::buttonRespondsInTime_data()
{
    QTest::addColumn<QByteArray>("slot");
    for (const char* slot : {"OnGotoDesktop", "OnShowVisualizer", "OnCompare", "OnSnap", "OnRecSrn",
                             "OnOpenPPT", "OnShowVideo", "OnExit"})
        QTest::newRow(slot) << QByteArray(slot);
}

void TestHungDrawTool::buttonRespondsInTime()
{
    QFETCH(QByteArray, slot);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(QMetaObject::invokeMethod(m_bar.get(), slot.constData()));
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed < kMessageTimeoutMs + 1500, qPrintable(QString::number(elapsed)));
}

int main(int argc, char* argv[])
{
    // A private home, runtime folder and log, and a 1920x1040 work area.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    const QString screens = scratch.filePath(QStringLiteral("screens.json"));
    QFile config(screens);
    if (!config.open(QIODevice::WriteOnly))
        return 1;
    config.write(R"({"windowFrameMargins": false, "screens": [{"name": "work", "x": 0, "y": 0,
                    "width": 1920, "height": 1040, "logicalDpi": 96, "logicalBaseDpi": 96,
                    "dpr": 1}]})");
    config.close();
    QDir(scratch.path()).mkpath(QStringLiteral("home"));
    QDir(scratch.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(scratch.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens));
    qputenv("HOME", QFile::encodeName(scratch.filePath(QStringLiteral("home"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("home/.config"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(scratch.filePath(QStringLiteral("run"))));
    qputenv("DIVAZU_VIRTUAL_CAMERAS", "main,sub");

    QApplication app(argc, argv);
    divazuInitResources();
    TestHungDrawTool test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hungdrawtool.moc"
