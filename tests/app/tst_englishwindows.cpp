// Every window in English: with the system language English and nothing
// chosen, the program starts in English and no window shows a Chinese
// character; switching to Chinese in settings and back changes every window
// live.
#include "app/divazudarozuizer.h"
#include "app/programsettingscontext.h"
#include "capture/qfaultdetectdlg.h"
#include "capture/qvideowidget.h"
#include "compare/qcompareimage.h"
#include "compare/qimageviewwidget.h"
#include "platform/interfacelanguage.h"
#include "platform/programconf.h"
#include "presenter/qfocuswidget.h"
#include "presenter/qmainwidget.h"
#include "presenter/qmaskpanel.h"
#include "resources/divazuresources.h"
#include "settings/qsettingdlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Path of the temporary directory made in main; HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR all
// point inside it, so the stored language starts empty on every run.
QString g_scratch;

bool hasChinese(const QString& text)
{
    // Static so the pattern is compiled once. It matches CJK symbols and punctuation (U+3000 to
    // U+303F), the ideograph range from U+3400 to U+9FFF, and half-width and full-width forms
    // (U+FF00 to U+FFEF), so full-width punctuation counts as Chinese too.
    static const QRegularExpression cjk(QStringLiteral("[\\x{3000}-\\x{303f}\\x{3400}-\\x{9fff}"
                                                       "\\x{ff00}-\\x{ffef}]"));
    return cjk.match(text).hasMatch();
}

// What a user can read in the visible windows: titles, texts, tool tips,
// box items. Each entry names the widget it comes from.
QStringList visibleTexts()
{
    QStringList texts;
    // allWidgets also returns hidden widgets, so each one is filtered by isVisible. Only what is
    // on screen after openEveryWindow is checked.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (!widget->isVisible())
            continue;
        // Each text is prefixed with the class and object name, so a failure message points
        // straight to the widget that still shows Chinese.
        const QString who = QString::fromLatin1(widget->metaObject()->className()) +
                            QLatin1Char(' ') + widget->objectName() + QStringLiteral(": ");
        if (widget->isWindow())
            texts << who + widget->windowTitle();
        // The tool tip is taken from every widget. An empty tool tip adds only the prefix, which
        // never matches the pattern.
        texts << who + widget->toolTip();
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            texts << who + button->text();
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts << who + label->text();
        if (auto* group = qobject_cast<QGroupBox*>(widget))
            texts << who + group->title();
        if (auto* line = qobject_cast<QLineEdit*>(widget))
            texts << who + line->placeholderText();
        // All items are read, not just the current one, so an untranslated entry in a closed
        // drop-down is still caught.
        if (auto* box = qobject_cast<QComboBox*>(widget))
            for (int i = 0; i < box->count(); ++i)
                texts << who + box->itemText(i);
    }
    return texts;
}

QStringList chineseTexts()
{
    QStringList found;
    for (const QString& text : visibleTexts())
        if (hasChinese(text))
            found << text;
    return found;
}

// Pictures of the visible windows, for a look at how the texts fit:
// build/test-screens/windows-<language>/<class>.png.
void savePictures(const QString& language)
{
    // DIVAZU_BUILD_DIR is a string literal joined at compile time; mkpath creates the missing
    // parent folders.
    const QString folder = QStringLiteral(DIVAZU_BUILD_DIR "/test-screens/windows-") + language;
    QDir().mkpath(folder);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // The file name is the class name followed by the object name with no separator, e.g.
        // QSettingDlg with an empty object name gives QSettingDlg.png. Two windows with the same
        // class and name write to the same file.
        if (window->isVisible())
            window->grab().save(folder + QLatin1Char('/') +
                                QLatin1String(window->metaObject()->className()) +
                                window->objectName() + QStringLiteral(".png"));
    }
}

void settle()
{
    // Delivers the queued LanguageChange events to every object first, so windows retranslate
    // before the following event pass and before any text is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCoreApplication::processEvents();
}

} // namespace

// QtTest runs the private slots in declaration order. switchesLiveAndIsKept relies on the windows
// that everyWindowInEnglish opened and kept in the members below.
class TestEnglishWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstStartFollowsTheSystem_data();
    void firstStartFollowsTheSystem();
    void everyWindowInEnglish();
    void switchesLiveAndIsKept();
    void cleanupTestCase();

