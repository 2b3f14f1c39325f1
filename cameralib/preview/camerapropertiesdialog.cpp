/*
 * Builds one grid row of editors per control the camera reports and keeps the rows in step with
 * the device. build() adds the rows once. Each editor's signal calls apply(), which writes to the
 * device and then has refresh() read every value back. A timer calls refresh() every half second,
 * and once the device is gone refresh() disables all editors and shows a status line. An automatic
 * switch gets no row of its own when its manual control is listed; it becomes a check box in that
 * control's row.
 */
#include "cameralib/preview/camerapropertiesdialog.h"

#include "cameralib/devices/cameracontrolmap.h"
#include "cameralib/devices/cameradevice.h"
#include "cameralib/session/camerasession.h"
#include "cameralib/session/camerasessionprivate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoreApplication>
#include <algorithm>

namespace {

QString displayName(const CameraControlInfo& c)
{
    // Falls back to the control's own name when the map has no label for it.
    const QString chinese = CameraControlMap::label(c.id);
    return chinese.isEmpty() ? c.name : chinese;
}

QString objectNameFor(const char* kind, quint32 id)
{
    // Eight hex digits, zero-padded: kind "slider" with id 0x1234 gives "slider_00001234".
    return QStringLiteral("%1_%2").arg(QLatin1String(kind)).arg(id, 8, 16, QLatin1Char('0'));
}

} // namespace

CameraPropertiesDialog::CameraPropertiesDialog(CameraSession* session, QWidget* parent)
    : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("CameraPropertiesDialog"));
    setWindowTitle(tr("摄像头设置"));
    auto* layout = new QVBoxLayout(this);
    m_grid = new QGridLayout;
    m_grid->setColumnStretch(1, 1);
    layout->addLayout(m_grid);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("labelStatus"));
    m_status->hide();
    layout->addWidget(m_status);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* defaults = buttons->addButton(tr("恢复默认"), QDialogButtonBox::ResetRole);
    defaults->setObjectName(QStringLiteral("pushButtonDefaults"));
    QPushButton* close = buttons->addButton(tr("关闭"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("pushButtonClose"));
    connect(defaults, &QPushButton::clicked, this, &CameraPropertiesDialog::restoreDefaults);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Rows are built before the timer exists, so the first refresh runs from build().
    build();
    // Automatic modes move values on their own (focus settling, exposure).
    m_timer = new QTimer(this);
    m_timer->setInterval(500);
    connect(m_timer, &QTimer::timeout, this, &CameraPropertiesDialog::refresh);
    m_timer->start();
    setMinimumWidth(460);
}

CameraPropertiesDialog::~CameraPropertiesDialog() = default;

CameraDevice* CameraPropertiesDialog::device() const
{
    // Looked up every time: a hot-plug may replace or drop the device while
    // the dialog is open.
    CameraSessionPrivate* d = m_session->d();
    // Null whenever the session reports no device, so every caller checks it.
    return d->isPresent() ? d->device() : nullptr;
}

void CameraPropertiesDialog::build()
{
    CameraDevice* dev = device();
    // With no device when the dialog opens it stays without rows, and the first timer refresh
    // shows only the status line.
    if (!dev)
        return;
    const QList<CameraControlInfo> all = dev->controls();
    for (const CameraControlInfo& c : all)
        addRow(c, all);
    refresh();
}

