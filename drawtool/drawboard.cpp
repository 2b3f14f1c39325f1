/*
 * Runs the drawing layer: one InkCanvas per screen, a PointerCatcher in shaped mode and a
 * ToolPalette. Input from the canvases or the catcher goes through beginInput, moveInput and
 * endInput; strokes in progress are held in m_live by pointer id and shared with every canvas as
 * overlays, finished strokes go to the current page of m_book and to each canvas, and laser
 * strokes go to m_fading until the fade timer drops them. Page changes schedule a delayed write of
 * the serialized book to the state file, which the constructor reads back. start() must follow
 * construction to make the palette and canvases; saving composes the picture here and encodes it
 * on a worker thread.
 */
#include "drawtool/drawboard.h"

#include "drawtool/inkcanvas.h"
#include "drawtool/pointercatcher.h"
#include "drawtool/x11desktop.h"
#include "platform/diagnosticlog.h"
#include "platform/windowmessageclient.h"

#include <QApplication>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPainter>
#include <QSaveFile>
#include <QScreen>
#include <QSettings>
#include <QThread>
#include <QtMath>

namespace {

// A laser trace disappears 2000 ms after it ends; with ticks every 33 ms its alpha falls linearly
// in translucent mode.
constexpr int kLaserFadeMs = 2000;
constexpr int kFadeTickMs = 33;
// The single-shot state timer is restarted by each change, so a burst of strokes causes one write,
// one second after the last.
constexpr int kStateWriteDelayMs = 1000;
constexpr int kOnTopCheckMs = 500;
// The palette hides before a picture of the screen is taken; the windows
// beneath need this long to repaint where it was.
constexpr int kPaletteHideMs = 250;
// A larger state file is not the board's.
constexpr qint64 kMaxStateBytes = 256 * 1024 * 1024;

// Installed as m_textPrompt; QInputDialog returns an empty text on cancel, which placeText treats
// as nothing to place.
QString defaultTextPrompt(QWidget* parent)
{
    return QInputDialog::getText(parent, QCoreApplication::translate("DrawBoard", "文字"),
                                 QCoreApplication::translate("DrawBoard", "输入文字："));
}

} // namespace

// No windows are made here; loadState comes last so that the canvases built in start() show the
// loaded page.
DrawBoard::DrawBoard(const Options& options, QObject* parent)
    : QObject(parent), m_options(options), m_textPrompt(defaultTextPrompt)
{
    m_clock.start();
    m_pictureFolder = boardPictureFolder();
    m_fadeTimer.setInterval(kFadeTickMs);
    connect(&m_fadeTimer, &QTimer::timeout, this, &DrawBoard::fadeLaser);
    m_stateTimer.setSingleShot(true);
    m_stateTimer.setInterval(kStateWriteDelayMs);
    connect(&m_stateTimer, &QTimer::timeout, this, &DrawBoard::writeState);
    m_onTopTimer.setInterval(kOnTopCheckMs);
    connect(&m_onTopTimer, &QTimer::timeout, this, &DrawBoard::keepOnTop);
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kPaletteHideMs);
    // After the palette has been hidden for kPaletteHideMs the picture is taken, then the palette
    // comes back.
    connect(&m_saveTimer, &QTimer::timeout, this, [this] {
        savePicture();
        if (m_palette)
            m_palette->show();
    });

    // In shaped mode the catcher delivers the pointer; button 1 is the left button and every other
    // number is taken as right, which leaves drawing.
    if (m_options.shaped) {
        m_catcher = new PointerCatcher(this);
        connect(m_catcher, &PointerCatcher::pressed, this,
                [this](int id, QPointF at, float pressure, int button) {
                    beginInput(id, at, pressure, button == 1 ? Qt::LeftButton : Qt::RightButton);
                });
        connect(m_catcher, &PointerCatcher::moved, this, &DrawBoard::moveInput);
        connect(m_catcher, &PointerCatcher::released, this, &DrawBoard::endInput);
    }
    loadState();
}

