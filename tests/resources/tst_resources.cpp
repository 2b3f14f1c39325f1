/*
 * Checks the bundled resources: exact picture lists and sizes, loading of pictures through
 * BundledPictures whatever the file name, the Qt translation catalogue and the style sheet. The
 * style sheet is checked twice, once by a small parser that turns it into selector-to-declaration
 * sets and once by applying it to live widgets. A message handler collects warnings meanwhile, and
 * the fonts and pixel metrics that result are checked. The name lists at the top feed both the
 * per-picture size rows and the check that the bundle holds nothing else.
 */
#include "resources/bundledpictures.h"
#include "resources/divazuresources.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Each name is a 64x64 PNG under images/, and there are 71 of them.
const QStringList kToolbarIcons = {
    "11",        "16cell",    "1cell",      "2cell",         "3cell",     "4cell",      "P",
    "T",         "add",       "af",         "arrowpen",      "barcode",   "cap",        "clean",
    "close",     "comp",      "curvepen",   "dashline",      "dashpen",   "eraser",     "eraser1",
    "eraser2",   "eraser3",   "eraserb",    "eraserm",       "erasers",   "erasertype", "fitsrn",
    "focus",     "full",      "fullsrn",    "hollow",        "linetype",  "linewidth",  "lock",
    "logo",      "min",       "minus",      "mouse",         "negative",  "nitepen",    "opcity",
    "open",      "pallette",  "pulldown",   "pullup",        "record",    "ret",        "ret2",
    "rotleft",   "rotright",  "round",      "savesrn",       "sc",        "settings",   "snap1",
    "solid",     "solidrect", "solidround", "solidtriangle", "spotlight", "square",     "stline",
    "stlinepen", "sub",       "swich",      "text",          "triangle",  "videoprop",  "zoomin",
    "zoomout"};
// These are 91x51 launcher pictures. The English set in enimages differs only in the lowercase
// "ppt".
const QStringList kLauncherPictures = {"compare", "rec",        "PPT",     "edit",
                                       "snap",    "visualizer", "desktop", "exit"};
const QStringList kEnglishLauncherPictures = {"compare", "rec",        "ppt",     "edit",
                                              "snap",    "visualizer", "desktop", "exit"};

// An empty result also stands for a file that cannot be opened, which styleSheetHoldsTheRules
// rejects.
QString styleSheetText()
{
    QFile file(":/Resources/images/blue.css");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll());
}

// selector -> its declarations, each with single spaces ("font-size: 15px").
QMap<QString, QSet<QString>> parseRules(QString css)
{
    // The match is non-greedy and spans lines, so each comment is removed on its own without
    // taking the rules between two comments.
    css.remove(QRegularExpression(R"(/\*.*?\*/)", QRegularExpression::DotMatchesEverythingOption));
    QMap<QString, QSet<QString>> rules;
    // Each piece split at '}' holds one rule. A piece without '{', such as trailing whitespace, is
    // skipped.
    for (const QString& block : css.split('}', Qt::SkipEmptyParts)) {
        const qsizetype brace = block.indexOf('{');
        if (brace < 0)
            continue;
        const QString selector = block.left(brace).simplified();
        // simplified collapses runs of whitespace, so "font-size:   15px" becomes "font-size:
        // 15px". It adds no space after a colon. The empty piece after the last ';' is dropped,
        // and repeated declarations merge in the set.
        for (QString declaration : block.mid(brace + 1).split(';', Qt::SkipEmptyParts)) {
            declaration = declaration.simplified();
            if (!declaration.isEmpty())
                rules[selector].insert(declaration);
        }
    }
    return rules;
}

// Q_OBJECT gives the subclass its own class name, so a selector naming only QPushButton does not
// match it.
class DerivedButton : public QPushButton
{
    Q_OBJECT
};

// The image-format plugins mapped into this process.
QStringList loadedImagePlugins()
{
    // The last space-separated field of each mapping line is the mapped file. A library mapped in
    // several segments appears several times, hence removeDuplicates.
    QFile maps("/proc/self/maps");
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList plugins;
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (line.contains("/imageformats/"))
            plugins << QString::fromLocal8Bit(line.mid(line.lastIndexOf(' ') + 1));
    plugins.removeDuplicates();
    return plugins;
}

