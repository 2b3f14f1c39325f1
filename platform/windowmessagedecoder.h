#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// One window message: u32 dwData, u32 cbData, then cbData bytes, little-endian.
struct WindowMessage
{
    quint32 dwData = 0;
    QByteArray data;
};

// Cuts a byte stream into window messages. A length beyond kMaxPayload puts
// the decoder into the error state for good: the stream cannot be trusted to
// find the next message boundary.
class WindowMessageDecoder
{
public:
    static constexpr quint32 kMaxPayload = 64 * 1024;
    static constexpr int kHeaderSize = 8;

    static QByteArray encode(quint32 dwData, QByteArrayView data);

    void feed(QByteArrayView bytes);
    // The next complete message, if one is buffered.
    std::optional<WindowMessage> next();

    bool hasError() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    // Bytes of a message that has not arrived whole yet.
    qsizetype pendingBytes() const { return m_buffer.size() - m_pos; }

private:
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    QString m_error;
};