private:
    void openEveryWindow();

    // Owns the launcher. Its m_pVideoWidget, m_pCompareImage and m_pImageView are the windows
    // opened through it.
    std::unique_ptr<DivazuDarozuizer> m_bar;
    std::unique_ptr<QSettingDlg> m_dialog;
    // The windows shown only on demand, here all at once.
    std::unique_ptr<QFocusWidget> m_focus;
    std::unique_ptr<QMaskPanel> m_mask;
    std::unique_ptr<QFaultDetectDlg> m_result;
};

// Deleting the user file means no language is stored. The camera variable is set before any window
// exists, so the launcher finds a main camera at 640x480 and a sub camera at 320x240.
void TestEnglishWindows::initTestCase()
{
    QFile::remove(ProgramConf::userPath());
    qputenv("DIVAZU_VIRTUAL_CAMERAS", "main:res=640x480,sub:res=320x240");
}

// An empty stored value means nothing was chosen, so the system locale decides. Only English
// locales give en; German, C and Chinese give zh_CN. A stored choice wins over the system, and an
// unknown one ("xx" on zh_TW) falls back to zh_CN.
void TestEnglishWindows::firstStartFollowsTheSystem_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("language");

    QTest::newRow("English system") << ""
                                    << "en_US"
                                    << "en";
    QTest::newRow("British system") << ""
                                    << "en_GB"
                                    << "en";
    QTest::newRow("Chinese system") << ""
                                    << "zh_CN"
                                    << "zh_CN";
    QTest::newRow("German system") << ""
                                   << "de_DE"
                                   << "zh_CN";
    QTest::newRow("C locale") << ""
                              << "C"
                              << "zh_CN";
    QTest::newRow("stored Chinese, English system") << "zh_CN"
                                                    << "en_US"
                                                    << "zh_CN";
    QTest::newRow("stored English, Chinese system") << "en"
                                                    << "zh_CN"
                                                    << "en";
    QTest::newRow("stored unknown") << "xx"
                                    << "zh_TW"
                                    << "zh_CN";
}

void TestEnglishWindows::firstStartFollowsTheSystem()
{
    QFETCH(QString, stored);
    QFETCH(QString, system);
    // The file is removed before and after each row, so a store in one row cannot leak into the
    // next row or into later tests.
    QFile::remove(ProgramConf::userPath());
    if (!stored.isEmpty())
        QVERIFY(InterfaceLanguage::store(stored));
    QTEST(InterfaceLanguage::stored(QLocale(system)), "language");
    QFile::remove(ProgramConf::userPath());
}

// QVERIFY failures here return only from this helper, so the caller checks
// QTest::currentTestFailed afterwards.
void TestEnglishWindows::openEveryWindow()
{
    // Launcher, presenter, thumbnail: shown at start.
    QVERIFY(g_pMainWidget);
    m_bar->m_pVideoWidget->show();
    QTRY_VERIFY(m_bar->m_pVideoWidget->isVisible());
    m_bar->m_pCompareImage->showCompare(0);
    QTRY_VERIFY(m_bar->m_pCompareImage->isVisible());
    ProgramSettingsContext().showSubCamera();
    // snapshotWindow can return null; it is shown only when it exists.
    if (QWidget* snapshot = g_pMainWidget->snapshotWindow())
        snapshot->show();
    m_bar->m_pVideoWidget->findChild<QAbstractButton*>(QStringLiteral("pushButtonTimerCap"))
        ->click();
    m_bar->m_pImageView->show();
    m_focus = std::make_unique<QFocusWidget>();
    m_focus->show();
    m_mask = std::make_unique<QMaskPanel>();
    m_mask->show();
    m_result = std::make_unique<QFaultDetectDlg>();
    // Gives the result dialog text, so its label is read like the others.
    m_result->setText(QStringLiteral("Recognised text"));
    m_result->show();
    // The dialog takes ownership of its settings context.
    m_dialog = std::make_unique<QSettingDlg>(std::make_unique<ProgramSettingsContext>());
    m_dialog->show();
    QTRY_VERIFY(m_dialog->isVisible());
    // The fault guide, on its first page.
    m_dialog->findChild<QAbstractButton*>(QStringLiteral("pushButtonDetect"))->click();
    settle();
}

