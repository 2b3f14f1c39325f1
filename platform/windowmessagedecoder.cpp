/*
 * Turns window messages into byte frames and back. encode writes an 8-byte little-endian header of
 * dwData and payload length, then the payload: encode(7, "abc") gives 11 bytes. feed appends
 * incoming bytes to a buffer that next reads from m_pos onward. Consumed bytes are removed only by
 * the next feed, or when next has used up the whole buffer.
 */
#include "platform/windowmessagedecoder.h"

#include <QtEndian>

QByteArray WindowMessageDecoder::encode(quint32 dwData, QByteArrayView data)
{
    QByteArray frame(kHeaderSize, Qt::Uninitialized);
    qToLittleEndian<quint32>(dwData, frame.data());
    qToLittleEndian<quint32>(quint32(data.size()), frame.data() + 4);
    frame.append(data.data(), data.size());
    return frame;
}

void WindowMessageDecoder::feed(QByteArrayView bytes)
{
    if (hasError() || bytes.isEmpty())
        return;
    // Drop what was consumed before growing the buffer, so a long stream of
    // small messages does not accumulate.
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    m_buffer.append(bytes.data(), bytes.size());
}

std::optional<WindowMessage> WindowMessageDecoder::next()
{
    if (hasError() || pendingBytes() < kHeaderSize)
        return std::nullopt;
    const char* header = m_buffer.constData() + m_pos;
    const quint32 dwData = qFromLittleEndian<quint32>(header);
    const quint32 length = qFromLittleEndian<quint32>(header + 4);
    // The length is checked before waiting for the payload, so an oversized length fails as soon
    // as its header arrives; exactly kMaxPayload is still accepted.
    if (length > kMaxPayload) {
        m_error = QStringLiteral("message of %1 bytes exceeds %2").arg(length).arg(kMaxPayload);
        m_buffer.clear();
        m_pos = 0;
        return std::nullopt;
    }
    if (pendingBytes() - kHeaderSize < qsizetype(length))
        return std::nullopt;
    WindowMessage message{dwData, m_buffer.mid(m_pos + kHeaderSize, length)};
    m_pos += kHeaderSize + length;
    if (m_pos == m_buffer.size()) {
        m_buffer.clear();
        m_pos = 0;
    }
    return message;
}
