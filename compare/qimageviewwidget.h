#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

class QGraphicsScene;
class QImageItem;
class QCompView;

namespace Ui {
class QImageViewWidget;
}

// The full-screen image viewer: a comparison cell shows its picture, or its
// live frames, over the whole screen here. The user zooms and drags the
// picture and leaves by the return icon at the bottom or the "X" at the top
// right; leaving hands the live frames back to the cell it served (hidden).
class QImageViewWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QImageViewWidget(QWidget* parent = nullptr);
    ~QImageViewWidget() override;

    // Shows the window with the picture of `path`, under the zoom, turn and
    // position the picture item already has.
    void showImageFile(const QString& path);
    // Shows the window with one live frame; `refit` places it anew.
    void showFrame(const QPixmap& frame, bool refit);

    // The cell whose picture is shown; hiding the viewer tells it. Guarded:
    // a cell deleted by a new layout reads as null.
    void setOwnerCell(QWidget* cell);
    QWidget* ownerCell() const;

    QCompView* view() const { return m_pView; }
    QImageItem* imageItem() const { return m_pItem; }
    QImageItem* returnItem() const { return m_pReturnItem; }

signals:
    // The viewer was hidden while it served ownerCell.
    void hidden(QWidget* ownerCell);

public slots:
    void OnClose();

protected:
    // Shows the texts again in the language just chosen.
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fitPicture();

    std::unique_ptr<Ui::QImageViewWidget> ui;
    QPointer<QWidget> m_pOwnerCell;
    QCompView* m_pView = nullptr;
    // Both items are owned by the scene.
    QImageItem* m_pItem = nullptr;
    QGraphicsScene* m_pScene = nullptr;
    QImageItem* m_pReturnItem = nullptr;
};