void CameraPropertiesDialog::addRow(const CameraControlInfo& c, const QList<CameraControlInfo>& all)
{
    const auto has = [&all](quint32 id) {
        return std::any_of(all.begin(), all.end(),
                           [id](const CameraControlInfo& x) { return x.id == id; });
    };
    // An automatic switch whose manual control is listed shows up beside it.
    for (const CameraControlInfo& other : all)
        if (CameraControlMap::autoPartner(other.id) == c.id && other.id != c.id)
            return;

    Row row;
    // A skipped control never reaches this point, so it adds no grid line.
    const int line = m_grid->rowCount();
    row.label = new QLabel(displayName(c), this);
    m_grid->addWidget(row.label, line, 0);
    switch (c.type) {
    case CameraControlInfo::Type::Integer: {
        row.slider = new QSlider(Qt::Horizontal, this);
        row.slider->setObjectName(objectNameFor("slider", c.id));
        row.slider->setRange(c.minimum, c.maximum);
        row.slider->setSingleStep(c.step);
        // A tenth of the range, but at least one step: a range of 0..255 with step 1 gives 25.
        row.slider->setPageStep(std::max(c.step, (c.maximum - c.minimum) / 10));
        row.spin = new QSpinBox(this);
        row.spin->setObjectName(objectNameFor("spin", c.id));
        row.spin->setRange(c.minimum, c.maximum);
        row.spin->setSingleStep(c.step);
        m_grid->addWidget(row.slider, line, 1);
        m_grid->addWidget(row.spin, line, 2);
        const quint32 id = c.id;
        connect(row.slider, &QSlider::valueChanged, this, [this, id](int v) {
            // Looked up at signal time because the row goes into m_rows only at the end of addRow.
            const Row& r = m_rows[id];
            // The blocker keeps the mirrored spin box from firing its own handler, so each change
            // reaches apply() once.
            const QSignalBlocker block(r.spin);
            r.spin->setValue(v);
            apply(id, v);
        });
        connect(row.spin, qOverload<int>(&QSpinBox::valueChanged), this, [this, id](int v) {
            const Row& r = m_rows[id];
            const QSignalBlocker block(r.slider);
            r.slider->setValue(v);
            apply(id, v);
        });
        break;
    }
    case CameraControlInfo::Type::Boolean: {
        row.check = new QCheckBox(this);
        row.check->setObjectName(objectNameFor("check", c.id));
        m_grid->addWidget(row.check, line, 1);
        const quint32 id = c.id;
        connect(row.check, &QCheckBox::toggled, this,
                [this, id](bool on) { apply(id, on ? 1 : 0); });
        break;
    }
    case CameraControlInfo::Type::Menu: {
        row.menu = new QComboBox(this);
        row.menu->setObjectName(objectNameFor("menu", c.id));
        for (const auto& entry : c.menu) {
            const QString chinese = CameraControlMap::menuLabel(c.id, entry.first);
            // Item data holds the device's menu value; apply() and refresh() use it rather than
            // the item index, so values need not run 0..n.
            row.menu->addItem(chinese.isEmpty() ? entry.second : chinese, entry.first);
        }
        // Spans columns 1 and 2, where integer rows put slider and spin box.
        m_grid->addWidget(row.menu, line, 1, 1, 2);
        const quint32 id = c.id;
        // activated fires only on a user's choice, so setCurrentIndex in refresh() writes nothing
        // back.
        connect(row.menu, qOverload<int>(&QComboBox::activated), this,
                [this, id](int i) { apply(id, m_rows[id].menu->itemData(i).toInt()); });
        break;
    }
    case CameraControlInfo::Type::Button: {
        auto* button = new QPushButton(displayName(c), this);
        button->setObjectName(objectNameFor("button", c.id));
        m_grid->addWidget(button, line, 1);
        const quint32 id = c.id;
        // Each click writes 1; restoreDefaults never writes buttons.
        connect(button, &QPushButton::clicked, this, [this, id] { apply(id, 1); });
        break;
    }
    }
    // A zero partner means none; the check box appears only when the device also lists the switch.
    const quint32 autoId = CameraControlMap::autoPartner(c.id);
    if (autoId && has(autoId)) {
        row.autoId = autoId;
        row.automatic = new QCheckBox(tr("自动"), this);
        row.automatic->setObjectName(objectNameFor("auto", c.id));
        m_grid->addWidget(row.automatic, line, 3);
        connect(row.automatic, &QCheckBox::toggled, this, [this, autoId](bool on) {
            CameraDevice* dev = device();
            // Prefers the overload that gets the switch's current info; if the device or that
            // control is gone, only the id is passed.
            const auto a = dev ? dev->control(autoId) : std::nullopt;
            apply(autoId, a ? CameraControlMap::automaticValue(*a, on)
                            : CameraControlMap::automaticValue(autoId, on));
        });
    }
    m_rows.insert(c.id, row);
}

