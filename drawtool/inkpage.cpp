/*
 * Holds a page's strokes as shared pointers to immutable strokes and keeps undo and redo as lists
 * of steps. Each change builds a Step, applies it with apply and stores it with record, which
 * empties redo and keeps at most 500 steps. undo reverts the last step and moves it to redo; redo
 * applies it again. Reverting needs the stroke list exactly as the step left it, which holds
 * because steps are undone in reverse order.
 */
#include "drawtool/inkpage.h"

#include <algorithm>

namespace {
// Enough for a lesson; the oldest steps go first.
constexpr int kMaxUndoSteps = 500;
} // namespace

QColor InkPage::background() const
{
    switch (m_kind) {
    case Kind::Whiteboard:
        return QColor(255, 255, 255);
    case Kind::Blackboard:
        return QColor(24, 40, 32);
    case Kind::Screen:
        break;
    }
    return Qt::transparent;
}

void InkPage::add(const Stroke& stroke)
{
    Step step;
    step.added << std::make_shared<const Stroke>(stroke);
    apply(step);
    record(std::move(step));
}

bool InkPage::erase(QVector<int> indexes)
{
    // Sorting and dropping duplicates give removed its ascending, unique indexes; out-of-range
    // ones are skipped.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    Step step;
    for (int i : indexes)
        if (i >= 0 && i < m_strokes.size())
            step.removed.append({i, m_strokes[i]});
    if (step.removed.isEmpty())
        return false;
    apply(step);
    record(std::move(step));
    return true;
}

QVector<int> InkPage::strokesAt(const QPointF& point, qreal radius) const
{
    QVector<int> found;
    for (int i = 0; i < m_strokes.size(); ++i)
        if (m_strokes[i]->tool != InkTool::AreaEraser && m_strokes[i]->touches(point, radius))
            found << i;
    return found;
}

bool InkPage::clear()
{
    if (m_strokes.isEmpty())
        return false;
    Step step;
    for (int i = 0; i < m_strokes.size(); ++i)
        step.removed.append({i, m_strokes[i]});
    apply(step);
    record(std::move(step));
    return true;
}

bool InkPage::undo()
{
    if (m_undo.isEmpty())
        return false;
    Step step = m_undo.takeLast();
    revert(step);
    m_redo << std::move(step);
    return true;
}

bool InkPage::redo()
{
    if (m_redo.isEmpty())
        return false;
    Step step = m_redo.takeLast();
    apply(step);
    m_undo << std::move(step);
    return true;
}

void InkPage::restore(QVector<std::shared_ptr<const Stroke>> strokes)
{
    m_strokes = std::move(strokes);
    m_undo.clear();
    m_redo.clear();
}

void InkPage::apply(const Step& step)
{
    // Removing from the highest index down keeps the lower ones valid: removing 0 and 2 from A B C
    // D takes C, then A, leaving B D.
    for (auto it = step.removed.crbegin(); it != step.removed.crend(); ++it)
        m_strokes.removeAt(it->first);
    m_strokes << step.added;
}

void InkPage::revert(const Step& step)
{
    // Added strokes were appended last, so cutting the tail drops them; ascending inserts rebuild
    // positions, B D gets A at 0, then C at 2.
    m_strokes.resize(m_strokes.size() - step.added.size());
    for (const auto& [index, stroke] : step.removed)
        m_strokes.insert(index, stroke);
}

void InkPage::record(Step step)
{
    // A new step discards redo, whose steps were made from a different stroke list.
    m_redo.clear();
    m_undo << std::move(step);
    if (m_undo.size() > kMaxUndoSteps)
        m_undo.removeFirst();
}
