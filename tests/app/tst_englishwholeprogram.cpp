// The whole program on an English system with a fresh home: every window it
// opens, and the drawing board beside it, titled in English; screenshots of
// each go to build/test-screens/english/ for a look.
#include "../common/wholeprogram.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

bool hasChinese(const QString& text)
{
    static const QRegularExpression cjk(QStringLiteral("[\\x{3000}-\\x{303f}\\x{3400}-\\x{9fff}"
                                                       "\\x{ff00}-\\x{ffef}]"));
    return cjk.match(text).hasMatch();
}

// The names of the mapped windows.
QStringList visibleWindowNames()
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--name"), QStringLiteral(".")});
    if (!search.waitForFinished(5000))
        return {};
    QStringList names;
    const QList<QByteArray> ids = search.readAllStandardOutput().split('\n');
    for (const QByteArray& id : ids) {
        if (id.trimmed().isEmpty())
            continue;
        QProcess name;
        name.start(QStringLiteral("xdotool"),
                   {QStringLiteral("getwindowname"), QString::fromLatin1(id.trimmed())});
        if (name.waitForFinished(5000))
            names << QString::fromUtf8(name.readAllStandardOutput()).trimmed();
    }
    return names;
}

} // namespace

class TestEnglishWholeProgram : public QObject
{
    Q_OBJECT

private slots:
    void everyWindowInEnglish();

private:
    void shoot(const QString& name)
    {
        QDir().mkpath(m_shots);
        QTest::qWait(700);
        grabScreen().save(m_shots + QLatin1Char('/') + name + QStringLiteral(".png"));
        const QStringList names = visibleWindowNames();
        for (const QString& title : names)
            QVERIFY2(!hasChinese(title), qPrintable(name + QStringLiteral(": ") + title));
    }

    const QString m_shots = QStringLiteral(DIVAZU_BUILD_DIR "/test-screens/english");
};

void TestEnglishWholeProgram::everyWindowInEnglish()
{
    WholeProgram program;
    QVERIFY(program.isValid());
    // The drawing board starts from beside the program.
    QVERIFY(
        QFile::copy(QStringLiteral(DIVAZU_BUILD_DIR "/drawtool"), program.path("bin/drawtool")));
    QProcessEnvironment& env = program.environment();
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    QVERIFY(program.start());
    QVERIFY(program.waitUntilReady());

    // The message addresses keep their names; the board speaks English.
    QVERIFY(windowExists(QStringLiteral("RuvadaRuvuv")));
    QVERIFY(windowExists(QStringLiteral("ZedaZodid")));
    QTRY_VERIFY_WITH_TIMEOUT(windowExists(QStringLiteral("Board")), 15000);
    QVERIFY(windowRect(QStringLiteral("画板")).isEmpty());
    shoot(QStringLiteral("presenter"));

    // The capture window ("Edit"), then the comparison window ("Compare").
    QVERIFY(click(barButton(3)));
    QTRY_VERIFY_WITH_TIMEOUT(windowExists(QStringLiteral("Document capture")), 10000);
    shoot(QStringLiteral("capture"));
    QVERIFY(click(barButton(0)));
    QTRY_VERIFY_WITH_TIMEOUT(!windowRect(QStringLiteral("Compare")).isEmpty(), 10000);
    shoot(QStringLiteral("compare"));

    // The ownership notice, a Qt message box: its button is Qt's own.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+q")});
    QTRY_VERIFY_WITH_TIMEOUT(windowExists(QStringLiteral("Notice")), 10000);
    shoot(QStringLiteral("notice"));

    // Nothing was chosen, so nothing was stored: the next start asks the system again.
    const QString confPath = program.path("home/.config/DivazuDarozuizer/conf.ini");
    QVERIFY2(!WholeProgram::readAll(confPath).contains("language="),
             WholeProgram::readAll(confPath).constData());

    // The board follows a choice made in the program, which tells it so.
    QDir().mkpath(QFileInfo(confPath).absolutePath());
    QFile conf(confPath);
    QVERIFY(conf.open(QIODevice::Append));
    conf.write("[quelvo]\r\nlanguage=zh_CN\r\n");
    conf.close();
    QCOMPARE(program.send(QStringLiteral("DrawTool"), QStringLiteral("Language")), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!windowRect(QStringLiteral("画板")).isEmpty(), 10000);
    QVERIFY(!windowExists(QStringLiteral("Board")));
    QVERIFY(program.stop());
}

QTEST_MAIN(TestEnglishWholeProgram)
#include "tst_englishwholeprogram.moc"
