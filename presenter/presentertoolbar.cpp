#include "presenter/presentertoolbar.h"

#include "ui_qmainwidget.h"

#include "camera/toolbargeometry.h"
#include "platform/diagnosticlog.h"
#include "resources/bundledpictures.h"

namespace {

struct ToolButton
{
    QPushButton* Ui::QMainWidget::*button;
    const char* icon;
    const char* tooltip;
};

// Left to right; the resolution box stands between Focus and RotLeft.
constexpr ToolButton ToolButtons[ToolbarGeometry::ButtonCount] = {
    {&Ui::QMainWidget::pushButtonAF, "af.png", "自动对焦"},
    {&Ui::QMainWidget::pushButtonSettings, "settings.png", "设置"},
    {&Ui::QMainWidget::pushButtonRealSize, "11.png", "实际大小"},
    {&Ui::QMainWidget::pushButtonFitSize, "fitsrn.png", "全屏"},
    {&Ui::QMainWidget::pushButtonZoomIn, "zoomin.png", "放大"},
    {&Ui::QMainWidget::pushButtonZoomOut, "zoomout.png", "缩小"},
    {&Ui::QMainWidget::pushButtonFocus, "focus.png", "光学变焦"},
    {&Ui::QMainWidget::pushButtonRotLeft, "rotleft.png", "左转"},
    {&Ui::QMainWidget::pushButtonRotRight, "rotright.png", "右转"},
    {&Ui::QMainWidget::pushButtonComp, "comp.png", "同屏对比"},
    {&Ui::QMainWidget::pushButtonCapture, "cap.png", "拍照"},
    {&Ui::QMainWidget::pushButtonRecord, "videoprop.png", "视频属性"},
    {&Ui::QMainWidget::pushButtonLock, "lock.png", "冻结"},
    {&Ui::QMainWidget::pushButtonFullSrn, "full.png", "最大化"},
    {&Ui::QMainWidget::pushButtonMin, "T.png", "文本模式"},
    {&Ui::QMainWidget::pushButtonReadBar, "barcode.png", "二维码识别"},
    {&Ui::QMainWidget::pushButtonSpotlight, "spotlight.png", "聚光灯"},
    {&Ui::QMainWidget::pushButtonNegative, "negative.png", "负片"},
};

} // namespace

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
    if (!g.halved)
        ui.comboBoxRes->resize(3 * g.buttonSize, 2 * m_nComboHeight);
    for (int i = 0; i < ToolbarGeometry::ButtonCount; ++i)
        (ui.*ToolButtons[i].button)->move(g.buttons[std::size_t(i)]);
    ui.comboBoxRes->move(g.combo);
    applyButtonLooks(g.iconSize, g.buttonSize);
}

void PresenterToolbar::applyButtonLooks(int iconSize, int buttonSize)
{
    for (const ToolButton& tool : ToolButtons) {
        QPushButton* button = ui.*tool.button;
        button->setIcon(icon(tool.icon));
        button->setIconSize(QSize(iconSize, iconSize));
        button->setFlat(true);
        button->setFixedSize(buttonSize, buttonSize);
        button->setText(QString());
        button->setToolTip(QString::fromLocal8Bit(tool.tooltip));
    }
    ui.pushButtonMin->setAttribute(Qt::WA_AlwaysShowToolTips);
    ui.pushButtonSubCam->hide();
    ui.pushButtonSwitch->hide();
    ui.pushButtonOpenFolder->hide();
}
