/*
 * Builds and runs the floating palette. The constructor places a fold button above a body grid and
 * fills the grid with command, tool, colour and width buttons. Each button and keyboard shortcut
 * only emits a signal; the board is expected to call the setters back to show the resulting state.
 * Folding hides the body, and placeOnScreens with keepOnScreens keeps the opened palette whole on
 * one screen, remembering where the folded button sat. The fold button is also the drag handle
 * through eventFilter, and changeEvent puts every text back in the new language, finding buttons
 * by object name.
 */
#include "drawtool/toolpalette.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include <limits>

namespace {

// Rows are derived from this by ceiling division: 10 tools fill 3 rows, 8 colours fill 2.
constexpr int kColumns = 4;

struct ToolEntry
{
    InkTool tool;
    const char* text;
    const char* name;
};

// The table order is the grid order. The names are object names that changeEvent looks up again,
// and texts are marked in the ToolPalette context so tr() finds them both here and on a language
// change.
const ToolEntry kToolEntries[] = {
    {InkTool::Pen, QT_TRANSLATE_NOOP("ToolPalette", "笔"), "buttonPen"},
    {InkTool::Highlighter, QT_TRANSLATE_NOOP("ToolPalette", "荧光笔"), "buttonHighlighter"},
    {InkTool::Line, QT_TRANSLATE_NOOP("ToolPalette", "直线"), "buttonLine"},
    {InkTool::Arrow, QT_TRANSLATE_NOOP("ToolPalette", "箭头"), "buttonArrow"},
    {InkTool::Rectangle, QT_TRANSLATE_NOOP("ToolPalette", "矩形"), "buttonRectangle"},
    {InkTool::Ellipse, QT_TRANSLATE_NOOP("ToolPalette", "椭圆"), "buttonEllipse"},
    {InkTool::Text, QT_TRANSLATE_NOOP("ToolPalette", "文字"), "buttonText"},
    {InkTool::Laser, QT_TRANSLATE_NOOP("ToolPalette", "激光笔"), "buttonLaser"},
    {InkTool::StrokeEraser, QT_TRANSLATE_NOOP("ToolPalette", "擦笔画"), "buttonStrokeEraser"},
    {InkTool::AreaEraser, QT_TRANSLATE_NOOP("ToolPalette", "擦区域"), "buttonAreaEraser"},
};

QString swatchStyle(const QColor& colour)
{
    // The swatch is filled with its colour; the checked swatch shows a thicker blue border.
    return QStringLiteral("QPushButton{background:%1;border:2px solid #555;border-radius:6px}"
                          "QPushButton:checked{border:4px solid #1e90ff}")
        .arg(colour.name());
}

} // namespace

const QList<QColor>& ToolPalette::colours()
{
    // A colour's index here is its swatch's id in the colour group, and setColour matches colours
    // exactly against this list.
    static const QList<QColor> list{QColor(230, 0, 0), QColor(255, 140, 0),  QColor(255, 220, 0),
                                    QColor(0, 170, 0), QColor(0, 120, 255),  QColor(140, 0, 200),
                                    QColor(0, 0, 0),   QColor(255, 255, 255)};
    return list;
}

const QList<qreal>& ToolPalette::widths()
{
    // setWidth also matches exactly, so a width outside this list checks no width button.
    static const QList<qreal> list{2, 4, 8, 16};
    return list;
}

QPoint ToolPalette::defaultPosition(const QRect& available, const QSize& size)
{
    // The presenter's toolbar runs along the bottom and the launcher bar sits
    // at the right edge; the left edge above the middle is free of both.
    const int y = available.top() + qMax(0, available.height() / 3 - size.height() / 2);
    return QPoint(available.left(), qMin(y, available.bottom() - size.height()));
}

