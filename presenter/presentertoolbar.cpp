/*
 * Lays out and dresses the presenter's toolbar from one table. The table names each button by a
 * pointer into the generated form, with its picture file and tool tip. layout places each button
 * at the position toolbarGeometry gives its index and places the resolution box. applyButtonLooks
 * then sets the pictures, sizes and tool tips, which retranslate can renew later.
 */
#include "presenter/presentertoolbar.h"

#include "ui_qmainwidget.h"

#include "camera/toolbargeometry.h"
#include "platform/diagnosticlog.h"
#include "resources/bundledpictures.h"

#include <QCoreApplication>

namespace {

struct ToolButton
{
    // A pointer to a member of the form, so one table serves the form through ui.*button.
    QPushButton* Ui::QMainWidget::*button;
    const char* icon;
    const char* tooltip;
};

// Left to right; the resolution box stands between Focus and RotLeft.
constexpr ToolButton ToolButtons[ToolbarGeometry::ButtonCount] = {
    {&Ui::QMainWidget::pushButtonAF, "af.png", QT_TRANSLATE_NOOP("PresenterToolbar", "自动对焦")},
    {&Ui::QMainWidget::pushButtonSettings, "settings.png",
     QT_TRANSLATE_NOOP("PresenterToolbar", "设置")},
    {&Ui::QMainWidget::pushButtonRealSize, "11.png",
     QT_TRANSLATE_NOOP("PresenterToolbar", "实际大小")},
    {&Ui::QMainWidget::pushButtonFitSize, "fitsrn.png",
     QT_TRANSLATE_NOOP("PresenterToolbar", "全屏")},
    {&Ui::QMainWidget::pushButtonZoomIn, "zoomin.png",
     QT_TRANSLATE_NOOP("PresenterToolbar", "放大")},
    {&Ui::QMainWidget::pushButtonZoomOut, "zoomout.png",
     QT_TRANSLATE_NOOP("PresenterToolbar", "缩小")},
    {&Ui::QMainWidget::pushButtonFocus, "focus.png",
     QT_TRANSLATE_NOOP("PresenterToolbar", "光学变焦")},
    {&Ui::QMainWidget::pushButtonRotLeft, "rotleft.png",
     QT_TRANSLATE_NOOP("PresenterToolbar", "左转")},
    {&Ui::QMainWidget::pushButtonRotRight, "rotright.png",
     QT_TRANSLATE_NOOP("PresenterToolbar", "右转")},
    {&Ui::QMainWidget::pushButtonComp, "comp.png",
     QT_TRANSLATE_NOOP("PresenterToolbar", "同屏对比")},
    {&Ui::QMainWidget::pushButtonCapture, "cap.png", QT_TRANSLATE_NOOP("PresenterToolbar", "拍照")},
    {&Ui::QMainWidget::pushButtonRecord, "videoprop.png",
     QT_TRANSLATE_NOOP("PresenterToolbar", "视频属性")},
    {&Ui::QMainWidget::pushButtonLock, "lock.png", QT_TRANSLATE_NOOP("PresenterToolbar", "冻结")},
    {&Ui::QMainWidget::pushButtonFullSrn, "full.png",
     QT_TRANSLATE_NOOP("PresenterToolbar", "最大化")},
    {&Ui::QMainWidget::pushButtonMin, "T.png", QT_TRANSLATE_NOOP("PresenterToolbar", "文本模式")},
    {&Ui::QMainWidget::pushButtonReadBar, "barcode.png",
     QT_TRANSLATE_NOOP("PresenterToolbar", "二维码识别")},
    {&Ui::QMainWidget::pushButtonSpotlight, "spotlight.png",
     QT_TRANSLATE_NOOP("PresenterToolbar", "聚光灯")},
    {&Ui::QMainWidget::pushButtonNegative, "negative.png",
     QT_TRANSLATE_NOOP("PresenterToolbar", "负片")},
};

} // namespace

// The box's designer height is read once here, before layout resizes the box, so each layout makes
// it twice that height instead of doubling it again.
PresenterToolbar::PresenterToolbar(Ui::QMainWidget& form)
    : ui(form), m_nComboHeight(form.comboBoxRes->height())
{}

QIcon PresenterToolbar::icon(const char* file)
{
    return BundledPictures::icon(QStringLiteral(":/Resources/images/") + QLatin1String(file));
}

void PresenterToolbar::layout()
{
    const ToolbarGeometry g = toolbarGeometry(ui.widgetPanel->width(), ui.widgetPanel->height());
    WriteLog("m_nIconSize = %d m_nButtonSize = %d", g.iconSize, g.buttonSize);
    // When the geometry is halved, the box keeps the size it already has.
    if (!g.halved)
        ui.comboBoxRes->resize(3 * g.buttonSize, 2 * m_nComboHeight);
    // Entry i goes to g.buttons[i], so the table's order must match the order of the positions
    // toolbarGeometry returns.
    for (int i = 0; i < ToolbarGeometry::ButtonCount; ++i)
        (ui.*ToolButtons[i].button)->move(g.buttons[std::size_t(i)]);
    ui.comboBoxRes->move(g.combo);
    applyButtonLooks(g.iconSize, g.buttonSize);
}

void PresenterToolbar::retranslate()
{
    // The tool tips were marked with QT_TRANSLATE_NOOP under the context "PresenterToolbar", so
    // this lookup must use that same context to find their translations.
    for (const ToolButton& tool : ToolButtons)
        (ui.*tool.button)
            ->setToolTip(QCoreApplication::translate("PresenterToolbar", tool.tooltip));
}

void PresenterToolbar::applyButtonLooks(int iconSize, int buttonSize)
{
    for (const ToolButton& tool : ToolButtons) {
        QPushButton* button = ui.*tool.button;
        button->setIcon(icon(tool.icon));
        button->setIconSize(QSize(iconSize, iconSize));
        button->setFlat(true);
        button->setFixedSize(buttonSize, buttonSize);
        // Each button shows only its picture.
        button->setText(QString());
    }
    retranslate();
    // The text-mode button shows its tool tip even while the window is inactive. The three buttons
    // that are not in the table are hidden on every layout.
    ui.pushButtonMin->setAttribute(Qt::WA_AlwaysShowToolTips);
    ui.pushButtonSubCam->hide();
    ui.pushButtonSwitch->hide();
    ui.pushButtonOpenFolder->hide();
}
