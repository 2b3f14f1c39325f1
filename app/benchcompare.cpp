#include "app/benchcompare.h"

#include "app/divazudarozuizer.h"
#include "compare/qcellitem.h"
#include "compare/qcompareimage.h"

#include <QTimer>

void openCompareForBench(DivazuDarozuizer& launcher)
{
    bool ok = false;
    const int count = qEnvironmentVariableIntValue("DIVAZU_BENCH_COMPARE", &ok);
    void (QCompareImage::*choose)() = nullptr;
    switch (ok ? count : 0) {
    case 1:
        choose = &QCompareImage::on1cell;
        break;
    case 2:
        choose = &QCompareImage::on2cell;
        break;
    case 3:
        choose = &QCompareImage::on3cell;
        break;
    case 4:
        choose = &QCompareImage::on4cell;
        break;
    case 16:
        choose = &QCompareImage::on16cell;
        break;
    default:
        return;
    }
    // After the first pass of the event loop, as a press of the compare button
    // and then of a count button would come.
    QTimer::singleShot(0, &launcher, [&launcher, choose] {
        launcher.OnCompare();
        QCompareImage* compare = launcher.m_pCompareImage;
        if (!compare)
            return;
        (compare->*choose)();
        // Live mode without the camera button's photo: sixteen photos would
        // fill the image folder, and a failed one would stop at a message box.
        for (QCellItem* cell : compare->cells()) {
            cell->m_bCam = true;
            cell->m_bFitPending = true;
        }
    });
}
