#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <memory>

class QCellItem;
class QPixmap;

namespace Ui {
class QCompareImage;
}

// The full-screen comparison window: 1, 2, 3, 4 or 16 cells side by side or
// in a grid above a strip of count buttons and a folder field. It lays the
// cells out, forwards live frames to the cells in camera mode (visible or
// not) and opens a chosen folder.
class QCompareImage : public QWidget
{
    Q_OBJECT

public:
    explicit QCompareImage(QWidget* parent = nullptr);
    ~QCompareImage() override;

    // Throws the current cells away, with their pictures, and places `count` new ones.
    void layoutCells(int count);
    // mode 0: two empty cells under the strip; mode 1: a fresh still beside
    // the live picture, no strip. Other modes do nothing.
    void showCompare(int mode);
    // Receives every presenter frame, visible or not; `fit` is the
    // presenter's size-changed flag, used by the full-screen viewer only.
    void updateCamImage(const QPixmap& frame, bool fit);

    const QList<QCellItem*>& cells() const { return m_listCells; }
    int cellCount() const { return m_nCellCount; }
    QString path() const { return m_strPath; }

signals:
    // The window was shown or hidden: while it is shown, the cells zoom into
    // whole frames by themselves.
    void visibilityChanged(bool visible);
    // Esc: the teacher wants to go back to where they came from.
    void escapePressed();

public slots:
    void on1cell();
    void on2cell();
    void on3cell();
    void on4cell();
    void on16cell();
    void onBrowser();
    void onOpen();

protected:
    // Shows the texts again in the language just chosen.
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void chooseCount(int count);
    void showStrip(bool show);

    std::unique_ptr<Ui::QCompareImage> ui;
    // Children of the cell area, in placement order.
    QList<QCellItem*> m_listCells;
    // The count last chosen with a count button; a resize lays out this many.
    int m_nCellCount = 2;
    // The folder chosen with the browse button; text typed into the field is not read.
    QString m_strPath;
};