// Pending picture writes are waited for so that no thread outlives the board; the state is written
// only if a write was still scheduled. The QPointers read null for windows already deleted, and
// deleting null does nothing.
DrawBoard::~DrawBoard()
{
    finishSaving();
    if (m_stateTimer.isActive())
        writeState();
    for (const QPointer<InkCanvas>& canvas : m_canvases)
        delete canvas.data();
    delete m_palette.data();
}

void DrawBoard::start()
{
    m_palette = new ToolPalette;
    connect(m_palette, &ToolPalette::actionTriggered, this, &DrawBoard::onAction);
    connect(m_palette, &ToolPalette::toolChosen, this, &DrawBoard::setTool);
    connect(m_palette, &ToolPalette::colourChosen, this, &DrawBoard::setColour);
    connect(m_palette, &ToolPalette::widthChosen, this, &DrawBoard::setWidth);
    // Folded at first: one button at the screen's edge until the teacher opens it.
    m_palette->setFolded(true);
    placePalette();
    connect(m_palette, &ToolPalette::moved, this, &DrawBoard::keepPalettePlace);
    connect(m_palette, &ToolPalette::languageChanged, this, &DrawBoard::updatePalette);

    rebuildCanvases();
    // A new screen gets its geometry watched and the canvases are rebuilt at once.
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, &DrawBoard::rebuildCanvases);
        rebuildCanvases();
    });
    // Queued: the rebuild runs from the event loop after the removal signal has returned, not
    // inside it.
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &DrawBoard::rebuildCanvases,
            Qt::QueuedConnection);
    for (QScreen* screen : QGuiApplication::screens())
        connect(screen, &QScreen::geometryChanged, this, &DrawBoard::rebuildCanvases);

    updatePalette();
    m_palette->show();
    raisePalette();
    // Keeping on top needs X11; without a connection the timer never runs.
    if (x11Connection())
        m_onTopTimer.start();
    WriteLog("drawtool started (%s)", m_options.shaped ? "shaped" : "translucent");
}

void DrawBoard::handleCommand(const QByteArray& command)
{
    // Only the first 64 bytes go to the log.
    WriteLog("drawtool command %s", command.left(64).constData());
    // Besides the page, strokes still being drawn are dropped too. Unknown commands are only
    // logged.
    if (command == "ClearSrn") {
        m_live.clear();
        clearPage();
    } else if (command == "Switch") {
        setDrawMode(!m_drawMode);
    } else if (command == "Update") {
        m_pictureFolder = boardPictureFolder();
    } else if (command == "Save") {
        requestSave();
    } else if (command == "Show") {
        if (m_palette) {
            m_palette->setFolded(false);
            m_palette->show();
            raisePalette();
            m_palette->activateWindow();
        }
    } else if (command == "Exit") {
        // A save still waiting for the palette to vanish is done now; the palette is not shown
        // again.
        if (m_saveTimer.isActive()) {
            m_saveTimer.stop();
            savePicture();
        }
        finishSaving();
        writeState();
        emit exitRequested();
    }
}

// Canvases already deleted read as null through their QPointers and are skipped.
QList<InkCanvas*> DrawBoard::canvases() const
{
    QList<InkCanvas*> list;
    for (const QPointer<InkCanvas>& canvas : m_canvases)
        if (canvas)
            list << canvas.data();
    return list;
}

// The bounding rectangle of all screens; two 1920x1080 screens side by side give 0,0 3840x1080.
// With no screens it is empty.
QRect DrawBoard::desktopArea() const
{
    QRect area;
    for (QScreen* screen : QGuiApplication::screens())
        area |= screen->geometry();
    return area;
}

