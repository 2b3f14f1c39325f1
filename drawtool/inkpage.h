#pragma once

#include "drawtool/stroke.h"

#include <QVector>
#include <memory>

// One page of ink with its own undo history. Every change is one step:
// adding a stroke, erasing strokes, clearing.
class InkPage
{
public:
    enum class Kind : quint8
    {
        Screen,     // transparent: the ink lies over the live picture
        Whiteboard, // opaque white page
        Blackboard, // opaque dark green-black page
    };

    explicit InkPage(Kind kind = Kind::Screen) : m_kind(kind) {}

    Kind kind() const { return m_kind; }
    QColor background() const;
    const QVector<std::shared_ptr<const Stroke>>& strokes() const { return m_strokes; }
    bool isEmpty() const { return m_strokes.isEmpty(); }

    void add(const Stroke& stroke);
    // Erases the strokes at these indexes as one step; false when none is valid.
    bool erase(QVector<int> indexes);
    // Indexes of the strokes that a circle of radius around point touches.
    QVector<int> strokesAt(const QPointF& point, qreal radius) const;
    // Removes every stroke as one step that undo brings back; false when empty.
    bool clear();

    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }
    bool undo();
    bool redo();

    // Replaces the content without history (a page read back from disk).
    void restore(QVector<std::shared_ptr<const Stroke>> strokes);

private:
    // A step removes strokes (with the indexes they had) and appends others.
    struct Step
    {
        QVector<std::pair<int, std::shared_ptr<const Stroke>>> removed; // ascending indexes
        QVector<std::shared_ptr<const Stroke>> added;
    };
    void apply(const Step& step);
    void revert(const Step& step);
    void record(Step step);

    Kind m_kind;
    QVector<std::shared_ptr<const Stroke>> m_strokes;
    QVector<Step> m_undo;
    QVector<Step> m_redo;
};
