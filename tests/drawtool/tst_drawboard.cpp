/*
 * Exercises DrawBoard, which keeps one InkCanvas per screen, a book of ink pages, a tool palette,
 * commands given by name, and its pages and settings in files. Each test gets a fresh board from
 * makeBoard, with state, settings, HOME and the XDG folders all pointed into one temporary folder.
 * Input reaches the board either through the canvas's inputBegan, inputMoved and inputEnded
 * signals (the drag helper) or through real mouse, touch and tablet events. Results are checked on
 * the current page's strokes and on the pixels of the canvas cache. The restart tests destroy and
 * rebuild the board so that it reads back what the previous board wrote.
 */
#include "drawtool/drawboard.h"
#include "drawtool/inkcanvas.h"
#include "platform/interfacelanguage.h"
#include "platform/windowmessageclient.h"
#include "platform/windowmessageserver.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

// Emits the canvas signals directly, bypassing events: begin at the first point with pressure 1
// and the left button, move through the rest, then end at the last point. With a single point,
// mid(1) is empty, so begin and end share it, which is how the text tool gets a tap.
void drag(InkCanvas* canvas, const QList<QPoint>& points, int id = 0)
{
    emit canvas->inputBegan(id, points.first(), 1.0f, Qt::LeftButton);
    for (const QPoint& p : points.mid(1))
        emit canvas->inputMoved(id, p, 1.0f);
    emit canvas->inputEnded(id, points.last());
}

} // namespace

class TestDrawBoard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void penDrawsOnlyInDrawMode();
    void commands();
    void tools_data();
    void tools();
    void strokeEraserAndUndo();
    void fingersDrawTheirOwnStrokes();
    void touchAndPenEventsOnTheInk();
    void laserFadesAndIsNotKept();
    void pagesAndSavingABoardPage();
    void pagesSurviveARestart();
    void pageLabelFollowsTheLanguage();
    void damagedStateIsSetAside();
    void paletteTargetsFitAFinger();
    void paletteKeepsItsPlace();
    void placeOnScreens_data();
    void placeOnScreens();
    void exitButtonAsksTheLauncher();

private:
    std::unique_ptr<DrawBoard> makeBoard();
    // Every pixel check reads the canvas of the first screen.
    InkCanvas* canvas() { return m_board->canvases().first(); }

    // The folder lives as long as the test object, so init has to remove state left by earlier
    // tests. A restart test keeps its files from one board to the next.
    QTemporaryDir m_dir;
    std::unique_ptr<DrawBoard> m_board;
};

std::unique_ptr<DrawBoard> TestDrawBoard::makeBoard()
{
    DrawBoard::Options options;
    options.statePath = m_dir.filePath("state/pages.dat");
    options.settingsPath = m_dir.filePath("state/drawtool.ini");
    auto board = std::make_unique<DrawBoard>(options);
    // start() is called before any test touches the board.
    board->start();
    return board;
}