// Every canvas is made anew from the current screens; each shows the current page and shares the
// live and fading overlays, so no ink is lost. The catcher is armed over the new desktop area only
// in draw mode.
void DrawBoard::rebuildCanvases()
{
    for (const QPointer<InkCanvas>& canvas : m_canvases)
        delete canvas.data();
    m_canvases.clear();
    for (QScreen* screen : QGuiApplication::screens()) {
        auto* canvas = new InkCanvas(screen->geometry(), m_options.shaped);
        canvas->setOverlays(&m_live, &m_fading);
        canvas->showPage(&m_book.current());
        canvas->setPassThrough(!m_drawMode);
        connect(canvas, &InkCanvas::inputBegan, this, &DrawBoard::beginInput);
        connect(canvas, &InkCanvas::inputMoved, this, &DrawBoard::moveInput);
        connect(canvas, &InkCanvas::inputEnded, this, &DrawBoard::endInput);
        m_canvases << canvas;
        if (m_inkVisible)
            canvas->show();
    }
    if (m_catcher && m_drawMode)
        m_catcher->setActive(true, desktopArea());
    // A screen the palette was on may be gone or smaller.
    if (m_palette)
        m_palette->keepOnScreens();
    raisePalette();
}

QList<WId> DrawBoard::ownWindows() const
{
    QList<WId> windows;
    for (InkCanvas* canvas : canvases())
        if (canvas->isVisible())
            windows << canvas->winId();
    if (m_catcher && m_catcher->isActive())
        windows << WId(m_catcher->window());
    if (m_palette && m_palette->isVisible())
        windows << m_palette->winId();
    // The board's dialogs (text, colour, messages) go on top of everything.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget != m_palette && !qobject_cast<InkCanvas*>(widget))
            windows << widget->winId();
    return windows;
}

void DrawBoard::raisePalette()
{
    if (m_palette && x11Connection())
        m_palette->raise();
}

void DrawBoard::placePalette()
{
    // Where the teacher last put it, on a screen there is now; else clear of
    // the presenter's toolbar and the launcher bar.
    if (!m_options.settingsPath.isEmpty()) {
        // A saved position counts only if it was stored as a point; keepOnScreens then pulls it
        // onto a screen that exists. Without a primary screen the palette is not moved.
        const QSettings settings(m_options.settingsPath, QSettings::IniFormat);
        const QVariant kept = settings.value(QStringLiteral("Palette/position"));
        if (kept.typeId() == QMetaType::QPoint) {
            m_palette->move(kept.toPoint());
            m_palette->keepOnScreens();
            return;
        }
    }
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_palette->move(
            ToolPalette::defaultPosition(screen->availableGeometry(), m_palette->sizeHint()));
}

void DrawBoard::keepPalettePlace()
{
    if (m_options.settingsPath.isEmpty() || !m_palette)
        return;
    // Written on every move of the palette; the settings folder is created first and sync makes
    // the status show whether the write succeeded.
    QDir().mkpath(QFileInfo(m_options.settingsPath).absolutePath());
    QSettings settings(m_options.settingsPath, QSettings::IniFormat);
    settings.setValue(QStringLiteral("Palette/position"), m_palette->pos());
    settings.sync();
    if (settings.status() != QSettings::NoError)
        WriteLog("drawtool palette place not kept: %s",
                 m_options.settingsPath.toLocal8Bit().constData());
}

void DrawBoard::keepOnTop()
{
    // Windows the program shows later (the presenter, a comparison) must not
    // cover the ink or the palette.
    const QList<WId> windows = ownWindows();
    if (othersAbove(windows))
        raiseAbove(windows);
}

void DrawBoard::setDrawMode(bool drawing)
{
    // No change, no work: palette, canvases and catcher are touched only on a real switch.
    if (drawing == m_drawMode)
        return;
    m_drawMode = drawing;
    // Turning drawing on also shows hidden ink, so that what is drawn is seen.
    if (drawing && !m_inkVisible)
        setInkVisible(true);
    if (!drawing) {
        // A stroke cut off by the switch is kept as it is.
        const QList<int> ids = m_live.keys();
        for (int id : ids)
            endInput(id, m_live.value(id).points.last().position);
    }
    // Outside draw mode the canvases pass the pointer through to the windows beneath.
    for (InkCanvas* canvas : canvases())
        canvas->setPassThrough(!drawing);
    if (m_catcher)
        m_catcher->setActive(drawing, desktopArea());
    if (m_palette) {
        m_palette->setDrawMode(drawing);
        raisePalette();
    }
    if (x11Connection())
        raiseAbove(ownWindows());
}

