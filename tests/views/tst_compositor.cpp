/*
 * Checks that compositorRunning and overlayParent follow the owner of the screen's _NET_WM_CM_S
 * selection. A second X connection plays the compositing manager: it creates an input-only window
 * and takes that selection. Disconnecting it gives the selection up. With no owner, overlayParent
 * returns the widget it was given; with an owner, it returns null.
 */
#include "views/compositor.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtTest>

#include <cstdlib>
#include <xcb/xcb.h>

// Runs on a bare X server: a compositing manager is faked by taking its selection.
class TestCompositor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void followsTheSelectionOwner();
};

void TestCompositor::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
}

void TestCompositor::followsTheSelectionOwner()
{
    QWidget presenter;
    QVERIFY(!compositorRunning());
    QCOMPARE(overlayParent(&presenter), &presenter);

    int screenNumber = 0;
    xcb_connection_t* manager = xcb_connect(nullptr, &screenNumber);
    QVERIFY(!xcb_connection_has_error(manager));
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(manager));
    // Steps to the screen the connection reported, so the selection name matches that screen's
    // number.
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t window = xcb_generate_id(manager);
    xcb_create_window(manager, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        manager, xcb_intern_atom(manager, 0, name.size(), name.constData()), nullptr);
    QVERIFY(atom);
    xcb_set_selection_owner(manager, window, atom->atom, XCB_CURRENT_TIME);
    // Asking for the owner is a round trip, which makes sure the server has handled the set-owner
    // request before the check below.
    std::free(xcb_get_selection_owner_reply(manager, xcb_get_selection_owner(manager, atom->atom),
                                            nullptr));
    std::free(atom);

    QVERIFY(compositorRunning());
    QCOMPARE(overlayParent(&presenter), nullptr);

    xcb_disconnect(manager);
    // The selection is released when the connection closes, and the program learns of it later, so
    // the check is polled.
    QTRY_VERIFY(!compositorRunning());
}

QTEST_MAIN(TestCompositor)
#include "tst_compositor.moc"