void TestDrawBoard::init()
{
    QVERIFY(m_dir.isValid());
    // The board's data folder, Documents/... under HOME, and its config both resolve inside the
    // temporary folder.
    qputenv("HOME", QFile::encodeName(m_dir.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(".config")));
    QFile::remove(m_dir.filePath("state/pages.dat"));
    QFile::remove(m_dir.filePath("state/drawtool.ini"));
    QDir().mkpath(m_dir.filePath("run"));
    // Qt expects the runtime folder to be owner-only and warns otherwise, so the permissions are
    // set before it becomes XDG_RUNTIME_DIR.
    QFile::setPermissions(m_dir.filePath("run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.filePath("run")));
    // Without conf.ini, the picture folder is the data folder unless a test writes one.
    QFile::remove(m_dir.filePath("Documents/DivazuDarozuizer/conf.ini"));
    m_board = makeBoard();
}

void TestDrawBoard::cleanup()
{
    m_board.reset();
}

void TestDrawBoard::penDrawsOnlyInDrawMode()
{
    // A new board starts in mouse mode, where mouse input passes through and draws nothing.
    QVERIFY(!m_board->drawMode());
    QCOMPARE(m_board->canvases().size(), QGuiApplication::screens().size());
    QTest::mousePress(canvas(), Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(canvas(), QPoint(200, 100));
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, QPoint(200, 100));
    QVERIFY(m_board->book().current().isEmpty());

    m_board->setDrawMode(true);
    QTest::mousePress(canvas(), Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(canvas(), QPoint(150, 100));
    QTest::mouseMove(canvas(), QPoint(200, 100));
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, QPoint(200, 100));
    QCOMPARE(m_board->book().current().strokes().size(), 1);
    const Stroke& stroke = *m_board->book().current().strokes().first();
    QCOMPARE(stroke.tool, InkTool::Pen);
    // The default pen: width 4, colour (230, 0, 0).
    QCOMPARE(stroke.width, 4.0);
    QCOMPARE(stroke.colour, QColor(230, 0, 0));
    // In the cache: red, 4 pixels wide, nothing beside it.
    const QImage& cache = canvas()->cache();
    // A 4-pixel line centred on y 100 covers rows 98 to 101 with more than half alpha. Rows 96, 97
    // and 102 to 104 must stay below that.
    for (int y = 96; y <= 104; ++y)
        QCOMPARE(qAlpha(cache.pixel(150, y)) > 128, y >= 98 && y <= 101);
    QCOMPARE(QColor(cache.pixel(150, 100)), QColor(230, 0, 0));
    // The right button draws nothing: it goes back to mouse mode.
    QTest::mousePress(canvas(), Qt::RightButton, {}, QPoint(100, 300));
    QTest::mouseRelease(canvas(), Qt::RightButton, {}, QPoint(150, 300));
    // The right-button press and release add no stroke, so the count stays at 1.
    QCOMPARE(m_board->book().current().strokes().size(), 1);
    QVERIFY(!m_board->drawMode());
}

void TestDrawBoard::commands()
{
    // "Switch" toggles draw mode.
    m_board->handleCommand("Switch");
    QVERIFY(m_board->drawMode());
    drag(canvas(), {{10, 10}, {60, 60}});
    // Unknown names and names in the wrong case are ignored, so draw mode stays on.
    m_board->handleCommand("Nonsense");
    m_board->handleCommand("switch"); // commands are exact
    QVERIFY(m_board->drawMode());
    // "ClearSrn" empties both the page and the cache at the dragged line's midpoint.
    m_board->handleCommand("ClearSrn");
    QVERIFY(m_board->book().current().isEmpty());
    QCOMPARE(qAlpha(canvas()->cache().pixel(35, 35)), 0);
    // The clear is a step like any other.
    m_board->undo();
    QCOMPARE(m_board->book().current().strokes().size(), 1);
    m_board->handleCommand("Switch");
    QVERIFY(!m_board->drawMode());

    // "Update" reads the picture folder again.
    const QString data = m_dir.filePath("Documents/DivazuDarozuizer");
    QVERIFY(QDir().mkpath(data));
    QFile conf(data + "/conf.ini");
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[quelvo]\nimagepath=" + QFile::encodeName(m_dir.filePath("pics")) + "\n");
    conf.close();
    // The folder is read again only when "Update" arrives, so the conf.ini written above takes
    // effect here.
    m_board->handleCommand("Update");
    QCOMPARE(m_board->pictureFolder(), m_dir.filePath("pics"));

    QSignalSpy exit(m_board.get(), &DrawBoard::exitRequested);
    // exitRequested fires once, and pages.dat exists as soon as handleCommand returns, with no
    // waiting.
    m_board->handleCommand("Exit");
    QCOMPARE(exit.size(), 1);
    QVERIFY(QFile::exists(m_dir.filePath("state/pages.dat")));
}

void TestDrawBoard::tools_data()
{
    QTest::addColumn<InkTool>("tool");
    // Freehand tools and the area eraser keep all five points; shape tools keep only the start and
    // the end.
    QTest::addColumn<int>("points"); // kept of the 5 dragged through
    QTest::newRow("pen") << InkTool::Pen << 5;
    QTest::newRow("highlighter") << InkTool::Highlighter << 5;
    QTest::newRow("line") << InkTool::Line << 2;
    QTest::newRow("arrow") << InkTool::Arrow << 2;
    QTest::newRow("rectangle") << InkTool::Rectangle << 2;
    QTest::newRow("ellipse") << InkTool::Ellipse << 2;
    QTest::newRow("area eraser") << InkTool::AreaEraser << 5;
}

void TestDrawBoard::tools()
{
    QFETCH(InkTool, tool);
    QFETCH(int, points);
    m_board->setTool(tool);
    QVERIFY(m_board->drawMode()); // picking a tool means drawing
    m_board->setColour(QColor(0, 120, 255));
    m_board->setWidth(8);
    drag(canvas(), {{100, 100}, {120, 110}, {150, 130}, {190, 170}, {240, 200}});
    QCOMPARE(m_board->book().current().strokes().size(), 1);
    const Stroke& stroke = *m_board->book().current().strokes().first();
    QCOMPARE(stroke.tool, tool);
    QCOMPARE(stroke.points.size(), points);
    QCOMPARE(stroke.points.last().position, QPointF(240, 200));
    // The area eraser's stroke colour is not compared.
    if (tool != InkTool::AreaEraser)
        QCOMPARE(stroke.colour, QColor(0, 120, 255));
}

void TestDrawBoard::strokeEraserAndUndo()
{
    m_board->setTool(InkTool::Pen);
    drag(canvas(), {{100, 100}, {300, 100}});
    drag(canvas(), {{100, 200}, {300, 200}});
    m_board->setTool(InkTool::Text);
    // The prompt function supplies the text, so no dialog opens. QTRY waits because the text
    // stroke may be added after the tap returns.
    m_board->setTextPrompt([](QWidget*) { return QStringLiteral("答案"); });
    drag(canvas(), {{100, 300}});
    QTRY_COMPARE(m_board->book().current().strokes().size(), 3);
    QCOMPARE(m_board->book().current().strokes().last()->text, QStringLiteral("答案"));

    // The eraser crosses the first line only.
    m_board->setTool(InkTool::StrokeEraser);
    // A vertical drag at x 200 from y 80 to 120 crosses only the line at y 100; the line at y 200
    // and the text at y 300 stay.
    drag(canvas(), {{200, 80}, {200, 120}});
    QCOMPARE(m_board->book().current().strokes().size(), 2);
    QCOMPARE(qAlpha(canvas()->cache().pixel(150, 100)), 0);
    QVERIFY(qAlpha(canvas()->cache().pixel(150, 200)) > 0);
    // Undo and redo both redraw the cache, so the pixel at (150, 100) follows the strokes each
    // time.
    m_board->undo();
    QCOMPARE(m_board->book().current().strokes().size(), 3);
    QVERIFY(qAlpha(canvas()->cache().pixel(150, 100)) > 0);
    m_board->redo();
    QCOMPARE(qAlpha(canvas()->cache().pixel(150, 100)), 0);
}

void TestDrawBoard::fingersDrawTheirOwnStrokes()
{
    m_board->setDrawMode(true);
    // Two ids are down at once, the second at half pressure, and their moves interleave.
    emit canvas()->inputBegan(100, QPointF(10, 10), 1.0f, Qt::LeftButton);
    emit canvas()->inputBegan(101, QPointF(10, 300), 0.5f, Qt::LeftButton);
    for (int x = 20; x <= 100; x += 10) {
        emit canvas()->inputMoved(100, QPointF(x, 10), 1.0f);
        emit canvas()->inputMoved(101, QPointF(x, 300), 0.5f);
    }
    // The second finger ends first, and strokes are stored in the order they end, so id 101's
    // stroke is strokes[0].
    emit canvas()->inputEnded(101, QPointF(100, 300));
    emit canvas()->inputEnded(100, QPointF(100, 10));
    const auto& strokes = m_board->book().current().strokes();
    QCOMPARE(strokes.size(), 2);
    QCOMPARE(strokes[0]->points.first().position, QPointF(10, 300));
    QCOMPARE(strokes[1]->points.first().position, QPointF(10, 10));
    // Ten points each: the begin at x 10 plus the nine moves from 20 to 100.
    for (const auto& stroke : strokes)
        QCOMPARE(stroke->points.size(), 10);
    // A light touch of the pen draws thinner.
    QVERIFY(qAlpha(canvas()->cache().pixel(55, 11)) > 0);
    // At half pressure the line is narrower, so the row just below y 300 has no ink, while the row
    // below the full-pressure line at y 10 does.
    QCOMPARE(qAlpha(canvas()->cache().pixel(55, 301)), 0);
}

// Touch and pen as Qt delivers them to the ink window (the window that takes
// the input with a compositor).
void TestDrawBoard::touchAndPenEventsOnTheInk()
{
    m_board->setDrawMode(true);
    // A touch screen device, so each finger is its own stroke.
    QPointingDevice* screen = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    QTest::touchEvent(canvas(), screen).press(0, {10, 10}).press(1, {10, 300});
    for (int x = 20; x <= 100; x += 10)
        QTest::touchEvent(canvas(), screen).move(0, {x, 10}).move(1, {x, 300});
    // The first finger lifts while the second stays down, so only the first stroke is finished.
    QTest::touchEvent(canvas(), screen).release(0, {100, 10}).stationary(1);
    // The second finger is still down: its stroke is not finished yet.
    QCOMPARE(m_board->book().current().strokes().size(), 1);
    QTest::touchEvent(canvas(), screen).release(1, {100, 300});
    const auto& strokes = m_board->book().current().strokes();
    QCOMPARE(strokes.size(), 2);
    for (const auto& stroke : strokes) {
        // Each finger gives the press plus nine moves, ending at x 100.
        QCOMPARE(stroke->points.size(), 10);
        QCOMPARE(stroke->points.last().position.x(), 100.0);
    }
    QCOMPARE(strokes[0]->points.first().position.y(), 10.0);
    QCOMPARE(strokes[1]->points.first().position.y(), 300.0);

    // Fingers on a touchpad move the pointer; they draw nothing of their own.
    QPointingDevice* pad = QTest::createTouchDevice(QInputDevice::DeviceType::TouchPad);
    QTest::touchEvent(canvas(), pad).press(0, {10, 400});
    QTest::touchEvent(canvas(), pad).move(0, {100, 400});
    QTest::touchEvent(canvas(), pad).release(0, {100, 400});
    // strokes refers to the page's list, so this count would include anything the touchpad added.
    QCOMPARE(strokes.size(), 2);

    // A pen pressed lightly, then harder: the width follows.
    const QPointingDevice pen(
        QStringLiteral("pen"), 2, QInputDevice::DeviceType::Stylus,
        QPointingDevice::PointerType::Pen,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    // Width 16 is wide enough for pressure differences to show as whole rows.
    m_board->setWidth(16);
    // Tablet events at y 500. The release holds no buttons, and the canvas must accept every
    // event.
    const auto send = [&](QEvent::Type type, int x, qreal pressure) {
        const QPointF at(x, 500);
        QTabletEvent event(type, &pen, at, canvas()->mapToGlobal(at), pressure, 0, 0, 0, 0, 0,
                           Qt::NoModifier, Qt::LeftButton,
                           type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
        QApplication::sendEvent(canvas(), &event);
        QVERIFY(event.isAccepted());
    };
    // A press at x 100, ten moves at pressure 0.25 up to x 200, then ten at 1.0 up to x 300. Point
    // 5 is x 150, still at 0.25.
    send(QEvent::TabletPress, 100, 0.25);
    for (int x = 110; x <= 200; x += 10)
        send(QEvent::TabletMove, x, 0.25);
    for (int x = 210; x <= 300; x += 10)
        send(QEvent::TabletMove, x, 1.0);
    send(QEvent::TabletRelease, 300, 0);
    QCOMPARE(strokes.size(), 3);
    QCOMPARE(strokes[2]->points[5].pressure, 0.25f);
    QCOMPARE(strokes[2]->points.last().pressure, 1.0f);
    // Counts the rows from 480 to 520 that are more than half inked at column x.
    const auto inkRows = [this](int x) {
        int rows = 0;
        for (int y = 480; y <= 520; ++y)
            rows += qAlpha(canvas()->cache().pixel(x, y)) > 128;
        return rows;
    };
    // At pressure 0.25, width 16 gives about 16 × 0.25 = 4 rows, allowed 3 to 5 for the edges. At
    // full pressure there must be at least 15.
    QVERIFY2(inkRows(150) >= 3 && inkRows(150) <= 5, qPrintable(QString::number(inkRows(150))));
    QVERIFY2(inkRows(260) >= 15, qPrintable(QString::number(inkRows(260))));
    // No mouse made up from the pen or the fingers drew a stroke of its own.
    QCOMPARE(strokes.size(), 3);
}

void TestDrawBoard::laserFadesAndIsNotKept()
{
    // The laser stroke is shown but never enters the page.
    m_board->setTool(InkTool::Laser);
    drag(canvas(), {{100, 100}, {200, 100}});
    QVERIFY(m_board->book().current().isEmpty());
    // The grabbed window is red where the laser passed, less red after 600 ms, and almost not at
    // all within 2.5 s.
    const QImage shown = canvas()->grab().toImage();
    QVERIFY(QColor(shown.pixel(150, 100)).red() > 150);
    QTest::qWait(600);
    const QImage fading = canvas()->grab().toImage();
    QVERIFY(QColor(fading.pixel(150, 100)).red() < QColor(shown.pixel(150, 100)).red());
    QTRY_VERIFY_WITH_TIMEOUT(QColor(canvas()->grab().toImage().pixel(150, 100)).red() < 10, 2500);
}

void TestDrawBoard::pagesAndSavingABoardPage()
{
    m_board->setDrawMode(true);
    drag(canvas(), {{50, 50}, {100, 50}});
    // A whiteboard page opens empty, and its white background replaces the screen page's line in
    // the cache.
    m_board->showPage(InkPage::Kind::Whiteboard);
    QVERIFY(m_board->book().current().isEmpty());
    QCOMPARE(QColor(canvas()->cache().pixel(75, 50)), QColor(Qt::white));
    m_board->setColour(QColor(0, 0, 0));
    drag(canvas(), {{10, 200}, {300, 200}});
    // From whiteboard index 1, nextPage makes index 2, another blank white page. previousPage
    // brings back the black line.
    m_board->nextPage();
    QCOMPARE(m_board->book().currentIndex(), 2);
    QCOMPARE(QColor(canvas()->cache().pixel(150, 200)), QColor(Qt::white));
    m_board->previousPage();
    QCOMPARE(QColor(canvas()->cache().pixel(150, 200)), QColor(Qt::black));

    // Saved: the page as it is, in the picture folder.
    QSignalSpy saved(m_board.get(), &DrawBoard::pictureSaved);
    // Saving runs in the background and reports its path through pictureSaved, so QTRY waits.
    m_board->handleCommand("Save");
    QTRY_COMPARE(saved.size(), 1);
    const QString path = saved.first().first().toString();
    // With no conf.ini, pictures go to the data folder.
    QCOMPARE(QFileInfo(path).absolutePath(), m_dir.filePath("Documents/DivazuDarozuizer"));
    QVERIFY(path.endsWith(".png"));
    const QImage picture(path);
    QCOMPARE(picture.pixelColor(150, 200), QColor(Qt::black));
    // The picture is the page as shown: the black line at y 200 on a white background.
    QCOMPARE(picture.pixelColor(150, 300), QColor(Qt::white));
    // Pictures still being written when "Exit" comes are finished first,
    // and two of the same second both kept.
    m_board->handleCommand("Save");
    m_board->handleCommand("Save");
    // "Exit" waits for both pending saves, so three PNG files and three signals are there as soon
    // as it returns, with no waiting.
    m_board->handleCommand("Exit");
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList({"*.png"}).size(), 3);
    QCOMPARE(saved.size(), 3);

    // The screen page keeps its own stroke, and the whiteboard's line is not drawn on it.
    m_board->showPage(InkPage::Kind::Screen);
    QCOMPARE(m_board->book().current().strokes().size(), 1);
    QVERIFY(qAlpha(canvas()->cache().pixel(75, 50)) > 0);
    QCOMPARE(qAlpha(canvas()->cache().pixel(150, 200)), 0);
}

// The page label is the board's, not the palette's: a language chosen while
// the screen's page shows changes it too.
void TestDrawBoard::pageLabelFollowsTheLanguage()
{
    // The label starts in Chinese.
    auto* label = m_board->palette()->findChild<QLabel*>(QStringLiteral("labelPage"));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("屏幕"));
    InterfaceLanguage::apply(QStringLiteral("en"));
    // Delivers the queued LanguageChange events now, so the label updates before it is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    const QString english = label->text();
    // Chinese is restored before the compares, so a failed compare, which returns at once, does
    // not leave English for later tests.
    InterfaceLanguage::apply(QString::fromLatin1(InterfaceLanguage::ChineseCode));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCOMPARE(english, QStringLiteral("Screen"));
    QCOMPARE(label->text(), QStringLiteral("屏幕"));
}

void TestDrawBoard::pagesSurviveARestart()
{
    m_board->setDrawMode(true);
    drag(canvas(), {{50, 50}, {100, 50}});
    m_board->showPage(InkPage::Kind::Blackboard);
    drag(canvas(), {{10, 200}, {300, 200}});
    // Kept on its own shortly after the change, without an exit.
    QTRY_VERIFY(QFile::exists(m_dir.filePath("state/pages.dat")));
    m_board.reset();

    m_board = makeBoard();
    // Two pages come back, the screen page and the blackboard, with the blackboard still current.
    QCOMPARE(m_board->book().pageCount(), 2);
    QCOMPARE(m_board->book().current().kind(), InkPage::Kind::Blackboard);
    QCOMPARE(m_board->book().current().strokes().size(), 1);
    QVERIFY(qAlpha(canvas()->cache().pixel(150, 200)) == 255);
    // Both pages are cleared before "Exit"; the next start finds both empty, so clears are kept as
    // well as strokes.
    m_board->handleCommand("ClearSrn");
    m_board->showPage(InkPage::Kind::Screen);
    m_board->handleCommand("ClearSrn");
    m_board->handleCommand("Exit");
    m_board.reset();

    m_board = makeBoard();
    QVERIFY(m_board->book().page(0).isEmpty());
    QVERIFY(m_board->book().page(1).isEmpty());
}

void TestDrawBoard::damagedStateIsSetAside()
{
    m_board.reset();
    const QString path = m_dir.filePath("state/pages.dat");
    QVERIFY(QDir().mkpath(m_dir.filePath("state")));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Content that is not a state file: the board starts with one page and renames the file with a
    // .damaged suffix.
    file.write("not ink at all");
    file.close();
    m_board = makeBoard();
    QCOMPARE(m_board->book().pageCount(), 1);
    QVERIFY(!QFile::exists(path));
    QVERIFY(QFile::exists(path + ".damaged"));
}

void TestDrawBoard::paletteTargetsFitAFinger()
{
    ToolPalette* palette = m_board->palette();
    QVERIFY(palette->isVisible());
    // At start the palette is shown folded; its fold button opens it.
    QVERIFY(palette->isFolded());
    palette->findChild<QPushButton*>("buttonFold")->click();
    QVERIFY(!palette->isFolded());
    const QList<QPushButton*> buttons = palette->findChildren<QPushButton*>();
    // Once opened, more than 30 buttons, each at least kButtonSize in both directions.
    QVERIFY(buttons.size() > 30);
    for (QPushButton* button : buttons) {
        QVERIFY2(button->width() >= ToolPalette::kButtonSize &&
                     button->height() >= ToolPalette::kButtonSize,
                 qPrintable(button->objectName()));
    }
    // Clear of the presenter's toolbar (bottom) and the launcher (right edge).
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // For a 1920 × 1040 area and a 50 × 50 palette, the default sits at the left edge and higher
    // than 100 pixels above the bottom.
    const QPoint at = ToolPalette::defaultPosition(QRect(0, 0, 1920, 1040), QSize(50, 50));
    QCOMPARE(at.x(), 0);
    QVERIFY(at.y() < 1040 - 100);
    QVERIFY(screen.contains(palette->geometry().topLeft()));

    // The palette's buttons reach the board.
    palette->findChild<QPushButton*>("buttonMode")->click();
    QVERIFY(m_board->drawMode());
    // Colour button 4 selects colours()[4], and width button 2 gives width 8.
    palette->findChild<QPushButton*>("buttonColour4")->click();
    QCOMPARE(m_board->colour(), ToolPalette::colours()[4]);
    palette->findChild<QPushButton*>("buttonWidth2")->click();
    QCOMPARE(m_board->width(), 8.0);
    // The ink button hides the canvas and a second click shows it again.
    palette->findChild<QPushButton*>("buttonInk")->click();
    QVERIFY(!m_board->inkVisible());
    QVERIFY(!canvas()->isVisible());
    palette->findChild<QPushButton*>("buttonInk")->click();
    QVERIFY(canvas()->isVisible());
}

// The palette's exit ends the whole program: the launcher is asked, and it
// sends "Exit" back while the request is still waiting for its answer.
void TestDrawBoard::paletteKeepsItsPlace()
{
    ToolPalette* palette = m_board->palette();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget* handle = palette->findChild<QPushButton*>("buttonFold");
    const QPoint start = palette->pos();
    // Dragged by its fold button to the lower right; the drag does not open it.
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(10, 10));
    // The drag moves the palette by (300, 200) and must not toggle the fold.
    QTest::mouseMove(handle, QPoint(310, 210));
    // Positions are the button's own: it has moved along.
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(palette->isFolded());
    const QPoint dragged = start + QPoint(300, 200);
    QCOMPARE(palette->pos(), dragged);

    // Opened there it would reach below the screen: it moves up to fit, and
    // goes back to where the button was when folded again.
    palette->setFolded(false);
    // The whole opened frame must lie inside the available geometry.
    QVERIFY2(screen.contains(palette->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                       .arg(palette->x())
                                                                       .arg(palette->y())
                                                                       .arg(palette->width())
                                                                       .arg(palette->height())));
    // Folding again returns the palette to the dragged spot, not to where it was moved up to.
    palette->setFolded(true);
    QCOMPARE(palette->pos(), dragged);

    // The next start puts it there again.
    m_board.reset();
    // The dragged position is read back from drawtool.ini.
    m_board = makeBoard();
    QCOMPARE(m_board->palette()->pos(), dragged);

    // A place on a screen that is gone: back onto a screen there is.
    m_board.reset();
    // A position 1500 pixels beyond the screen's right edge: the palette keeps its y and is pulled
    // in until its right edge meets the screen's.
    QSettings(m_dir.filePath("state/drawtool.ini"), QSettings::IniFormat)
        .setValue("Palette/position", QPoint(screen.right() + 1500, screen.top() + 100));
    m_board = makeBoard();
    QVERIFY(screen.contains(m_board->palette()->frameGeometry()));
    QCOMPARE(m_board->palette()->y(), screen.top() + 100);
    QCOMPARE(m_board->palette()->frameGeometry().right(), screen.right());

    // Not a place at all: the usual one.
    m_board.reset();
    // A value that is not a point gives the default position.
    QSettings(m_dir.filePath("state/drawtool.ini"), QSettings::IniFormat)
        .setValue("Palette/position", "somewhere");
    m_board = makeBoard();
    QCOMPARE(m_board->palette()->pos(), start);
}

void TestDrawBoard::placeOnScreens_data()
{
    QTest::addColumn<QPoint>("wanted");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QPoint>("placed");
    const QRect left(0, 0, 1920, 1040);
    const QRect right(1920, 0, 1280, 1024);
    // The palette is 100 x 300.
    QTest::newRow("on its screen") << QPoint(500, 400) << QList<QRect>{left} << QPoint(500, 400);
    QTest::newRow("over the right edge")
        << QPoint(1900, 400) << QList<QRect>{left} << QPoint(1820, 400);
    QTest::newRow("below the bottom") << QPoint(10, 900) << QList<QRect>{left} << QPoint(10, 740);
    QTest::newRow("left of the desktop") << QPoint(-40, -20) << QList<QRect>{left} << QPoint(0, 0);
    QTest::newRow("on the second screen")
        << QPoint(2500, 600) << QList<QRect>{left, right} << QPoint(2500, 600);
    QTest::newRow("the second screen unplugged")
        << QPoint(2500, 600) << QList<QRect>{left} << QPoint(1820, 600);
    // At x 1900 the 100-wide palette has 20 pixels on the left screen and 80 on the right, so it
    // moves fully onto the right one, x 1920.
    QTest::newRow("across both, mostly right")
        << QPoint(1900, 100) << QList<QRect>{left, right} << QPoint(1920, 100);
    // The right screen is 1024 high, so 1024 − 300 = 724.
    QTest::newRow("below the shorter screen")
        << QPoint(2000, 1030) << QList<QRect>{left, right} << QPoint(2000, 724);
    // With no screens the wanted point is returned unchanged. A screen smaller than the palette
    // puts it at the screen's top-left.
    QTest::newRow("no screen known") << QPoint(5000, 5000) << QList<QRect>{} << QPoint(5000, 5000);
    QTest::newRow("a screen smaller than the palette")
        << QPoint(50, 50) << QList<QRect>{QRect(0, 0, 80, 200)} << QPoint(0, 0);
}

void TestDrawBoard::placeOnScreens()
{
    QFETCH(QPoint, wanted);
    QFETCH(QList<QRect>, screens);
    QFETCH(QPoint, placed);
    QCOMPARE(ToolPalette::placeOnScreens(wanted, QSize(100, 300), screens), placed);
}

void TestDrawBoard::exitButtonAsksTheLauncher()
{
    // The launcher runs on its own thread, so its handler can block in sendWindowMessage to the
    // board (up to 5000 ms) while the main thread processes the board's server. listen is called
    // on that thread and waited for.
    QThread thread;
    thread.start();
    auto* launcher = new WindowMessageServer;
    launcher->moveToThread(&thread);
    bool listening = false;
    QMetaObject::invokeMethod(
        launcher, [&] { listening = launcher->listen("RuvadaRuvuv"); },
        Qt::BlockingQueuedConnection);
    QVERIFY(listening);
    QByteArrayList received;
    QByteArrayList answered;
    // DirectConnection runs the handler on the launcher's thread, which is the one that may block.
    connect(
        launcher, &WindowMessageServer::messageReceived, launcher,
        [&](const QByteArray& data) {
            received << data;
            answered << QByteArray::number(int(sendWindowMessage("DrawTool", "Exit", 5000)));
        },
        Qt::DirectConnection);
    // The board's own server forwards each message it receives to handleCommand.
    WindowMessageServer board;
    QVERIFY(board.listen("DrawTool"));
    connect(&board, &WindowMessageServer::messageReceived, m_board.get(),
            &DrawBoard::handleCommand);

    QSignalSpy exit(m_board.get(), &DrawBoard::exitRequested);
    QElapsedTimer clock;
    clock.start();
    // The click asks the launcher, which sends "Exit" back. It must finish well within 2 s, so it
    // cannot have waited out the 5000 ms timeout.
    m_board->palette()->findChild<QPushButton*>("buttonExit")->click();
    QTRY_COMPARE(exit.size(), 1);
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    // The launcher is deleted on its own thread before that thread stops.
    QMetaObject::invokeMethod(
        launcher, [&] { delete launcher; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    QCOMPARE(received, QByteArrayList{"Exit"});
    // The launcher got exactly one "Exit" and its reply to the board came back as Handled.
    QCOMPARE(answered, QByteArrayList{QByteArray::number(int(SendResult::Handled))});

    // Without a launcher the board ends on its own.
    m_board = makeBoard();
    QSignalSpy alone(m_board.get(), &DrawBoard::exitRequested);
    m_board->palette()->findChild<QPushButton*>("buttonExit")->click();
    QTRY_COMPARE(alone.size(), 1);
}

QTEST_MAIN(TestDrawBoard)
#include "tst_drawboard.moc"