void DrawBoard::setTool(InkTool tool)
{
    m_tool = tool;
    if (m_palette)
        m_palette->setTool(tool);
    // Choosing a tool means drawing with it.
    setDrawMode(true);
}

void DrawBoard::setColour(const QColor& colour)
{
    // An invalid colour or a width of zero or less leaves the current value unchanged.
    if (!colour.isValid())
        return;
    m_colour = colour;
    if (m_palette)
        m_palette->setColour(colour);
}

void DrawBoard::setWidth(qreal width)
{
    if (width <= 0)
        return;
    m_width = width;
    if (m_palette)
        m_palette->setWidth(width);
}

void DrawBoard::setInkVisible(bool visible)
{
    m_inkVisible = visible;
    for (InkCanvas* canvas : canvases())
        canvas->setVisible(visible);
    if (m_palette) {
        m_palette->setInkHidden(!visible);
        raisePalette();
    }
}

void DrawBoard::beginInput(int id, QPointF position, float pressure, Qt::MouseButton button)
{
    // Input outside draw mode is ignored, even if a canvas or the catcher reports it.
    if (!m_drawMode)
        return;
    // While drawing covers the screen, the right button is the quick way back
    // to the windows beneath, wherever the palette is.
    if (button == Qt::RightButton) {
        // While a stroke is in progress the right button does nothing, so a stroke is never cut
        // off by leaving draw mode.
        if (m_live.isEmpty())
            setDrawMode(false);
        return;
    }
    if (button != Qt::LeftButton)
        return;
    if (!m_inkVisible)
        setInkVisible(true);
    switch (m_tool) {
    case InkTool::StrokeEraser:
        // The stroke eraser keeps only its last position per pointer and erases at the press point
        // at once.
        m_erasing.insert(id, position);
        eraseAlong(position, position);
        return;
    case InkTool::Text:
        // The dialog runs its own loop: not inside the input event.
        QTimer::singleShot(0, this, [this, position] { placeText(position); });
        return;
    default:
        break;
    }
    Stroke stroke;
    stroke.tool = m_tool;
    stroke.colour = m_colour;
    // The area eraser is wider than the pen: width 3 gives 24, width 5 gives 30.
    stroke.width = m_tool == InkTool::AreaEraser ? qMax<qreal>(24, m_width * 6) : m_width;
    stroke.points << InkPoint{position, pressure};
    m_live.insert(id, stroke);
    inkChanged(stroke.bounds());
}

void DrawBoard::moveInput(int id, QPointF position, float pressure)
{
    // A stroke eraser erases along the way from its last position to this one.
    if (m_erasing.contains(id)) {
        eraseAlong(m_erasing.value(id), position);
        m_erasing.insert(id, position);
        return;
    }
    auto it = m_live.find(id);
    if (it == m_live.end())
        return;
    Stroke& stroke = *it;
    // A shape keeps just its start and current points; the old and new bounds are both repainted
    // so that the old outline is wiped.
    if (stroke.isShape()) {
        const QRectF before = stroke.bounds();
        stroke.points.resize(1);
        stroke.points << InkPoint{position, pressure};
        inkChanged(before | stroke.bounds());
        return;
    }
    const QPointF last = stroke.points.last().position;
    // Points closer than kMinPointDistance to the last one are dropped.
    if (QLineF(last, position).length() < kMinPointDistance)
        return;
    stroke.points << InkPoint{position, pressure};
    // The smoothed curve near the end moves with the new point: repaint the
    // last three points' area.
    Stroke tail;
    tail.tool = stroke.tool;
    tail.width = stroke.width;
    // The last four points: with 10 points, indices 6 to 9.
    tail.points = stroke.points.mid(qMax(0, int(stroke.points.size()) - 4));
    inkChanged(tail.bounds());
}