// This holds the messages seen while collectWarnings is installed. Debug and info messages are
// ignored.
QStringList g_warnings;

void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << message;
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    // The resources are registered before any test opens a ":/Resources" path.
    void initTestCase() { divazuInitResources(); }

    // First: what it checks is what no earlier test may have loaded.
    void bundledPicturesLoadNoImagePlugin();
    void bundledPictureWhateverItsName_data();
    void bundledPictureWhateverItsName();

    void pictureHasItsSize_data();
    void pictureHasItsSize();
    void bundleListsNothingElse();
    void qtCatalogueIsBundled();
    void styleSheetHoldsTheRules();
    void styleSheetAppliesWithoutWarnings();
};

void TestResources::bundledPicturesLoadNoImagePlugin()
{
    // No image plugin is mapped before the pictures are loaded, and none may be mapped after.
    QVERIFY(loadedImagePlugins().isEmpty());
    QCOMPARE(BundledPictures::image(":/Resources/images/add.png").size(), QSize(64, 64));
    QCOMPARE(BundledPictures::icon(":/Resources/images/compare.png").availableSizes(),
             QList<QSize>{QSize(91, 51)});
    QVERIFY2(loadedImagePlugins().isEmpty(), qPrintable(loadedImagePlugins().join(", ")));
}

void TestResources::bundledPictureWhateverItsName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("read");
    QTest::newRow("png") << "add.png" << true;
    // These rows copy the same PNG under misleading names. The empty name makes the test use a
    // path that is never created.
    QTest::newRow("a png named jpg") << "add.jpg" << true;
    QTest::newRow("no suffix") << "add" << true;
    QTest::newRow("missing") << "" << false;
}

// A picture is read whatever its name says; a missing one gives nothing, not
// an icon that paints nothing.
void TestResources::bundledPictureWhateverItsName()
{
    QFETCH(QString, name);
    QFETCH(bool, read);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name.isEmpty() ? "missing.png" : name);
    if (!name.isEmpty())
        QVERIFY(QFile::copy(":/Resources/images/add.png", path));
    // For the missing file the image is null, and a null image has size 0x0.
    QCOMPARE(BundledPictures::image(path).size(), read ? QSize(64, 64) : QSize(0, 0));
    QCOMPARE(BundledPictures::pixmap(path).isNull(), !read);
    QCOMPARE(BundledPictures::icon(path).isNull(), !read);
}

void TestResources::pictureHasItsSize_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    for (const QString& name : kToolbarIcons)
        QTest::newRow(qPrintable(name)) << "images/" + name + ".png" << QSize(64, 64);
    for (const QString& name : kLauncherPictures)
        QTest::newRow(qPrintable(name)) << "images/" + name + ".png" << QSize(91, 51);
    for (const QString& name : kEnglishLauncherPictures)
        QTest::newRow(qPrintable("en/" + name)) << "enimages/" + name + ".png" << QSize(91, 51);
    QTest::newRow("locked") << "images/locked.png" << QSize(1107, 1242);
}

void TestResources::pictureHasItsSize()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QImage image(":/Resources/" + path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), size);
    // A blank picture would give an empty button without any error.
    const QRgb first = image.pixel(0, 0);
    bool varied = false;
    for (int y = 0; y < image.height() && !varied; ++y)
        for (int x = 0; x < image.width() && !varied; ++x)
            varied = image.pixel(x, y) != first;
    QVERIFY2(varied, qPrintable(path + " is blank"));
}

void TestResources::bundleListsNothingElse()
{
    QStringList expected = kToolbarIcons + kLauncherPictures;
    for (QString& name : expected)
        name += ".png";
    expected << "blue.css"
             << "locked.png";
    QStringList images = QDir(":/Resources/images").entryList(QDir::Files);
    expected.sort();
    images.sort();
    // 71 toolbar icons, 8 launcher pictures, blue.css and locked.png make 81. The count is
    // compared first, so a wrong count shows as a number.
    QCOMPARE(images.size(), 81);
    QCOMPARE(images, expected);

    // The English folder must hold exactly the eight English launcher pictures.
    QStringList english = QDir(":/Resources/enimages").entryList(QDir::Files);
    expected = kEnglishLauncherPictures;
    for (QString& name : expected)
        name += ".png";
    english.sort();
    expected.sort();
    QCOMPARE(english, expected);
}

