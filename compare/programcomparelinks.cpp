// Apart from compareLinks() so that the comparison windows can be linked
// without the presenter and the launcher; only the launcher calls this.
#include "app/divazudarozuizer.h"
#include "compare/comparelinks.h"
#include "presenter/qmainwidget.h"
#include "views/qimageviewwidget.h"

CompareLinks programCompareLinks()
{
    CompareLinks links;
    links.presenterExists = [] { return g_pMainWidget != nullptr; };
    links.takePhoto = [] { return g_pMainWidget ? g_pMainWidget->takePhoto() : QString(); };
    links.presenterRotation = [] { return g_pMainWidget ? g_pMainWidget->currentRotation() : 0; };
    links.imageFolder = [] { return g_pVisualizer ? g_pVisualizer->m_strImagePath : QString(); };
    links.imageView = []() -> QImageViewWidget* {
        return g_pVisualizer ? g_pVisualizer->m_pImageView.data() : nullptr;
    };
    links.liveFrame = []() -> QPixmap {
        if (!g_pMainWidget)
            return {};
        const QPixmap frame = g_pMainWidget->currentPixmap();
        return frame.size() == g_pMainWidget->frameSize() ? frame : QPixmap();
    };
    return links;
}