void TestEnglishWindows::everyWindowInEnglish()
{
    // A fresh home on an English system.
    QFile::remove(ProgramConf::userPath());
    // Gives the start a user would get on a fresh home and an en_US system: nothing stored, so the
    // stored value is "en".
    InterfaceLanguage::apply(InterfaceLanguage::stored(QLocale(QStringLiteral("en_US"))));
    QCOMPARE(InterfaceLanguage::current(), QString("en"));
    m_bar = std::make_unique<DivazuDarozuizer>();
    m_bar->show();
    QCOMPARE(m_bar->m_nLanguage, 1);
    openEveryWindow();
    // Stops here if openEveryWindow failed, so no texts are checked against a half-opened set of
    // windows.
    if (QTest::currentTestFailed())
        return;
    const QStringList chinese = chineseTexts();
    QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(QLatin1Char('\n'))));
    savePictures(QStringLiteral("en"));
    // The message addresses stay as they are.
    QCOMPARE(m_bar->windowTitle(), QString("RuvadaRuvuv"));
    QCOMPARE(g_pMainWidget->windowTitle(), QString("ZedaZodid"));
    QCOMPARE(m_dialog->windowTitle(), QString("Settings"));
}

void TestEnglishWindows::switchesLiveAndIsKept()
{
    // m_dialog stays null when everyWindowInEnglish stopped early.
    if (!m_dialog)
        QSKIP("the windows did not open");
    auto* language = m_dialog->findChild<QComboBox*>(QStringLiteral("comboBoxLanguage"));
    auto* record =
        m_bar->m_pVideoWidget->findChild<QAbstractButton*>(QStringLiteral("pushButtonRecord"));
    QVERIFY(m_dialog && language && record);
    QCOMPARE(record->text(), QString("Record"));

    // Index 0 selects zh_CN. The next lines check that the choice is applied live and stored, so
    // it wins even on an en_US system.
    language->setCurrentIndex(0);
    settle();
    QCOMPARE(InterfaceLanguage::current(), QString("zh_CN"));
    QCOMPARE(InterfaceLanguage::stored(QLocale(QStringLiteral("en_US"))), QString("zh_CN"));
    QCOMPARE(record->text(), QString("开始录像"));
    QCOMPARE(m_bar->m_pVideoWidget->windowTitle(), QString("高拍仪"));
    QCOMPARE(m_dialog->windowTitle(), QString("参数设置"));
    QCOMPARE(g_pMainWidget->findChild<QWidget*>(QStringLiteral("pushButtonCapture"))->toolTip(),
             QString("拍照"));
    QCOMPARE(g_pMainWidget->windowTitle(), QString("ZedaZodid"));
    savePictures(QStringLiteral("zh_CN"));

    // Index 1 goes back to en, which is now stored even on a zh_CN system.
    language->setCurrentIndex(1);
    settle();
    QCOMPARE(InterfaceLanguage::stored(QLocale(QStringLiteral("zh_CN"))), QString("en"));
    const QStringList chinese = chineseTexts();
    QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(QLatin1Char('\n'))));
    QCOMPARE(g_pMainWidget->findChild<QWidget*>(QStringLiteral("pushButtonCapture"))->toolTip(),
             QString("Photo"));
}

// Frees the on-demand windows before the dialog and the launcher, then applies Chinese again so
// the language is left as it was.
void TestEnglishWindows::cleanupTestCase()
{
    m_result.reset();
    m_mask.reset();
    m_focus.reset();
    m_dialog.reset();
    m_bar.reset();
    InterfaceLanguage::apply(QString::fromLatin1(InterfaceLanguage::ChineseCode));
}

// The temporary directory lives until main returns, after all tests have run.
int main(int argc, char* argv[])
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    g_scratch = scratch.path();
    QDir(g_scratch).mkpath(QStringLiteral("home/.config"));
    QDir(g_scratch).mkpath(QStringLiteral("run"));
    // Owner-only permissions (0700): Qt warns about an XDG_RUNTIME_DIR that others can read.
    QFile::setPermissions(g_scratch + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The environment is set before QApplication is built, so Qt and the program read the scratch
    // paths.
    qputenv("HOME", QFile::encodeName(g_scratch + QStringLiteral("/home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(g_scratch + QStringLiteral("/home/.config")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(g_scratch + QStringLiteral("/run")));
    QApplication app(argc, argv);
    divazuInitResources();
    TestEnglishWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_englishwindows.moc"
