#include "presenter/qfocuswidget.h"

#include "ui_qfocuswidget.h"

#include "cameralib/cameralib.h"
#include "presenter/opticalzoomcontrol.h"
#include "resources/bundledpictures.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QSignalBlocker>

namespace {

// The slider spans the camera's zoom range. A camera that reports no usable
// range gets 1 to 10, the range of the document cameras this panel was made for.
constexpr int FallbackMin = 1;
constexpr int FallbackMax = 10;

void setupZoomButton(QPushButton* button, const char* icon, const char* tooltip)
{
    button->setFlat(true);
    button->setIcon(
        BundledPictures::icon(QStringLiteral(":/Resources/images/") + QLatin1String(icon)));
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(26, 26);
    button->setText(QString());
    button->setToolTip(QCoreApplication::translate("QFocusWidget", tooltip));
}

} // namespace

QFocusWidget::QFocusWidget(QWidget* parent)
    : QFocusWidget(parent, std::make_unique<OpticalZoomControl>())
{}

QFocusWidget::QFocusWidget(QWidget* parent, std::unique_ptr<OpticalZoomControl> control)
    : QWidget(parent), ui(std::make_unique<Ui::QFocusWidget>()), m_control(std::move(control))
{
    ui->setupUi(this);
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setupZoomButtons();

    connect(ui->pushButtonSub, &QPushButton::clicked, this, &QFocusWidget::onSub);
    connect(ui->pushButtonAdd, &QPushButton::clicked, this, &QFocusWidget::onAdd);
    connect(ui->checkBoxAuto, &QCheckBox::clicked, this, &QFocusWidget::onAutoFocus);
    connect(ui->horizontalSlider, &QSlider::sliderReleased, this, &QFocusWidget::onSliderReleased);
    connect(ui->horizontalSlider, &QSlider::valueChanged, this, &QFocusWidget::onValueChanged);
}

QFocusWidget::~QFocusWidget() = default;

void QFocusWidget::setupZoomButtons()
{
    setupZoomButton(ui->pushButtonSub, "minus.png", QT_TR_NOOP("缩小"));
    setupZoomButton(ui->pushButtonAdd, "add.png", QT_TR_NOOP("放大"));
}

void QFocusWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    const int min = m_control->query(CameraSelectMin);
    const int max = m_control->query(CameraSelectMax);
    const int current = m_control->query(CameraSelectCurrent);
    const int step = m_control->query(CameraSelectStep);

    QSlider* slider = ui->horizontalSlider;
    {
        // A new range may move the slider; that is no setting of the user's.
        const QSignalBlocker blocker(slider);
        if (min < max)
            slider->setRange(min, max);
        else
            slider->setRange(FallbackMin, FallbackMax);
        slider->setSingleStep(qMax(step, 1));
    }
    m_nStep = qMax(step, 1);
    slider->setEnabled(true);
    ui->pushButtonSub->setEnabled(true);
    ui->pushButtonAdd->setEnabled(true);
    ui->checkBoxAuto->setChecked(false);

    // Moving the slider sends its value. A current value outside the range is
    // clamped by the slider and must reach the camera even when the slider
    // already stood at that end.
    const int before = slider->value();
    slider->setValue(current);
    m_nValue = slider->value();
    ui->lineEditVal->setText(QString::number(m_nValue));
    if (m_nValue == before && m_nValue != current)
        onValueChanged(m_nValue);
}

void QFocusWidget::stepTo(int value)
{
    // The slider's range is where the camera's bounds apply.
    const QSlider* slider = ui->horizontalSlider;
    m_nValue = qBound(slider->minimum(), value, slider->maximum());
    ui->horizontalSlider->setValue(m_nValue);
}

void QFocusWidget::onSub()
{
    stepTo(m_nValue - m_nStep);
}

void QFocusWidget::onAdd()
{
    stepTo(m_nValue + m_nStep);
}

void QFocusWidget::onValueChanged(int)
{
    m_nValue = ui->horizontalSlider->value();
    ui->lineEditVal->setText(QString::number(m_nValue));
    m_control->set(m_nValue, ui->checkBoxAuto->isChecked());
}

void QFocusWidget::onAutoFocus()
{
    const bool automatic = ui->checkBoxAuto->isChecked();
    ui->horizontalSlider->setEnabled(!automatic);
    ui->pushButtonSub->setEnabled(!automatic);
    ui->pushButtonAdd->setEnabled(!automatic);
    m_control->set(m_nValue, automatic);
}

void QFocusWidget::onSliderReleased()
{
    // The value went to the camera while the slider was dragged.
}

void QFocusWidget::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    onValueChanged(ui->horizontalSlider->value());
}

void QFocusWidget::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void QFocusWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        setupZoomButtons();
    }
    QWidget::changeEvent(event);
}
