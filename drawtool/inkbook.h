#pragma once

#include "drawtool/inkpage.h"

#include <QByteArray>
#include <QVector>
#include <optional>

// All the board's pages: the screen page (index 0, ink over the live picture)
// and the white- and blackboard pages after it, in the order they were opened.
class InkBook
{
public:
    InkBook();

    int pageCount() const { return int(m_pages.size()); }
    int currentIndex() const { return m_current; }
    InkPage& current() { return m_pages[m_current]; }
    const InkPage& current() const { return m_pages[m_current]; }
    const InkPage& page(int index) const { return m_pages[index]; }
    bool onScreenPage() const { return m_current == 0; }

    void showScreen() { m_current = 0; }
    // Goes to the newest board page of that kind, opening one if there is none.
    void openBoard(InkPage::Kind kind);
    // On a board page: the next one, a new page of the same kind after the last.
    void nextPage();
    void previousPage();

    // The pages and their strokes, without undo history.
    QByteArray serialize() const;
    // nullopt when the bytes are not a book this program wrote (or are damaged).
    static std::optional<InkBook> deserialize(const QByteArray& bytes);

private:
    QVector<InkPage> m_pages;
    int m_current = 0;
};