QPoint ToolPalette::placeOnScreens(const QPoint& wanted, const QSize& size,
                                   const QList<QRect>& screens)
{
    // With no screens known, the wanted position is kept as it is.
    if (screens.isEmpty())
        return wanted;
    const QRect palette(wanted, size);
    const QPoint middle = palette.center();
    const QRect* target = nullptr;
    // If screens overlap and more than one holds the middle, the last one in the list wins.
    for (const QRect& screen : screens)
        if (screen.contains(middle))
            target = &screen;
    if (!target) {
        // The best area starts at 0, so a screen the palette does not overlap at all is never
        // chosen here.
        qint64 bestArea = 0;
        for (const QRect& screen : screens) {
            const QRect common = screen.intersected(palette);
            const qint64 area = qint64(common.width()) * common.height();
            if (area > bestArea) {
                bestArea = area;
                target = &screen;
            }
        }
    }
    if (!target) {
        qint64 bestDistance = std::numeric_limits<qint64>::max();
        for (const QRect& screen : screens) {
            // The point of the screen nearest to the palette's middle. The squared distance is
            // built in 64 bits so large coordinates cannot overflow.
            const QPoint nearest(qBound(screen.left(), middle.x(), screen.right()),
                                 qBound(screen.top(), middle.y(), screen.bottom()));
            const QPoint d = nearest - middle;
            const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
            if (distance < bestDistance) {
                bestDistance = distance;
                target = &screen;
            }
        }
    }
    // Larger than the screen: its top left corner stays on it, where the
    // fold button is.
    return QPoint(qMax(target->left(), qMin(wanted.x(), target->right() + 1 - size.width())),
                  qMax(target->top(), qMin(wanted.y(), target->bottom() + 1 - size.height())));
}

