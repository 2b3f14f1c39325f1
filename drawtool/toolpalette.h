#pragma once

#include "drawtool/stroke.h"

#include <QHash>
#include <QPoint>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QGridLayout;
class QPushButton;

// The floating palette: every tool, colour, width and command of the board,
// with targets large enough for a finger. It can be dragged by its title
// strip and folds to one button.
class ToolPalette : public QWidget
{
    Q_OBJECT

public:
    enum class Action
    {
        ToggleMode,
        Undo,
        Redo,
        Clear,
        ToggleInk,
        ScreenPage,
        Whiteboard,
        Blackboard,
        PreviousPage,
        NextPage,
        Save,
        Exit,
        CustomColour,
    };

    // A finger's width on an interactive panel.
    static constexpr int kButtonSize = 48;
    static const QList<QColor>& colours();
    static const QList<qreal>& widths();

    explicit ToolPalette(QWidget* parent = nullptr);

    void setDrawMode(bool drawing);
    void setTool(InkTool tool);
    void setColour(const QColor& colour);
    void setWidth(qreal width);
    void setInkHidden(bool hidden);
    void setUndoRedo(bool canUndo, bool canRedo);
    void setPageLabel(const QString& text);

    bool isFolded() const { return m_folded; }
    void setFolded(bool folded);

    // Where the palette first sits on a screen: at the left edge, a little
    // below the middle, clear of the launcher bar and the presenter's toolbar.
    static QPoint defaultPosition(const QRect& availableGeometry, const QSize& paletteSize);
    // Where a palette of size that should sit at wanted goes so that it lies
    // whole on one of the screens (their available geometries): on the screen
    // that holds its middle, else the one it overlaps most, else the nearest.
    static QPoint placeOnScreens(const QPoint& wanted, const QSize& paletteSize,
                                 const QList<QRect>& screens);
    // Moves the palette whole onto the screens there are now.
    void keepOnScreens();

signals:
    void actionTriggered(ToolPalette::Action action);
    void toolChosen(InkTool tool);
    void colourChosen(QColor colour);
    void widthChosen(qreal width);
    // The user dragged the palette somewhere else.
    void moved();
    // The palette shows its own texts in the language just chosen; what it
    // is told from outside (the page label) is for the board to tell again.
    void languageChanged();

protected:
    // Shows the texts again in the language just chosen.
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* addButton(QGridLayout* grid, int row, int column, const QString& text,
                           const QString& name, const QString& tip = QString());

    QWidget* m_body = nullptr;
    QPushButton* m_foldButton = nullptr;
    QPushButton* m_modeButton = nullptr;
    QPushButton* m_inkButton = nullptr;
    QPushButton* m_undoButton = nullptr;
    QPushButton* m_redoButton = nullptr;
    QPushButton* m_customColour = nullptr;
    QButtonGroup* m_tools = nullptr;
    QButtonGroup* m_colours = nullptr;
    QButtonGroup* m_widths = nullptr;
    QHash<InkTool, QAbstractButton*> m_toolButtons;
    class QLabel* m_pageLabel = nullptr;
    bool m_folded = false;
    QPoint m_dragOffset;
    QPoint m_pressAt;
    bool m_dragging = false;
    // Where the folded palette was before it opened and had to move to fit.
    QPoint m_foldedAt;
    QPoint m_openedAt;
};
