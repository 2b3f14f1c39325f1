#include "compare/qcompareimage.h"

#include "compare/comparecontext.h"
#include "compare/comparegeometry.h"
#include "compare/liveframescaler.h"
#include "compare/qcellitem.h"
#include "compare/qcompview.h"
#include "compare/qimageviewwidget.h"
#include "compare/translatedtooltip.h"
#include "platform/shellopen.h"
#include "resources/bundledpictures.h"
#include "ui_qcompareimage.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QPixmap>
#include <QPointer>

namespace {

const QSize kButtonSize(25, 25);

} // namespace

QCompareImage::QCompareImage(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::QCompareImage>())
{
    ui->setupUi(this);

    const struct
    {
        QPushButton* button;
        const char* icon;
        const char* tip;
        void (QCompareImage::*slot)();
    } counts[] = {
        {ui->pushButton1Cell, ":/Resources/images/1cell.png", QT_TR_NOOP("单画面"),
         &QCompareImage::on1cell},
        {ui->pushButton2Cell, ":/Resources/images/2cell.png", QT_TR_NOOP("两画面对比"),
         &QCompareImage::on2cell},
        {ui->pushButton3Cell, ":/Resources/images/3cell.png", QT_TR_NOOP("三画面对比"),
         &QCompareImage::on3cell},
        {ui->pushButton4Cell, ":/Resources/images/4cell.png", QT_TR_NOOP("四画面对比"),
         &QCompareImage::on4cell},
        {ui->pushButton16Cell, ":/Resources/images/16cell.png", QT_TR_NOOP("十六画面对比"),
         &QCompareImage::on16cell},
    };
    for (const auto& c : counts) {
        c.button->setIcon(BundledPictures::icon(QLatin1String(c.icon)));
        c.button->setIconSize(kButtonSize);
        c.button->setFlat(true);
        c.button->setFixedSize(kButtonSize);
        c.button->setText(QString());
        setTranslatedToolTip(c.button, "QCompareImage", c.tip);
        connect(c.button, &QPushButton::clicked, this, c.slot);
    }
    setTranslatedToolTip(ui->pushButtonBrowser, "QCompareImage", QT_TR_NOOP("选择文件夹"));
    setTranslatedToolTip(ui->pushButtonOpen, "QCompareImage", QT_TR_NOOP("打开文件夹"));
    // Space must not press the last button again; the folder field still
    // takes typing.
    for (QPushButton* button : ui->widget_2->findChildren<QPushButton*>())
        button->setFocusPolicy(Qt::NoFocus);
    connect(ui->pushButtonBrowser, &QPushButton::clicked, this, &QCompareImage::onBrowser);
    connect(ui->pushButtonOpen, &QPushButton::clicked, this, &QCompareImage::onOpen);
}

void QCompareImage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        emit escapePressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

QCompareImage::~QCompareImage()
{
    qDeleteAll(m_listCells);
}

void QCompareImage::layoutCells(int count)
{
    qDeleteAll(m_listCells);
    m_listCells.clear();

    const QList<QRect> places = compareCellRects(count, ui->widget->size());
    for (int i = 0; i < count; ++i) {
        auto* cell = new QCellItem(ui->widget);
        m_listCells.append(cell);
        cell->show();
    }
    for (int i = 0; i < places.size() && i < m_listCells.size(); ++i)
        m_listCells[i]->setGeometry(places[i]);
    for (QCellItem* cell : std::as_const(m_listCells))
        cell->show();
}

void QCompareImage::showStrip(bool show)
{
    ui->widget_2->setVisible(show);
    // The cell area takes its new height now, not on the next pass of the
    // event loop, so that the cells laid out next fill it.
    layout()->activate();
}

void QCompareImage::showCompare(int mode)
{
    if (mode == 0) {
        showStrip(true);
        layoutCells(2);
        show();
    } else if (mode == 1) {
        showStrip(false);
        layoutCells(2);
        show();
        // Showing the window for the first time lays out the count chosen
        // last, which may be a single cell; the pair needs two.
        if (m_listCells.size() < 2)
            layoutCells(2);
        QCellItem* live = m_listCells.at(1);
        live->followCamera(true);
        live->m_bFitPending = true;
        live->showToolbar(false);
        // Last: a failed photo shows a message box, during which a layout may
        // replace the cells.
        m_listCells.at(0)->loadCamCapture();
    }
}

void QCompareImage::updateCamImage(const QPixmap& frame, bool fit)
{
    // Frames handed on before this one reach the screen in every cell first:
    // otherwise a pass forced by the first cell's scene below would show that
    // cell a frame ahead of the others.
    QCoreApplication::sendPostedEvents(window(), QEvent::UpdateRequest);
    // Cells of one size share one scaled copy of the frame.
    LiveFrameScaler scaler(frame);
    QList<QCellItem*> taken;
    for (QCellItem* cell : std::as_const(m_listCells)) {
        if (!cell->m_bCam)
            continue;
        if (cell->m_bFullSrn) {
            if (QImageViewWidget* viewer = compareContext().imageView()) {
                cell->handToViewer(viewer);
                viewer->showFrame(frame, fit);
            }
        } else {
            cell->takeCamImage(scaler);
            taken.append(cell);
        }
    }
    for (QCellItem* cell : std::as_const(taken))
        cell->view()->viewport()->update();
}

void QCompareImage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutCells(m_nCellCount);
}

void QCompareImage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Full screen in place of the presenter: the keys come here, Esc first.
    activateWindow();
    emit visibilityChanged(isVisible());
}

void QCompareImage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Still visible after a spontaneous hide (the window was minimised).
    emit visibilityChanged(isVisible());
}

void QCompareImage::chooseCount(int count)
{
    m_nCellCount = count;
    layoutCells(count);
}

void QCompareImage::on1cell()
{
    chooseCount(1);
}

void QCompareImage::on2cell()
{
    chooseCount(2);
}

void QCompareImage::on3cell()
{
    chooseCount(3);
}

void QCompareImage::on4cell()
{
    chooseCount(4);
}

void QCompareImage::on16cell()
{
    chooseCount(16);
}

void QCompareImage::onBrowser()
{
    m_strPath = QFileDialog::getExistingDirectory(this, tr("请选择目录"), QString(),
                                                  QFileDialog::ShowDirsOnly);
    ui->lineEditPath->setText(m_strPath);
}

void QCompareImage::onOpen()
{
    shellOpen(m_strPath);
}

void QCompareImage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        const QString path = ui->lineEditPath->text();
        ui->retranslateUi(this);
        ui->lineEditPath->setText(path);
        for (QPushButton* button : {ui->pushButton1Cell, ui->pushButton2Cell, ui->pushButton3Cell,
                                    ui->pushButton4Cell, ui->pushButton16Cell})
            button->setText(QString());
        retranslateToolTips(this, "QCompareImage");
    }
    QWidget::changeEvent(event);
}