void DrawBoard::endInput(int id, QPointF position)
{
    if (m_erasing.remove(id))
        return;
    auto it = m_live.find(id);
    if (it == m_live.end())
        return;
    Stroke stroke = *it;
    m_live.erase(it);
    // A shape that never moved gets the release point as its second point.
    if (stroke.isShape() && stroke.points.size() == 1)
        stroke.points << InkPoint{position, 1.0f};
    // Laser strokes only fade out; they never reach the page, so they are neither saved nor
    // undoable.
    if (stroke.tool == InkTool::Laser) {
        m_fading << stroke;
        m_fadeStart << m_clock.elapsed();
        if (!m_fadeTimer.isActive())
            m_fadeTimer.start();
        inkChanged(stroke.bounds());
        return;
    }
    m_book.current().add(stroke);
    for (InkCanvas* canvas : canvases())
        canvas->addFinished(stroke);
    inkChanged(stroke.bounds());
    updatePalette();
    scheduleStateWrite();
}

void DrawBoard::eraseAlong(const QPointF& from, const QPointF& to)
{
    // Width 5 gives a radius of 10; a 35 px move gives 4 steps and 5 samples 8.75 px apart, both
    // ends included.
    const qreal radius = qMax<qreal>(8, m_width * 2);
    // Fast moves leave gaps between events: the way between is searched too.
    const int steps = qMax(1, qCeil(QLineF(from, to).length() / radius));
    QVector<int> hit;
    for (int i = 0; i <= steps; ++i)
        hit << m_book.current().strokesAt(from + (to - from) * (qreal(i) / steps), radius);
    // The page is redrawn only if erase reports a change.
    if (m_book.current().erase(hit))
        pageChanged();
}

void DrawBoard::placeText(const QPointF& position)
{
    // Runs from the queued call set up in beginInput, so the dialog's loop is outside the input
    // event.
    const QString text = m_textPrompt(m_palette);
    if (text.trimmed().isEmpty())
        return;
    Stroke stroke;
    stroke.tool = InkTool::Text;
    stroke.colour = m_colour;
    stroke.width = m_width;
    stroke.text = text;
    stroke.points << InkPoint{position, 1.0f};
    m_book.current().add(stroke);
    for (InkCanvas* canvas : canvases())
        canvas->addFinished(stroke);
    updatePalette();
    scheduleStateWrite();
}

void DrawBoard::fadeLaser()
{
    const qint64 now = m_clock.elapsed();
    // Counted backwards so that removeAt does not shift traces not yet visited; the bounds are
    // read before removal so the vanished trace's area is repainted.
    for (int i = int(m_fading.size()) - 1; i >= 0; --i) {
        const qint64 age = now - m_fadeStart[i];
        const QRectF bounds = m_fading[i].bounds();
        if (age >= kLaserFadeMs) {
            m_fading.removeAt(i);
            m_fadeStart.removeAt(i);
        } else if (!m_options.shaped) {
            // At an age of 500 ms the alpha is 1 - 500/2000 = 0.75.
            m_fading[i].colour.setAlphaF(float(1.0 - double(age) / kLaserFadeMs));
        } else {
            continue; // a shaped window cannot fade: the trace goes at once when it expires
        }
        inkChanged(bounds);
    }
    // The timer stops once no trace is left and is started again by the next laser stroke.
    if (m_fading.isEmpty())
        m_fadeTimer.stop();
}

void DrawBoard::inkChanged(const QRectF& rect)
{
    for (InkCanvas* canvas : canvases())
        canvas->inkChanged(rect);
}

void DrawBoard::refreshCanvases()
{
    for (InkCanvas* canvas : canvases())
        canvas->showPage(&m_book.current());
}

void DrawBoard::pageChanged()
{
    // Each canvas is handed the whole page again, not just a changed area.
    refreshCanvases();
    updatePalette();
    scheduleStateWrite();
}

void DrawBoard::undo()
{
    if (m_book.current().undo())
        pageChanged();
}

void DrawBoard::redo()
{
    if (m_book.current().redo())
        pageChanged();
}

void DrawBoard::clearPage()
{
    // Fading laser traces go with the page; strokes in progress stay unless the caller clears
    // m_live.
    m_fading.clear();
    m_fadeStart.clear();
    m_book.current().clear();
    pageChanged();
}