void ToolPalette::keepOnScreens()
{
    // Available geometry leaves out panels and docks that the desktop reserves.
    QList<QRect> screens;
    for (QScreen* screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    const QPoint placed = placeOnScreens(pos(), size(), screens);
    // The window moves only when the placement differs from where it is.
    if (placed != pos())
        move(placed);
}

ToolPalette::ToolPalette(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(tr("画板"));
    setObjectName(QStringLiteral("ToolPalette"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Button minimum sizes come from kButtonSize; checked buttons get a light blue background.
    setStyleSheet(QStringLiteral("ToolPalette{background:#f4f4f4;border:1px solid #888}"
                                 "QPushButton{min-width:%1px;min-height:%1px;font-size:14px}"
                                 "QPushButton:checked{background:#bcd8ff}")
                      .arg(kButtonSize));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(2);

    m_foldButton = new QPushButton(tr("画板"), this);
    m_foldButton->setObjectName(QStringLiteral("buttonFold"));
    m_foldButton->setToolTip(tr("展开或收起工具栏（可拖动）"));
    m_foldButton->setFixedSize(kButtonSize, kButtonSize);
    // A click toggles folding, and the event filter turns presses on this button into drags.
    connect(m_foldButton, &QPushButton::clicked, this, [this] { setFolded(!m_folded); });
    m_foldButton->installEventFilter(this);
    outer->addWidget(m_foldButton);

    // Everything that folding hides lives in m_body.
    m_body = new QWidget(this);
    auto* grid = new QGridLayout(m_body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    outer->addWidget(m_body);

    int row = 0;
    // Row 0 holds mode, undo, redo and clear. Clicking mode only emits ToggleMode; its checked
    // state and text are set again through setDrawMode.
    m_modeButton = addButton(grid, row, 0, tr("绘图"), QStringLiteral("buttonMode"),
                             tr("在鼠标和绘图之间切换 (Ctrl+D；绘图时右键回到鼠标)"));
    m_modeButton->setCheckable(true);
    connect(m_modeButton, &QPushButton::clicked, this,
            [this] { emit actionTriggered(Action::ToggleMode); });
    m_undoButton = addButton(grid, row, 1, tr("撤销"), QStringLiteral("buttonUndo"));
    connect(m_undoButton, &QPushButton::clicked, this,
            [this] { emit actionTriggered(Action::Undo); });
    m_redoButton = addButton(grid, row, 2, tr("重做"), QStringLiteral("buttonRedo"));
    connect(m_redoButton, &QPushButton::clicked, this,
            [this] { emit actionTriggered(Action::Redo); });
    auto* clear = addButton(grid, row, 3, tr("清除"), QStringLiteral("buttonClear"));
    connect(clear, &QPushButton::clicked, this, [this] { emit actionTriggered(Action::Clear); });
    ++row;

    // Tool buttons form one exclusive group, so checking one unchecks the rest.
    m_tools = new QButtonGroup(this);
    int index = 0;
    for (const ToolEntry& entry : kToolEntries) {
        QPushButton* button = addButton(grid, row + index / kColumns, index % kColumns,
                                        tr(entry.text), QString::fromLatin1(entry.name));
        button->setCheckable(true);
        m_tools->addButton(button);
        m_toolButtons.insert(entry.tool, button);
        connect(button, &QPushButton::clicked, this,
                [this, tool = entry.tool] { emit toolChosen(tool); });
        ++index;
    }
    // Ceiling division: (10 + 3) / 4 = 3 rows.
    row += (index + kColumns - 1) / kColumns;

    // Each swatch's group id is its index in colours(), so setColour can find it by that index.
    m_colours = new QButtonGroup(this);
    for (int i = 0; i < colours().size(); ++i) {
        QPushButton* swatch = addButton(grid, row + i / kColumns, i % kColumns, QString(),
                                        QStringLiteral("buttonColour%1").arg(i));
        swatch->setCheckable(true);
        swatch->setStyleSheet(swatchStyle(colours()[i]));
        m_colours->addButton(swatch, i);
        connect(swatch, &QPushButton::clicked, this,
                [this, i] { emit colourChosen(colours()[i]); });
    }
    row += (int(colours().size()) + kColumns - 1) / kColumns;

    m_widths = new QButtonGroup(this);
    // The widths fill one row, each button labelled with its number.
    for (int i = 0; i < widths().size(); ++i) {
        QPushButton* button = addButton(grid, row, i, QStringLiteral("%1").arg(widths()[i]),
                                        QStringLiteral("buttonWidth%1").arg(i), tr("笔画粗细"));
        button->setCheckable(true);
        m_widths->addButton(button, i);
        connect(button, &QPushButton::clicked, this, [this, i] { emit widthChosen(widths()[i]); });
    }
    ++row;

    m_customColour = addButton(grid, row, 0, tr("颜色…"), QStringLiteral("buttonCustomColour"));
    m_customColour->setCheckable(true);
    // The custom-colour button joins the colour group with id colours().size(), 8 here. Picking a
    // swatch unchecks it, and setColour checks it for a colour outside the list.
    m_colours->addButton(m_customColour, int(colours().size()));
    connect(m_customColour, &QPushButton::clicked, this,
            [this] { emit actionTriggered(Action::CustomColour); });
    // Its text follows setInkHidden.
    m_inkButton =
        addButton(grid, row, 1, tr("隐藏"), QStringLiteral("buttonInk"), tr("隐藏或显示笔迹"));
    connect(m_inkButton, &QPushButton::clicked, this,
            [this] { emit actionTriggered(Action::ToggleInk); });
    auto* save = addButton(grid, row, 2, tr("保存"), QStringLiteral("buttonSave"));
    connect(save, &QPushButton::clicked, this, [this] { emit actionTriggered(Action::Save); });
    auto* exit = addButton(grid, row, 3, tr("退出"), QStringLiteral("buttonExit"));
    connect(exit, &QPushButton::clicked, this, [this] { emit actionTriggered(Action::Exit); });
    ++row;

    auto* screen = addButton(grid, row, 0, tr("屏幕"), QStringLiteral("buttonScreenPage"),
                             tr("回到屏幕上的笔迹"));
    connect(screen, &QPushButton::clicked, this,
            [this] { emit actionTriggered(Action::ScreenPage); });
    auto* white = addButton(grid, row, 1, tr("白板"), QStringLiteral("buttonWhiteboard"));
    connect(white, &QPushButton::clicked, this,
            [this] { emit actionTriggered(Action::Whiteboard); });
    auto* black = addButton(grid, row, 2, tr("黑板"), QStringLiteral("buttonBlackboard"));
    connect(black, &QPushButton::clicked, this,
            [this] { emit actionTriggered(Action::Blackboard); });
    // Its text comes only from setPageLabel.
    m_pageLabel = new QLabel(m_body);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    m_pageLabel->setObjectName(QStringLiteral("labelPage"));
    grid->addWidget(m_pageLabel, row, 3);
    ++row;
    auto* previous = addButton(grid, row, 0, tr("上一页"), QStringLiteral("buttonPrevious"));
    connect(previous, &QPushButton::clicked, this,
            [this] { emit actionTriggered(Action::PreviousPage); });
    auto* next = addButton(grid, row, 1, tr("下一页"), QStringLiteral("buttonNext"));
    connect(next, &QPushButton::clicked, this, [this] { emit actionTriggered(Action::NextPage); });

    // Keys for a keyboard beside the panel; none of them is global.
    auto shortcut = [this](const QKeySequence& keys, Action action) {
        // A QShortcut has window context by default, so these keys fire only while the palette's
        // window is active.
        connect(new QShortcut(keys, this), &QShortcut::activated, this,
                [this, action] { emit actionTriggered(action); });
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_D), Action::ToggleMode);
    shortcut(QKeySequence::Undo, Action::Undo);
    shortcut(QKeySequence::Redo, Action::Redo);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), Action::Save);

    // The startup state is the pen, the first colour, width 4, and undo and redo disabled.
    // setChecked does not emit clicked, so none of the signals fire here.
    setTool(InkTool::Pen);
    setColour(colours().first());
    setWidth(4);
    setUndoRedo(false, false);
}

QPushButton* ToolPalette::addButton(QGridLayout* grid, int row, int column, const QString& text,
                                    const QString& name, const QString& tip)
{
    // Parented to m_body so folding hides it. NoFocus means a tap does not take keyboard focus.
    // Each button is 56 by 48.
    auto* button = new QPushButton(text, m_body);
    button->setObjectName(name);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(kButtonSize + 8, kButtonSize);
    if (!tip.isEmpty())
        button->setToolTip(tip);
    grid->addWidget(button, row, column);
    return button;
}

void ToolPalette::setDrawMode(bool drawing)
{
    m_modeButton->setChecked(drawing);
    // The button is labelled with the mode it switches to. The fold button turns pink while
    // drawing, which still shows when the palette is folded.
    m_modeButton->setText(drawing ? tr("鼠标") : tr("绘图"));
    m_foldButton->setStyleSheet(drawing ? QStringLiteral("QPushButton{background:#ffd0d0}")
                                        : QString());
}

void ToolPalette::setTool(InkTool tool)
{
    // A tool with no button leaves the checked button as it is.
    if (QAbstractButton* button = m_toolButtons.value(tool))
        button->setChecked(true);
}

void ToolPalette::setColour(const QColor& colour)
{
    // An unlisted colour checks the custom button and paints it in that colour. A listed colour
    // leaves the custom button's last style in place.
    const int index = int(colours().indexOf(colour));
    if (QAbstractButton* button = m_colours->button(index >= 0 ? index : int(colours().size())))
        button->setChecked(true);
    if (index < 0)
        m_customColour->setStyleSheet(swatchStyle(colour));
}

void ToolPalette::setWidth(qreal width)
{
    const int index = int(widths().indexOf(width));
    // An unlisted width gives index -1, no button has that id, and the previous check stays.
    if (QAbstractButton* button = m_widths->button(index))
        button->setChecked(true);
}

void ToolPalette::setInkHidden(bool hidden)
{
    m_inkButton->setText(hidden ? tr("显示") : tr("隐藏"));
    // The property lets changeEvent restore the right text after a language change.
    m_inkButton->setProperty("inkHidden", hidden);
}

void ToolPalette::setUndoRedo(bool canUndo, bool canRedo)
{
    m_undoButton->setEnabled(canUndo);
    m_redoButton->setEnabled(canRedo);
}

void ToolPalette::setPageLabel(const QString& text)
{
    m_pageLabel->setText(text);
}

void ToolPalette::setFolded(bool folded)
{
    // Repeating the current state changes nothing, so the remembered positions stay.
    if (folded == m_folded)
        return;
    m_folded = folded;
    m_body->setVisible(!folded);
    // adjustSize resizes the window to the fold button alone or to the whole body.
    adjustSize();
    // Folded at x=1900 near a right edge, opening moves the palette to x=1650 to fit. Folding
    // again while it is still at 1650 puts it back at 1900; once dragged, it stays where it is.
    if (folded) {
        // Opened near a screen's edge it moved to fit: folded again it goes
        // back where the teacher left the button, unless dragged meanwhile.
        if (pos() == m_openedAt && m_openedAt != m_foldedAt)
            move(m_foldedAt);
        return;
    }
    // The folded position must be taken before keepOnScreens moves the palette, and the opened one
    // after.
    m_foldedAt = pos();
    keepOnScreens();
    m_openedAt = pos();
}

bool ToolPalette::eventFilter(QObject* watched, QEvent* event)
{
    // The fold button is also the handle the palette is dragged by.
    if (watched == m_foldButton) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // The offset keeps the grab point under the finger while dragging. The press point
            // measures when a drag begins.
            m_dragOffset = mouse->globalPosition().toPoint() - pos();
            m_pressAt = mouse->globalPosition().toPoint();
            m_dragging = false;
            break;
        case QEvent::MouseMove:
            // A drag starts once the left button has moved more than 8 px from the press, so a
            // shaky tap still clicks. After that, every move follows the pointer.
            if ((mouse->buttons() & Qt::LeftButton) &&
                (m_dragging ||
                 (mouse->globalPosition().toPoint() - m_pressAt).manhattanLength() > 8)) {
                m_dragging = true;
                move(mouse->globalPosition().toPoint() - m_dragOffset);
            }
            break;
        case QEvent::MouseButtonRelease:
            // Consuming the release keeps the button from emitting clicked, and setDown clears the
            // pressed look the button would otherwise keep.
            if (m_dragging) {
                // The click that ends a drag does not fold.
                m_foldButton->setDown(false);
                m_dragging = false;
                emit moved();
                return true;
            }
            break;
        default:
            break;
        }
    }
    // Events of other objects and other types go on as usual.
    return QWidget::eventFilter(watched, event);
}

