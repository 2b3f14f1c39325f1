#include "platform/privateprofile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <optional>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

QByteArrayView trimmed(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && qstrnicmp(a.data(), a.size(), b.data(), b.size()) == 0;
}

// One line of the file without its line end.
struct Line
{
    qsizetype begin = 0; // offset of the first byte
    qsizetype end = 0;   // offset after the last byte before the line end
    qsizetype next = 0;  // offset of the following line
};

class LineReader
{
public:
    explicit LineReader(QByteArrayView text) : m_text(text) {}

    std::optional<Line> next()
    {
        if (m_pos >= m_text.size())
            return std::nullopt;
        Line line;
        line.begin = m_pos;
        const qsizetype newline = m_text.indexOf('\n', m_pos);
        line.next = newline < 0 ? m_text.size() : newline + 1;
        line.end = newline < 0 ? m_text.size() : newline;
        if (line.end > line.begin && m_text[line.end - 1] == '\r')
            --line.end;
        m_pos = line.next;
        return line;
    }

private:
    QByteArrayView m_text;
    qsizetype m_pos = 0;
};

// The section name of a "[name]" line, or nullopt for any other line.
std::optional<QByteArrayView> sectionName(QByteArrayView line)
{
    line = trimmed(line);
    if (!line.startsWith('['))
        return std::nullopt;
    line = line.sliced(1);
    const qsizetype close = line.indexOf(']');
    return trimmed(close < 0 ? line : line.first(close));
}

struct KeyLine
{
    QByteArrayView key;
    QByteArrayView value;
};

// "key = value"; comments (";") and lines without "=" are not keys.
std::optional<KeyLine> keyLine(QByteArrayView line)
{
    const QByteArrayView content = trimmed(line);
    if (content.isEmpty() || content.startsWith(';'))
        return std::nullopt;
    const qsizetype equals = content.indexOf('=');
    if (equals < 0)
        return std::nullopt;
    return KeyLine{trimmed(content.first(equals)), trimmed(content.sliced(equals + 1))};
}

QByteArray unquoted(QByteArrayView value)
{
    // Values end at a NUL like the C strings they were.
    const qsizetype nul = value.indexOf('\0');
    if (nul >= 0)
        value = trimmed(value.first(nul));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    return value.toByteArray();
}

// Where things are in the file for one section and key.
struct Location
{
    bool sectionFound = false;
    bool keyFound = false;
    Line keyLine;           // the key's line when keyFound
    QByteArrayView value;   // its raw value when keyFound
    qsizetype insertAt = 0; // after the section's last non-blank line
};

Location locate(QByteArrayView text, QByteArrayView section, QByteArrayView key)
{
    Location where;
    LineReader reader(text);
    bool inSection = false;
    while (const std::optional<Line> line = reader.next()) {
        const QByteArrayView content = text.sliced(line->begin, line->end - line->begin);
        if (const std::optional<QByteArrayView> name = sectionName(content)) {
            if (inSection)
                break; // only the first section of that name counts
            if (sameName(*name, section)) {
                inSection = true;
                where.sectionFound = true;
                where.insertAt = line->next;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (!trimmed(content).isEmpty())
            where.insertAt = line->next;
        if (const std::optional<KeyLine> entry = keyLine(content);
            entry && sameName(entry->key, key)) {
            where.keyFound = true;
            where.keyLine = *line;
            where.value = entry->value;
            return where;
        }
    }
    return where;
}

std::optional<QByteArray> readFile(const QString& path)
{
    const QFileInfo info(path);
    // Only plain files: a folder or a pipe in its place must not block or fail loudly.
    if (!info.isFile() || info.size() > PrivateProfile::kMaxFileSize)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reading by the size just seen keeps every lookup from reserving the
    // whole limit; a file that grew meanwhile is read on, up to the limit.
    QByteArray text = file.read(info.size() + 1);
    while (!file.atEnd() && text.size() <= PrivateProfile::kMaxFileSize) {
        const QByteArray more = file.read(64 * 1024);
        if (more.isEmpty())
            break;
        text += more;
    }
    if (text.size() > PrivateProfile::kMaxFileSize)
        return std::nullopt;
    return text;
}

bool validName(QByteArrayView name)
{
    return !name.isEmpty() && !name.contains('\n') && !name.contains('\r') &&
           !name.contains('\0') && !name.contains('=') && !name.contains(']');
}

} // namespace

PrivateProfile::Value PrivateProfile::lookup(const QString& path, QByteArrayView section,
                                             QByteArrayView key)
{
    const std::optional<QByteArray> text = readFile(path);
    if (!text)
        return {};
    const Location where = locate(*text, trimmed(section), trimmed(key));
    if (!where.keyFound)
        return {};
    return {true, unquoted(where.value)};
}

QByteArray PrivateProfile::readString(const QString& path, QByteArrayView section,
                                      QByteArrayView key, const QByteArray& defaultValue,
                                      int bufferSize)
{
    if (bufferSize <= 0)
        return {};
    const Value value = lookup(path, section, key);
    const QByteArray& result = value.found ? value.text : defaultValue;
    return result.left(bufferSize - 1);
}

bool PrivateProfile::writeString(const QString& path, QByteArrayView section, QByteArrayView key,
                                 QByteArrayView value)
{
    section = trimmed(section);
    key = trimmed(key);
    if (!validName(section) || !validName(key) || value.contains('\n') || value.contains('\r') ||
        value.contains('\0'))
        return false;

    QByteArray text;
    const QFileInfo info(path);
    if (info.exists()) {
        std::optional<QByteArray> old = readFile(path);
        if (!old)
            return false; // never replace what could not be read
        text = std::move(*old);
    }

    // New lines follow the file's own line end.
    const qsizetype firstNewline = text.indexOf('\n');
    const QByteArray eol =
        firstNewline > 0 && text[firstNewline - 1] == '\r' ? QByteArray("\r\n") : QByteArray("\n");

    const Location where = locate(text, section, key);
    if (where.keyFound) {
        // Keep the key as spelled in the file and the line's own line end.
        const QByteArrayView line = QByteArrayView(text).sliced(
            where.keyLine.begin, where.keyLine.end - where.keyLine.begin);
        const QByteArrayView spelled = keyLine(line)->key;
        QByteArray replacement = spelled.toByteArray() + '=' + value.toByteArray();
        text.replace(where.keyLine.begin, where.keyLine.end - where.keyLine.begin, replacement);
    } else if (where.sectionFound) {
        QByteArray entry = key.toByteArray() + '=' + value.toByteArray() + eol;
        if (where.insertAt > 0 && text[where.insertAt - 1] != '\n')
            entry.prepend(eol);
        text.insert(where.insertAt, entry);
    } else {
        if (!text.isEmpty() && !text.endsWith('\n'))
            text.append(eol);
        text.append('[' + section.toByteArray() + ']' + eol);
        text.append(key.toByteArray() + '=' + value.toByteArray() + eol);
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // commit() reports success even when the buffered bytes could not all be
    // written (a full disk would leave a cut file), so the flush is checked first.
    if (file.write(text) != text.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