void TestResources::qtCatalogueIsBundled()
{
    QFile file(":/Resources/qt_zh_CN.qm");
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Every .qm file starts with this magic number.
    const QByteArray magic = QByteArray::fromHex("3cb86418caef9c95cd211cbf60a1bddd");
    // A file shorter than the magic number yields a shorter array and fails the comparison.
    QCOMPARE(file.read(magic.size()), magic);
}

void TestResources::styleSheetHoldsTheRules()
{
    const QString css = styleSheetText();
    QVERIFY(!css.isEmpty());
    for (QChar c : css)
        QVERIFY2(c.unicode() < 128, "the style sheet is read as Latin-1 and must stay ASCII");

    using Rules = QMap<QString, QSet<QString>>;
    const Rules expected = {
        {"QLabel", {"font-size: 15px"}},
        {"QLineEdit", {"font-size: 12px"}},
        {".QGroupBox", {"border: 1px solid #5CACEE", "border-radius: 5px"}},
        {".QPushButton", {"font-size: 12px"}},
        {"QCheckBox", {"spacing: 2px", "font-size: 12px"}},
        {"QRadioButton", {"spacing: 2px"}},
        {"QRadioButton::indicator", {"width: 15px", "height: 15px"}},
        {"QComboBox, QDateEdit", {"font-size: 15px"}},
        {"QComboBox::drop-down, QDateEdit::drop-down",
         {"subcontrol-origin: padding", "subcontrol-position: top right", "width: 5px",
          "border-left-width: 1px", "border-left-style: solid", "border-top-right-radius: 3px",
          "border-bottom-right-radius: 3px", "border-left-color: #5CACEE"}},
    };
    const Rules actual = parseRules(css);
    // The selector lists are compared first, so an extra or missing selector shows on its own.
    // Then each declaration set is compared, with its selector as the message.
    QCOMPARE(actual.keys(), expected.keys());
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QVERIFY2(actual.value(it.key()) == it.value(), qPrintable(it.key()));
}

void TestResources::styleSheetAppliesWithoutWarnings()
{
    g_warnings.clear();
    // The handler is installed before the style sheet is set, so parse warnings are caught. It is
    // restored before the QVERIFY, so a failure is reported through the usual handler.
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    qApp->setStyleSheet(styleSheetText());

    QWidget window;
    auto* label = new QLabel("x", &window);
    auto* lineEdit = new QLineEdit(&window);
    auto* button = new QPushButton(&window);
    auto* derived = new DerivedButton;
    derived->setParent(&window);
    auto* checkBox = new QCheckBox(&window);
    auto* radio = new QRadioButton(&window);
    auto* combo = new QComboBox(&window);
    auto* dateEdit = new QDateEdit(&window);
    window.show();
    // Pending events, such as those from show, are handled while warnings are still being
    // collected.
    QCoreApplication::processEvents();
    qInstallMessageHandler(previous);
    QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join('\n')));

    QCOMPARE(label->font().pixelSize(), 15);
    QCOMPARE(lineEdit->font().pixelSize(), 12);
    QCOMPARE(button->font().pixelSize(), 12);
    // ".QPushButton" names the class only: subclasses keep the default font.
    QVERIFY(derived->font().pixelSize() != 12);
    QCOMPARE(checkBox->font().pixelSize(), 12);
    QCOMPARE(combo->font().pixelSize(), 15);
    QCOMPARE(dateEdit->font().pixelSize(), 15);
    // "width: 15px" on the indicator and "spacing: 2px" set these metrics, which a font check
    // cannot see.
    QCOMPARE(radio->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, radio), 15);
    QCOMPARE(radio->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, radio), 2);
    QCOMPARE(checkBox->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, checkBox), 2);
    // Clearing the application's style sheet keeps it from affecting later tests.
    qApp->setStyleSheet(QString());
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
