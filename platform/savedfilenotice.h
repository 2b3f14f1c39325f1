#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

// Tells where a photo, PDF or video just went: a small panel at the top left
// of the screen, in the zoom read-out's red, with the file's name. It is never
// modal and never takes the keyboard, so the lesson goes on under it; it goes
// after ShownMs, though not while the mouse rests on it, and a click on it
// opens the file's folder.
class SavedFileNotice : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ShownMs = 2000;
    // Distance from the screen's edges.
    static constexpr int Margin = 16;

    explicit SavedFileNotice(QWidget* parent = nullptr);

    // Shows the notice for path, or changes it to path and starts the time
    // again while it is up.
    void showFile(const QString& path);
    QString filePath() const { return m_path; }
    QString headline() const { return m_headline; }

signals:
    // A click on the notice: the folder of its file is to be opened.
    void folderRequested(const QString& folder);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont headlineFont() const;
    QFont hintFont() const;

    QString m_path;
    QString m_headline;
    QTimer m_timer;
};

// "照片已保存：NAME", "PDF已保存：NAME" or "录像已保存：NAME", by the file's extension.
QString savedFileHeadline(const QString& path);

// Shows the program's one notice for a file just written; a click opens its
// folder. While the screen recorder runs nothing is shown, so that the notice
// never ends up in a lesson's recording.
void showSavedFileNotice(const QString& path);
