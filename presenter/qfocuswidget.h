#pragma once

#include <QWidget>
#include <memory>

class OpticalZoomControl;

namespace Ui {
class QFocusWidget;
}

// The optical zoom strip that floats above the presenter: a slider between
// "-" and "+", the value, and an automatic check box. Every change goes to
// the main head at once.
class QFocusWidget : public QWidget
{
    Q_OBJECT

public:
    // Works on the presenter's main head.
    explicit QFocusWidget(QWidget* parent = nullptr);
    QFocusWidget(QWidget* parent, std::unique_ptr<OpticalZoomControl> control);
    ~QFocusWidget() override;

    int value() const { return m_nValue; }

public slots:
    void onSub();
    void onAdd();
    void onValueChanged(int value);
    void onAutoFocus();
    void onSliderReleased();

protected:
    // Shows the texts again in the language just chosen.
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setupZoomButtons();
    void stepTo(int value);

    std::unique_ptr<Ui::QFocusWidget> ui;
    std::unique_ptr<OpticalZoomControl> m_control;
    int m_nValue = 0;
    int m_nStep = 1;
};
