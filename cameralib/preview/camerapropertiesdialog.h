#pragma once

#include <QDialog>

#include <QHash>

class CameraSession;
class CameraDevice;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QSlider;
class QSpinBox;
class QTimer;
struct CameraControlInfo;

// The library's device-settings dialog: every control the camera reports,
// changes applied to the camera at once, automatic modes as a check box
// beside their manual value, and a button that restores the defaults.
class CameraPropertiesDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CameraPropertiesDialog(CameraSession* session, QWidget* parent = nullptr);
    ~CameraPropertiesDialog() override;

    // Back to the device's defaults: automatic modes first, then values.
    void restoreDefaults();

private:
    struct Row
    {
        QLabel* label = nullptr;
        QSlider* slider = nullptr;
        QSpinBox* spin = nullptr;
        QCheckBox* check = nullptr;
        QComboBox* menu = nullptr;
        QCheckBox* automatic = nullptr;
        quint32 autoId = 0;
    };

    // The camera while it is there; null once it is gone.
    CameraDevice* device() const;
    void build();
    void addRow(const CameraControlInfo& c, const QList<CameraControlInfo>& all);
    void apply(quint32 id, int value);
    // Shows the device's values and which controls apply now.
    void refresh();

    CameraSession* const m_session;
    QGridLayout* m_grid = nullptr;
    QLabel* m_status = nullptr;
    QTimer* m_timer = nullptr;
    QHash<quint32, Row> m_rows;
};
