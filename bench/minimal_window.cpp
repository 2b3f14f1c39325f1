// The start-up reference of bench/run: a Qt Widgets program that shows one
// window and ends after its first paint. Prints the wall clock of that paint
// (milliseconds since the epoch), so the caller can measure from its launch.
#include <QApplication>
#include <QDateTime>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class FirstPaint : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_painted)
            return;
        m_painted = true;
        std::printf("painted %lld\n", QDateTime::currentMSecsSinceEpoch());
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    FirstPaint window;
    window.resize(640, 480);
    window.show();
    return app.exec();
}
