#pragma once

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

// Answers the modal windows the code under test opens, and keeps what they
// showed. A message box is accepted (or closed with done(0), Boxes::Close); a
// file dialog is given `file`, or cancelled while that is empty; any other
// dialog is closed with done(0), any other window closed. arm() answers the
// next modal window, looked for every 20 ms for `tries` times; answerEvery()
// answers each one for as long as the answerer lives.
class ModalAnswerer : public QObject
{
public:
    enum class Boxes
    {
        Accept,
        Close
    };
    explicit ModalAnswerer(Boxes boxes = Boxes::Accept) : m_boxes(boxes) {}

    // The last window answered: its class, its title, and its text (a message
    // box's text, or the plain text of a child named "textEdit").
    QString className;
    QString title;
    QString text;
    bool seen = false;
    // Every window answered, each as "title|text".
    QStringList answered;
    // What a file dialog is given; empty cancels it.
    QString file;

    void arm(int tries = 1500)
    {
        seen = false;
        m_every = false;
        m_tries = tries;
        // The first look comes with the first pass of the modal window's own
        // event loop, before the window has done anything by itself.
        QTimer::singleShot(0, this, [this] { poll(); });
    }
    void disarm() { m_tries = 0; }
    void answerEvery()
    {
        m_every = true;
        m_tries = 1;
        QTimer::singleShot(10, this, [this] { poll(); });
    }

private:
    void poll()
    {
        if (m_tries <= 0)
            return;
        if (QWidget* modal = QApplication::activeModalWidget()) {
            answer(modal);
            if (!m_every)
                return;
        } else if (!m_every && --m_tries <= 0) {
            return;
        }
        QTimer::singleShot(20, this, [this] { poll(); });
    }

    void answer(QWidget* modal)
    {
        className = QLatin1String(modal->metaObject()->className());
        title = modal->windowTitle();
        text.clear();
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            text = box->text();
        else if (QObject* edit = modal->findChild<QObject*>(QStringLiteral("textEdit")))
            text = edit->property("plainText").toString();
        seen = true;
        answered << title + QLatin1Char('|') + text;
        if (auto* box = qobject_cast<QMessageBox*>(modal); box && m_boxes == Boxes::Accept) {
            box->accept();
        } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            if (file.isEmpty()) {
                files->reject();
            } else {
                files->selectFile(file);
                // QDialog's accept: the file dialog's own would check the name first.
                static_cast<QDialog*>(files)->accept();
            }
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->done(0);
        } else {
            modal->close();
        }
    }

    const Boxes m_boxes;
    bool m_every = false;
    int m_tries = 0;
};
