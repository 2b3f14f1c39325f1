/*
 * Checks the notice displaySessionNotice builds from an environment: none for an X11 session, and
 * a notice with the expected start for Wayland (found by session type or by WAYLAND_DISPLAY) or
 * when DISPLAY is missing.
 */
#include "screencap/displaysession.h"

#include <QtTest>

class TestDisplaySession : public QObject
{
    Q_OBJECT

private slots:
    void noticeFitsTheSession_data();
    void noticeFitsTheSession();
};

void TestDisplaySession::noticeFitsTheSession_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QString>("notice");
    QTest::newRow("X11") << QStringList{"DISPLAY=:0", "XDG_SESSION_TYPE=x11"} << QString();
    QTest::newRow("Wayland by session type")
        << QStringList{"DISPLAY=:0", "XDG_SESSION_TYPE=wayland"}
        << QStringLiteral("这是 Wayland 桌面");
    QTest::newRow("Wayland by its display")
        << QStringList{"DISPLAY=:1", "WAYLAND_DISPLAY=wayland-0"}
        << QStringLiteral("这是 Wayland 桌面");
    QTest::newRow("no display") << QStringList{"WAYLAND_DISPLAY=wayland-0"}
                                << QStringLiteral("没有 X11 显示");
}

void TestDisplaySession::noticeFitsTheSession()
{
    QFETCH(QStringList, variables);
    QFETCH(QString, notice);
    QProcessEnvironment environment;
    // section splits at the first '=' only, so "A=b=c" gives the name A and the value "b=c".
    for (const QString& variable : variables)
        environment.insert(variable.section(QLatin1Char('='), 0, 0),
                           variable.section(QLatin1Char('='), 1));
    const QString text = displaySessionNotice(environment);
    // Only the start of the notice is compared, so the notice can go on with more text.
    if (notice.isEmpty())
        QCOMPARE(text, QString());
    else
        QVERIFY2(text.startsWith(notice), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestDisplaySession)
#include "tst_displaysession.moc"
