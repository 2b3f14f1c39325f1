#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

// A camera fault's notice over the middle of the window whose picture it
// keeps away: a dark box with the text, which never takes the keyboard or
// stops the lesson, and stays until the fault is gone. A window of its own
// (titled WindowTitle) so that it stays above a full-screen picture.
class CameraFaultNotice : public QWidget
{
    Q_OBJECT

public:
    static constexpr int MaxTextWidth = 520;
    static constexpr int Padding = 20;

    explicit CameraFaultNotice(QWidget* over);

    static QString windowTitleText();
    // Shows text over the window (or moves it there again).
    void showText(const QString& text);
    QString text() const { return m_text; }
    // Over the middle of the window again (it may have moved or appeared).
    void place();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_over;
    QString m_text;
};
