#pragma once

#include "drawtool/boardpicture.h"
#include "drawtool/inkbook.h"
#include "drawtool/toolpalette.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

class InkCanvas;
class PointerCatcher;
class QScreen;
class QThread;

// The drawing board: the pages of ink, one ink window per screen, the tool
// palette, and the commands other programs send it.
class DrawBoard : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        // Without a compositor the ink windows are shaped to the ink and an
        // invisible window takes the pointer while drawing.
        bool shaped = false;
        // Where the pages are kept between runs; empty keeps nothing.
        QString statePath;
        // Where the palette's place is kept (an INI file); empty keeps nothing.
        QString settingsPath;
    };

    explicit DrawBoard(const Options& options, QObject* parent = nullptr);
    ~DrawBoard() override;

    // Shows the palette and the ink (in mouse mode).
    void start();

    // A window message: "ClearSrn", "Switch", "Update", "Save", "Exit", and
    // "Show" from a second start. Unknown commands are logged and ignored.
    void handleCommand(const QByteArray& command);

    bool drawMode() const { return m_drawMode; }
    void setDrawMode(bool drawing);
    InkTool tool() const { return m_tool; }
    void setTool(InkTool tool);
    QColor colour() const { return m_colour; }
    void setColour(const QColor& colour);
    qreal width() const { return m_width; }
    void setWidth(qreal width);
    bool inkVisible() const { return m_inkVisible; }
    void setInkVisible(bool visible);

    void undo();
    void redo();
    void clearPage();
    void showPage(InkPage::Kind kind);
    void nextPage();
    void previousPage();

    const InkBook& book() const { return m_book; }
    QList<InkCanvas*> canvases() const;
    ToolPalette* palette() const { return m_palette; }
    QString pictureFolder() const { return m_pictureFolder; }

    // What Save writes: the screens with the ink, or the board page.
    QImage composePicture() const;
    // Takes the picture now (the palette stays in it if it is on screen) and
    // writes it on another thread; pictureSaved or pictureFailed follows.
    void savePicture();
    // Waits until every picture being written is on disk, and reports it.
    void finishSaving();
    // Writes the pages to the state file at once.
    bool writeState();

    // Text for the text tool; tests replace the dialog.
    void setTextPrompt(std::function<QString(QWidget*)> prompt)
    {
        m_textPrompt = std::move(prompt);
    }

signals:
    // The board should end: "Exit" arrived, or the palette's exit found no launcher.
    void exitRequested();
    void pictureSaved(const QString& path);
    void pictureFailed(const QString& error);

private:
    void beginInput(int id, QPointF position, float pressure, Qt::MouseButton button);
    void moveInput(int id, QPointF position, float pressure);
    void endInput(int id, QPointF position);
    // Erases every stroke the eraser touches on its way from one point to the next.
    void eraseAlong(const QPointF& from, const QPointF& to);
    void placeText(const QPointF& position);
    void fadeLaser();

    void rebuildCanvases();
    void refreshCanvases();
    void inkChanged(const QRectF& rect);
    void pageChanged(); // after undo, redo, clear, erase or a page switch
    void updatePalette();
    void scheduleStateWrite();
    void loadState();
    void keepOnTop();
    void raisePalette();
    void placePalette();
    void keepPalettePlace();
    void requestSave();
    void requestProgramExit();
    void onAction(ToolPalette::Action action);
    QRect desktopArea() const;
    QList<WId> ownWindows() const;

    Options m_options;
    InkBook m_book;
    QList<QPointer<InkCanvas>> m_canvases;
    QPointer<ToolPalette> m_palette;
    PointerCatcher* m_catcher = nullptr;
    bool m_drawMode = false;
    bool m_inkVisible = true;
    InkTool m_tool = InkTool::Pen;
    QColor m_colour = ToolPalette::colours().first();
    qreal m_width = 4;
    QHash<int, Stroke> m_live;
    QHash<int, QPointF> m_erasing; // where each eraser last was
    QList<Stroke> m_fading;
    QList<qint64> m_fadeStart;
    QElapsedTimer m_clock;
    QTimer m_fadeTimer;
    QTimer m_stateTimer;
    QTimer m_onTopTimer;
    QTimer m_saveTimer;
    struct PictureWrite
    {
        QThread* thread = nullptr;
        std::shared_ptr<SavedPicture> result;
    };
    QList<PictureWrite> m_writes;
    void reportSaved(const SavedPicture& saved);
    QString m_pictureFolder;
    std::function<QString(QWidget*)> m_textPrompt;
    bool m_exitSent = false;
};
