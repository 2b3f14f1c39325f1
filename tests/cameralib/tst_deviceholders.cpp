// Who holds a camera's device node, read from a made-up /proc tree.
#include "cameralib/devices/deviceholders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestDeviceHolders : public QObject
{
    Q_OBJECT

private slots:
    void holdersByTheirDescriptors();
};

namespace {

// procRoot/pid with comm and descriptors linking to targets.
bool addProcess(const QString& root, const QString& pid, const QByteArray& comm,
                const QStringList& targets)
{
    const QString dir = root + QLatin1Char('/') + pid;
    if (!QDir().mkpath(dir + QStringLiteral("/fd")))
        return false;
    QFile c(dir + QStringLiteral("/comm"));
    if (!c.open(QIODevice::WriteOnly) || c.write(comm) != comm.size())
        return false;
    for (int i = 0; i < targets.size(); ++i)
        if (!QFile::link(targets.at(i), dir + QStringLiteral("/fd/") + QString::number(i)))
            return false;
    return true;
}

} // namespace

void TestDeviceHolders::holdersByTheirDescriptors()
{
    QTemporaryDir proc;
    QVERIFY(proc.isValid());
    const QString root = proc.path();
    QVERIFY(addProcess(root, QStringLiteral("100"), "guvcview\n",
                       {QStringLiteral("/dev/null"), QStringLiteral("/dev/video0")}));
    QVERIFY(addProcess(root, QStringLiteral("200"), "obs\n", {QStringLiteral("/dev/video2")}));
    // A look-alike path is not the node.
    QVERIFY(addProcess(root, QStringLiteral("300"), "tail\n", {QStringLiteral("/dev/video00")}));
    // This program's own descriptors do not count.
    QVERIFY(addProcess(root, QString::number(QCoreApplication::applicationPid()), "self\n",
                       {QStringLiteral("/dev/video0")}));
    // Neither do folders that are no processes.
    QVERIFY(addProcess(root, QStringLiteral("sys"), "x\n", {QStringLiteral("/dev/video0")}));
    // A process whose name cannot be read is still named by its number.
    QVERIFY(QDir().mkpath(root + QStringLiteral("/400/fd")));
    QVERIFY(QFile::link(QStringLiteral("/dev/video0"), root + QStringLiteral("/400/fd/3")));

    QCOMPARE(deviceHolders(QStringLiteral("/dev/video0"), root),
             (QStringList{QStringLiteral("guvcview (pid 100)"), QStringLiteral("? (pid 400)")}));
    QCOMPARE(deviceHolders(QStringLiteral("/dev/video2"), root),
             QStringList{QStringLiteral("obs (pid 200)")});
    QVERIFY(deviceHolders(QStringLiteral("/dev/video4"), root).isEmpty());
    QVERIFY(
        deviceHolders(QStringLiteral("/dev/video0"), root + QStringLiteral("/missing")).isEmpty());
}

QTEST_GUILESS_MAIN(TestDeviceHolders)
#include "tst_deviceholders.moc"
