/*
 * Tests the decoder installer launcher. Its default path is a program named 解码器 in the
 * application's folder. startDecoderInstaller returns an empty string when the program starts, or
 * a message that begins with the problem and names the path when it cannot. Each row builds one
 * kind of entry under a folder whose name has a space and Chinese characters, then checks the
 * result text and whether the script ran.
 */
#include "settings/decoderinstaller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestDecoderInstaller : public QObject
{
    Q_OBJECT

private slots:
    void pathBesideProgram();
    void start_data();
    void start();
};

void TestDecoderInstaller::pathBesideProgram()
{
    QCOMPARE(decoderInstallerPath(), QCoreApplication::applicationDirPath() + "/解码器");
}

void TestDecoderInstaller::start_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("problem"); // empty: the installer starts
    QTest::newRow("missing") << "missing"
                             << "找不到解码器安装程序";
    QTest::newRow("a folder of that name") << "folder"
                                           << "找不到解码器安装程序";
    QTest::newRow("not executable") << "plain"
                                    << "解码器安装程序无法启动";
    QTest::newRow("executable") << "program"
                                << "";
}

void TestDecoderInstaller::start()
{
    QFETCH(QString, kind);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A space and Chinese in the folder: the path must reach the system as
    // one argument, never through a shell.
    QVERIFY(QDir(dir.path()).mkpath("程序 目录"));
    const QString path = dir.filePath("程序 目录/解码器");
    const QString marker = dir.filePath("started");
    // A directory at the path counts as missing and gets the same message as no file at all.
    if (kind == "folder")
        QVERIFY(QDir().mkpath(path));
    if (kind == "plain" || kind == "program") {
        QFile script(path);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script only creates the marker file, so the marker existing proves the program
        // really ran.
        script.write("#!/bin/sh\ntouch '" + QFile::encodeName(marker) + "'\n");
        script.close();
        // Only the program row gets the owner-execute bit; the plain row keeps the same script
        // without it, so it cannot be started.
        if (kind == "program")
            QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
    }

    const QString result = startDecoderInstaller(path);
    if (problem.isEmpty()) {
        QCOMPARE(result, QString());
        // The script may finish after the call returns, so the marker is polled rather than
        // checked once.
        QTRY_VERIFY(QFile::exists(marker));
    } else {
        QVERIFY2(result.startsWith(problem), qPrintable(result));
        QVERIFY2(result.contains(path), qPrintable(result));
        QVERIFY(!QFile::exists(marker));
    }
}

QTEST_GUILESS_MAIN(TestDecoderInstaller)
#include "tst_decoderinstaller.moc"
