#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QVector>

// A system-wide Ctrl+Shift+<key> grabbed on the X11 root window. Where it
// cannot be had (another program holds it, or the session is not X11) the
// object exists but never fires; isActive() tells which.
class GlobalHotKey : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    // keysym: an X11 keysym such as 'q' (0x71).
    explicit GlobalHotKey(unsigned int keysym, QObject* parent = nullptr);
    ~GlobalHotKey() override;

    bool isActive() const { return !m_keycodes.isEmpty(); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void activated();

private:
    void release();

    void* m_connection = nullptr; // xcb_connection_t*
    quint32 m_root = 0;
    QVector<quint8> m_keycodes;
};
