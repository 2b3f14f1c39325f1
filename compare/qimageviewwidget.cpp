#include "compare/qimageviewwidget.h"

#include "compare/comparegeometry.h"
#include "compare/qcompview.h"
#include "resources/bundledpictures.h"
#include "ui_qimageviewwidget.h"
#include "views/qimageitem.h"

#include <QGraphicsScene>
#include <QHideEvent>
#include <QKeyEvent>
#include <QResizeEvent>

QImageViewWidget::QImageViewWidget(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::QImageViewWidget>())
{
    ui->setupUi(this);
    m_pScene = new QGraphicsScene(rect(), this);

    m_pItem = new QImageItem();
    m_pItem->setFlag(QGraphicsItem::ItemIsMovable);
    m_pScene->addItem(m_pItem);
    // Pressing the return icon hides its companion, the viewer.
    m_pReturnItem = new QImageItem(this);
    m_pReturnItem->setPixmap(
        BundledPictures::pixmap(QStringLiteral(":/Resources/images/ret2.png")));
    m_pScene->addItem(m_pReturnItem);
    m_pItem->setTransformationMode(Qt::SmoothTransformation);
    m_pScene->setItemIndexMethod(QGraphicsScene::NoIndex);

    m_pView = new QCompView(this);
    m_pView->setImageItem(m_pItem);
    m_pView->setScene(m_pScene);
    m_pView->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    m_pView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pView->resize(size());
    m_pView->move(0, 0);
    m_pView->show();
    ui->pushButtonClose->raise();

    connect(ui->pushButtonClose, &QPushButton::clicked, this, &QImageViewWidget::OnClose);
}

QImageViewWidget::~QImageViewWidget()
{
    // The scene, and the item with it, may go before the view.
    m_pView->setImageItem(nullptr);
}

void QImageViewWidget::OnClose()
{
    hide();
}

void QImageViewWidget::keyPressEvent(QKeyEvent* event)
{
    // Esc goes back to the comparison window, as the return icon does.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        OnClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QImageViewWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    activateWindow();
}

void QImageViewWidget::setOwnerCell(QWidget* cell)
{
    m_pOwnerCell = cell;
}

QWidget* QImageViewWidget::ownerCell() const
{
    return m_pOwnerCell.data();
}

void QImageViewWidget::showImageFile(const QString& path)
{
    show();
    m_pItem->setPixmap(QPixmap(path));
}

void QImageViewWidget::showFrame(const QPixmap& frame, bool refit)
{
    show();
    m_pItem->setPixmap(frame);
    if (refit)
        fitPicture();
}

void QImageViewWidget::fitPicture()
{
    m_pItem->resetTransform();
    m_pView->resetTransform();
    const QSize picture = m_pItem->pixmap().size();
    const AspectFit fit = aspectFit(picture, m_pView->rect());
    // An empty picture has nothing to fit, and no width to divide by.
    if (!isUsableFit(picture, fit))
        return;
    m_pItem->setOffset(fit.left, fit.top);
    m_pItem->scale(fit.scale, fit.left, fit.top);
    m_pItem->setVisible(true);
    m_pItem->setPos(0, 0);
}

void QImageViewWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = event->size().width();
    const int h = event->size().height();
    m_pScene->setSceneRect(0, 0, w, h);
    m_pView->resize(w - 92, h);
    m_pView->move(40, 0);
    m_pReturnItem->setOffset(w / 2 - 32, h - 60);
    ui->pushButtonClose->move(w - 20, 0);
}

void QImageViewWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Live frames go back to the cell; the viewer still remembers which one it served.
    if (m_pOwnerCell) {
        emit hidden(m_pOwnerCell);
        // The keys go back with the picture: a second Esc leaves the comparison too.
        m_pOwnerCell->window()->activateWindow();
    }
}

void QImageViewWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    }
    QWidget::changeEvent(event);
}