void CameraPropertiesDialog::apply(quint32 id, int value)
{
    if (CameraDevice* dev = device())
        dev->setControl(id, value);
    refresh();
}

void CameraPropertiesDialog::refresh()
{
    CameraDevice* dev = device();
    const QList<CameraControlInfo> all = dev ? dev->controls() : QList<CameraControlInfo>();
    // An empty list stands for a lost device: editors are disabled rather than removed.
    if (all.isEmpty()) {
        for (const Row& row : std::as_const(m_rows))
            for (QWidget* w : {static_cast<QWidget*>(row.slider), static_cast<QWidget*>(row.spin),
                               static_cast<QWidget*>(row.check), static_cast<QWidget*>(row.menu),
                               static_cast<QWidget*>(row.automatic)})
                if (w)
                    w->setEnabled(false);
        m_status->setText(tr("摄像头已断开"));
        m_status->show();
        return;
    }
    QHash<quint32, CameraControlInfo> byId;
    for (const CameraControlInfo& c : all)
        byId.insert(c.id, c);
    for (auto it = m_rows.begin(); it != m_rows.end(); ++it) {
        const Row& row = it.value();
        const auto found = byId.find(it.key());
        // A control the device no longer lists keeps its last shown value and state.
        if (found == byId.end())
            continue;
        const CameraControlInfo& c = *found;
        bool automatic = false;
        if (row.automatic && byId.contains(row.autoId)) {
            automatic = CameraControlMap::isAutomatic(row.autoId, byId[row.autoId].value);
            // Blocked so that setting the box from the device does not write it back.
            const QSignalBlocker block(row.automatic);
            row.automatic->setChecked(automatic);
            row.automatic->setEnabled(!byId[row.autoId].readOnly);
        }
        // A manual editor is greyed out while it is read-only, inactive or under its automatic
        // mode.
        const bool editable = !c.readOnly && !c.inactive && !automatic;
        // Left alone while the user drags, so a timer refresh does not pull the handle back
        // mid-drag; enabling below still runs.
        if (row.slider && !row.slider->isSliderDown()) {
            const QSignalBlocker a(row.slider);
            const QSignalBlocker b(row.spin);
            row.slider->setValue(c.value);
            row.spin->setValue(c.value);
        }
        if (row.slider) {
            row.slider->setEnabled(editable);
            row.spin->setEnabled(editable);
        }
        if (row.check) {
            const QSignalBlocker block(row.check);
            row.check->setChecked(c.value != 0);
            row.check->setEnabled(editable);
        }
        if (row.menu) {
            const QSignalBlocker block(row.menu);
            // findData gives -1 for a value not in the list, which leaves the box showing no item.
            row.menu->setCurrentIndex(row.menu->findData(c.value));
            row.menu->setEnabled(editable);
        }
    }
}

void CameraPropertiesDialog::restoreDefaults()
{
    CameraDevice* dev = device();
    if (!dev)
        return;
    const QList<CameraControlInfo> all = dev->controls();
    // Automatic switches first: a manual value is refused while its
    // automatic mode runs, and defaults usually turn the automatic mode on.
    QList<quint32> switches;
    // Collects the switch id paired with each listed control, whether or not that switch is listed
    // itself.
    for (const CameraControlInfo& c : all)
        if (CameraControlMap::autoPartner(c.id))
            switches.append(CameraControlMap::autoPartner(c.id));
    for (const CameraControlInfo& c : all)
        if (switches.contains(c.id) && !c.readOnly)
            dev->setControl(c.id, c.defaultValue);
    // Read again so inactive flags reflect the switches just reset; buttons are skipped because
    // writing one does what a click does.
    for (const CameraControlInfo& c : dev->controls())
        if (!switches.contains(c.id) && !c.readOnly && !c.inactive &&
            c.type != CameraControlInfo::Type::Button)
            dev->setControl(c.id, c.defaultValue);
    refresh();
}