void DrawBoard::showPage(InkPage::Kind kind)
{
    // Strokes in progress belong to the page being left, so they are dropped.
    m_live.clear();
    m_book.openBoard(kind);
    pageChanged();
}

void DrawBoard::nextPage()
{
    m_live.clear();
    m_book.nextPage();
    pageChanged();
}

void DrawBoard::previousPage()
{
    m_live.clear();
    m_book.previousPage();
    pageChanged();
}

void DrawBoard::updatePalette()
{
    if (!m_palette)
        return;
    m_palette->setUndoRedo(m_book.current().canUndo(), m_book.current().canRedo());
    if (m_book.onScreenPage()) {
        m_palette->setPageLabel(tr("屏幕"));
    } else {
        // Counts pages of the current kind from index 1 on; number is how many of them lie at or
        // before the current one. Pages 1 whiteboard, 2 blackboard, 3 whiteboard with 3 current
        // give "2/2".
        int number = 0, total = 0;
        for (int i = 1; i < m_book.pageCount(); ++i) {
            if (m_book.page(i).kind() != m_book.current().kind())
                continue;
            ++total;
            if (i <= m_book.currentIndex())
                ++number;
        }
        m_palette->setPageLabel(QStringLiteral("%1/%2").arg(number).arg(total));
    }
}

void DrawBoard::onAction(ToolPalette::Action action)
{
    switch (action) {
    case ToolPalette::Action::ToggleMode:
        setDrawMode(!m_drawMode);
        break;
    case ToolPalette::Action::Undo:
        undo();
        break;
    case ToolPalette::Action::Redo:
        redo();
        break;
    case ToolPalette::Action::Clear:
        clearPage();
        break;
    case ToolPalette::Action::ToggleInk:
        setInkVisible(!m_inkVisible);
        break;
    case ToolPalette::Action::ScreenPage:
        showPage(InkPage::Kind::Screen);
        break;
    case ToolPalette::Action::Whiteboard:
        showPage(InkPage::Kind::Whiteboard);
        break;
    case ToolPalette::Action::Blackboard:
        showPage(InkPage::Kind::Blackboard);
        break;
    case ToolPalette::Action::PreviousPage:
        previousPage();
        break;
    case ToolPalette::Action::NextPage:
        nextPage();
        break;
    case ToolPalette::Action::Save:
        requestSave();
        break;
    case ToolPalette::Action::Exit:
        requestProgramExit();
        break;
    case ToolPalette::Action::CustomColour: {
        const QColor chosen = QColorDialog::getColor(m_colour, m_palette, tr("选择颜色"));
        // On cancel the current colour is set again, so the palette shows it anew.
        if (chosen.isValid())
            setColour(chosen);
        else
            setColour(m_colour);
        break;
    }
    }
}