void ToolPalette::changeEvent(QEvent* event)
{
    // The texts must match the constructor's exactly so tr() finds the same translations. An entry
    // with a null text or tip leaves that part alone, because mode and ink texts depend on state
    // and are set below.
    if (event->type() == QEvent::LanguageChange) {
        // The buttons by name, with the texts they were made with.
        static const struct
        {
            const char* name;
            const char* text;
            const char* tip;
        } kTexts[] = {
            {"buttonFold", QT_TR_NOOP("画板"), QT_TR_NOOP("展开或收起工具栏（可拖动）")},
            {"buttonMode", nullptr,
             QT_TR_NOOP("在鼠标和绘图之间切换 (Ctrl+D；绘图时右键回到鼠标)")},
            {"buttonUndo", QT_TR_NOOP("撤销"), nullptr},
            {"buttonRedo", QT_TR_NOOP("重做"), nullptr},
            {"buttonClear", QT_TR_NOOP("清除"), nullptr},
            {"buttonCustomColour", QT_TR_NOOP("颜色…"), nullptr},
            {"buttonInk", nullptr, QT_TR_NOOP("隐藏或显示笔迹")},
            {"buttonSave", QT_TR_NOOP("保存"), nullptr},
            {"buttonExit", QT_TR_NOOP("退出"), nullptr},
            {"buttonScreenPage", QT_TR_NOOP("屏幕"), QT_TR_NOOP("回到屏幕上的笔迹")},
            {"buttonWhiteboard", QT_TR_NOOP("白板"), nullptr},
            {"buttonBlackboard", QT_TR_NOOP("黑板"), nullptr},
            {"buttonPrevious", QT_TR_NOOP("上一页"), nullptr},
            {"buttonNext", QT_TR_NOOP("下一页"), nullptr},
        };
        for (const auto& entry : kTexts) {
            auto* button = findChild<QPushButton*>(QLatin1String(entry.name));
            if (!button)
                continue;
            if (entry.text)
                button->setText(tr(entry.text));
            if (entry.tip)
                button->setToolTip(tr(entry.tip));
        }
        // Tool texts were marked in the ToolPalette context, which is the context tr() uses here.
        for (const ToolEntry& entry : kToolEntries) {
            if (auto* button = findChild<QPushButton*>(QLatin1String(entry.name)))
                button->setText(tr(entry.text));
        }
        // Width buttons show numbers, so only their tooltips change.
        for (QPushButton* button : findChildren<QPushButton*>()) {
            if (button->objectName().startsWith(QLatin1String("buttonWidth")))
                button->setToolTip(tr("笔画粗细"));
        }
        setWindowTitle(tr("画板"));
        // The mode and ink texts are rebuilt from the current checked state and stored property.
        m_modeButton->setText(m_modeButton->isChecked() ? tr("鼠标") : tr("绘图"));
        setInkHidden(m_inkButton->property("inkHidden").toBool());
        // The page label is not translated here; the signal lets the board set it again.
        emit languageChanged();
    }
    QWidget::changeEvent(event);
}
