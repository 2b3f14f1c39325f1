#pragma once

#include "screencap/screenrecorder.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>

class AudioCapture;
class CountdownOverlay;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class RecordingTimer;
class RegionPicker;

// The screen recorder's control window, titled "ScreenCap" (the address of
// its window messages): what to record, the sound sources with their level
// meters, start with a countdown, pause, stop, elapsed time and file size.
// While recording it folds into a small timer.
class ScreenCapWindow : public QWidget
{
    Q_OBJECT

public:
    // audio may be unopened (no sound server); captureFolder is where
    // recordings go.
    ScreenCapWindow(std::unique_ptr<AudioCapture> audio, const QString& captureFolder,
                    QWidget* parent = nullptr);
    ~ScreenCapWindow() override;

    // "Start", "Pause", "Resume", "Stop", "Exit", and "Show" from a second copy.
    void handleMessage(const QByteArray& data);

    // Starts at once, without the countdown; false with a notice shown when
    // the recording cannot start.
    bool startRecording();
    void pauseRecording();
    void resumeRecording();
    void stopRecording();

    ScreenRecorder* recorder() { return &m_recorder; }
    QRect chosenRegion() const { return m_region; }
    void setChosenRegion(const QRect& region); // empty: the whole screen
    QString lastFile() const { return m_lastFile; }
    QString notice() const;

signals:
    void exitRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Shows the texts again in the language just chosen.
    void changeEvent(QEvent* event) override;

private:
    void startClicked();
    void areaChosen(int index);
    void showPicker(int mode);
    void updateFigures();
    void updateLevels();
    void recorderStateChanged(ScreenRecorder::State state);
    void recordingFinished(const QString& path);
    void recordingFailed(const QString& reason);
    void showTimer();
    // The line below the sound's own notices; line makes it again in the
    // language of the moment.
    void setNotice(std::function<QString()> line);
    void setNotice(const QString& text);
    void showNotice();
    void checkSilentSources();
    QString soundNotice() const;

    std::unique_ptr<AudioCapture> m_audio;
    QString m_captureFolder;
    ScreenRecorder m_recorder;
    QRect m_region;

    QComboBox* m_area;
    QLabel* m_areaText;
    QComboBox* m_rate;
    QCheckBox* m_microphone;
    QProgressBar* m_microphoneLevel;
    QCheckBox* m_systemSound;
    QProgressBar* m_systemSoundLevel;
    QLabel* m_notice;
    std::function<QString()> m_noticeLine;
    QPushButton* m_start;
    QPushButton* m_pause;
    QPushButton* m_stop;
    QLabel* m_elapsed;
    QLabel* m_size;
    QPushButton* m_openFolder;
    QPushButton* m_play;
    QTimer* m_figuresTimer;
    QTimer* m_levelTimer;
    CountdownOverlay* m_countdown;
    RecordingTimer* m_timer;
    QPointer<RegionPicker> m_picker;
    QString m_lastFile;
    QString m_failure;
    bool m_exitAfterStop = false;
};
