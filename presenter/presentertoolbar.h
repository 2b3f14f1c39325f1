#pragma once

#include <QIcon>

namespace Ui {
class QMainWidget;
}

// The presenter's toolbar: its eighteen buttons in order with their pictures
// and tool tips, and the resolution box, placed by toolbarGeometry for the
// size of the presenter's bottom panel.
class PresenterToolbar
{
public:
    // ui: the presenter's form, set up; it outlives the toolbar.
    explicit PresenterToolbar(Ui::QMainWidget& ui);

    // Places the buttons and the box for the panel's current size and gives
    // the buttons their pictures, sizes and tool tips.
    void layout();

    // The tool tips again, in the language now installed.
    void retranslate();

    // One of the toolbar's pictures, by file name.
    static QIcon icon(const char* file);

private:
    void applyButtonLooks(int iconSize, int buttonSize);

    Ui::QMainWidget& ui;
    // The resolution box's designer height: the toolbar makes it twice that.
    const int m_nComboHeight;
};