QImage DrawBoard::composePicture() const
{
    const QRect area = desktopArea();
    // The black fill covers the parts of the bounding rectangle that no screen shows.
    QImage picture(area.size(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.translate(-area.topLeft());
    for (InkCanvas* canvas : canvases()) {
        // On the screen page each screen's live picture is drawn under its canvas's ink; on board
        // pages only the canvas cache is drawn.
        if (m_book.onScreenPage()) {
            // The live picture beneath, then the ink as the board shows it.
            if (QScreen* screen = QGuiApplication::screenAt(canvas->area().center())) {
                const QPixmap beneath = screen->grabWindow(0);
                if (!beneath.isNull())
                    painter.drawPixmap(canvas->area(), beneath);
            }
        }
        // Hidden ink is left out only on the screen page; board pages always show their ink.
        if (m_inkVisible || !m_book.onScreenPage())
            painter.drawImage(canvas->area().topLeft(), canvas->cache());
    }
    return picture;
}

void DrawBoard::requestSave()
{
    // A picture of the screen is taken without the palette in it.
    if (m_book.onScreenPage() && m_palette && m_palette->isVisible() && x11Connection()) {
        m_palette->hide();
        m_saveTimer.start();
        return;
    }
    savePicture();
}

void DrawBoard::savePicture()
{
    // Encoding a screen as PNG takes long enough to hold up the messages the
    // launcher waits on: it is done beside this thread.
    const QImage picture = composePicture();
    const QString folder = m_pictureFolder;
    const QDateTime when = QDateTime::currentDateTime();
    PictureWrite write;
    write.result = std::make_shared<SavedPicture>();
    write.thread = QThread::create([picture, folder, when, result = write.result] {
        *result = saveBoardPicture(picture, folder, when);
    });
    m_writes << write;
    QThread* thread = write.thread;
    // The finished write is found by its thread; one that finishSaving has already taken is not
    // found, so each write is reported once.
    connect(thread, &QThread::finished, this, [this, thread] {
        for (int i = 0; i < m_writes.size(); ++i) {
            if (m_writes[i].thread != thread)
                continue;
            const PictureWrite done = m_writes.takeAt(i);
            done.thread->deleteLater();
            reportSaved(*done.result);
            return;
        }
    });
    thread->start();
}

void DrawBoard::finishSaving()
{
    // Blocks until each outstanding write ends, in the order started, reporting each one.
    while (!m_writes.isEmpty()) {
        const PictureWrite write = m_writes.takeFirst();
        write.thread->wait();
        delete write.thread;
        reportSaved(*write.result);
    }
}

void DrawBoard::reportSaved(const SavedPicture& saved)
{
    if (saved) {
        WriteLog("drawtool saved %s", saved.path.toLocal8Bit().constData());
        emit pictureSaved(saved.path);
    } else {
        WriteLog("drawtool save failed: %s", saved.error.toLocal8Bit().constData());
        emit pictureFailed(saved.error);
    }
}

void DrawBoard::requestProgramExit()
{
    // Asked for once only; the pages are written before the launcher is told.
    if (m_exitSent)
        return;
    m_exitSent = true;
    writeState();
    // The launcher answers by sending "Exit" here before it ends: the request
    // goes from another thread so this one stays free to take it.
    QPointer<DrawBoard> self(this);
    QThread* sender = QThread::create([self] {
        const SendResult result = sendWindowMessage(QStringLiteral("RuvadaRuvuv"), "Exit");
        if (result != SendResult::Handled)
            QMetaObject::invokeMethod(qApp, [self] {
                if (self)
                    emit self->exitRequested();
            });
    });
    connect(sender, &QThread::finished, sender, &QObject::deleteLater);
    sender->start();
}

void DrawBoard::scheduleStateWrite()
{
    if (!m_options.statePath.isEmpty())
        m_stateTimer.start();
}

bool DrawBoard::writeState()
{
    // A scheduled write is cancelled, as this one takes its place.
    m_stateTimer.stop();
    if (m_options.statePath.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(m_options.statePath).absolutePath());
    QSaveFile file(m_options.statePath);
    // QSaveFile replaces the old file only on commit, so a failed write leaves the last good pages
    // in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(m_book.serialize()) < 0 || !file.commit()) {
        WriteLog("drawtool pages not kept: %s", file.errorString().toLocal8Bit().constData());
        return false;
    }
    return true;
}

void DrawBoard::loadState()
{
    if (m_options.statePath.isEmpty())
        return;
    QFile file(m_options.statePath);
    // No file leaves the book as constructed.
    if (!file.exists())
        return;
    // A file larger than kMaxStateBytes is not read at all.
    if (file.size() > kMaxStateBytes || !file.open(QIODevice::ReadOnly)) {
        WriteLog("drawtool pages unreadable: %s", m_options.statePath.toLocal8Bit().constData());
        return;
    }
    if (std::optional<InkBook> book = InkBook::deserialize(file.readAll())) {
        m_book = std::move(*book);
    } else {
        // Kept aside rather than overwritten by the next change.
        WriteLog("drawtool pages damaged, set aside: %s",
                 m_options.statePath.toLocal8Bit().constData());
        file.close();
        // The earlier damaged copy is removed first because QFile::rename does not overwrite an
        // existing file.
        QFile::remove(m_options.statePath + QStringLiteral(".damaged"));
        QFile::rename(m_options.statePath, m_options.statePath + QStringLiteral(".damaged"));
    }
}
