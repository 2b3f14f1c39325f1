/*
 * Runs the control window for screen recording. The user picks full screen, a dragged rectangle or
 * a clicked window, plus a frame rate and sound sources; Start then hides the window and plays a
 * countdown. When the countdown ends, sources that stayed silent are reported and the
 * ScreenRecorder starts. From then on, its stateChanged, firstFrameWritten, failed and finished
 * signals drive the buttons, the floating RecordingTimer and the final notice. The same commands
 * can also arrive as text through handleMessage. m_exitAfterStop ties closing and Exit to the
 * finished signal, so a running recording is finished before exitRequested is emitted.
 */
#include "screencap/screencapwindow.h"

#include "platform/diagnosticlog.h"
#include "platform/shellopen.h"
#include "screencap/audiocapture.h"
#include "screencap/countdownoverlay.h"
#include "screencap/displaysession.h"
#include "screencap/recordingtimer.h"
#include "screencap/regiongeometry.h"
#include "screencap/regionpicker.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A source whose loudest sample in the check stays below this is silent.
constexpr float kSilence = 0.002f;
constexpr int kCountdownSeconds = 3;

// A thin bar with range 0 to 100, filled by updateLevels from a source's level.
QProgressBar* levelMeter(QWidget* parent, const QString& name)
{
    auto* meter = new QProgressBar(parent);
    meter->setObjectName(name);
    meter->setRange(0, 100);
    meter->setValue(0);
    meter->setTextVisible(false);
    meter->setFixedHeight(10);
    return meter;
}

} // namespace

// The recorder gets the audio capture only when it opened. m_countdown and m_timer are made
// without a parent, so the destructor deletes them.
ScreenCapWindow::ScreenCapWindow(std::unique_ptr<AudioCapture> audio, const QString& captureFolder,
                                 QWidget* parent)
    : QWidget(parent), m_audio(std::move(audio)), m_captureFolder(captureFolder),
      m_recorder(m_audio && m_audio->isOpen() ? m_audio.get() : nullptr),
      m_area(new QComboBox(this)), m_areaText(new QLabel(this)), m_rate(new QComboBox(this)),
      m_microphone(new QCheckBox(tr("麦克风"), this)),
      m_microphoneLevel(levelMeter(this, QStringLiteral("microphoneLevel"))),
      m_systemSound(new QCheckBox(tr("系统声音"), this)),
      m_systemSoundLevel(levelMeter(this, QStringLiteral("systemSoundLevel"))),
      m_notice(new QLabel(this)), m_start(new QPushButton(tr("开始录像"), this)),
      m_pause(new QPushButton(tr("暂停"), this)), m_stop(new QPushButton(tr("停止"), this)),
      m_elapsed(new QLabel(elapsedText(0), this)), m_size(new QLabel(sizeText(0), this)),
      m_openFolder(new QPushButton(tr("打开文件夹"), this)),
      m_play(new QPushButton(tr("播放"), this)), m_figuresTimer(new QTimer(this)),
      m_levelTimer(new QTimer(this)), m_countdown(new CountdownOverlay(kCountdownSeconds)),
      m_timer(new RecordingTimer)
{
    setWindowTitle(QStringLiteral("ScreenCap"));
    setObjectName(QStringLiteral("ScreenCap"));
    m_area->setObjectName(QStringLiteral("area"));
    m_area->addItems({tr("全屏"), tr("选择区域"), tr("选择窗口")});
    m_areaText->setObjectName(QStringLiteral("areaText"));
    m_rate->setObjectName(QStringLiteral("frameRate"));
    for (int rate : {15, 30, 60})
        m_rate->addItem(tr("%1 帧/秒").arg(rate), rate);
    // Index 1 is the 30 frames per second entry, the default.
    m_rate->setCurrentIndex(1);
    m_microphone->setObjectName(QStringLiteral("microphone"));
    m_systemSound->setObjectName(QStringLiteral("systemSound"));
    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setWordWrap(true);
    m_notice->setStyleSheet(QStringLiteral("color: #b05000;"));
    m_start->setObjectName(QStringLiteral("start"));
    m_pause->setObjectName(QStringLiteral("pause"));
    m_stop->setObjectName(QStringLiteral("stop"));
    m_elapsed->setObjectName(QStringLiteral("elapsed"));
    m_size->setObjectName(QStringLiteral("fileSize"));
    m_openFolder->setObjectName(QStringLiteral("openFolder"));
    m_play->setObjectName(QStringLiteral("play"));
    QFont big = m_elapsed->font();
    big.setPixelSize(22);
    m_elapsed->setFont(big);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("录制范围"), this), 0, 0);
    grid->addWidget(m_area, 0, 1);
    grid->addWidget(m_areaText, 1, 1);
    grid->addWidget(new QLabel(tr("帧率"), this), 2, 0);
    grid->addWidget(m_rate, 2, 1);
    grid->addWidget(m_microphone, 3, 0);
    grid->addWidget(m_microphoneLevel, 3, 1);
    grid->addWidget(m_systemSound, 4, 0);
    grid->addWidget(m_systemSoundLevel, 4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_start);
    buttons->addWidget(m_pause);
    buttons->addWidget(m_stop);
    auto* figures = new QHBoxLayout;
    figures->addWidget(m_elapsed);
    figures->addStretch();
    figures->addWidget(m_size);
    auto* after = new QHBoxLayout;
    after->addWidget(m_openFolder);
    after->addWidget(m_play);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_notice);
    layout->addLayout(figures);
    layout->addLayout(buttons);
    layout->addLayout(after);

    // A source's checkbox is ticked and usable only when the capture opened and has that source.
    // Toggling it then turns the source on or off in AudioCapture.
    const bool sound = m_audio && m_audio->isOpen();
    const bool microphone = sound && m_audio->has(AudioCapture::Microphone);
    const bool system = sound && m_audio->has(AudioCapture::SystemSound);
    m_microphone->setChecked(microphone);
    m_microphone->setEnabled(microphone);
    m_systemSound->setChecked(system);
    m_systemSound->setEnabled(system);
    if (sound) {
        connect(m_microphone, &QCheckBox::toggled, this,
                [this](bool on) { m_audio->setEnabled(AudioCapture::Microphone, on); });
        connect(m_systemSound, &QCheckBox::toggled, this,
                [this](bool on) { m_audio->setEnabled(AudioCapture::SystemSound, on); });
    }
    setNotice(QString());
    m_pause->setEnabled(false);
    m_stop->setEnabled(false);
    m_openFolder->setEnabled(false);
    m_play->setEnabled(false);

    connect(m_area, qOverload<int>(&QComboBox::activated), this, &ScreenCapWindow::areaChosen);
    connect(m_start, &QPushButton::clicked, this, &ScreenCapWindow::startClicked);
    // The single pause button toggles: it resumes when the recorder is paused and pauses
    // otherwise.
    connect(m_pause, &QPushButton::clicked, this, [this] {
        m_recorder.state() == ScreenRecorder::State::Paused ? resumeRecording() : pauseRecording();
    });
    connect(m_stop, &QPushButton::clicked, this, &ScreenCapWindow::stopRecording);
    // The bar's pause click goes through this window's button, so both take the same toggling
    // path.
    connect(m_timer, &RecordingTimer::pauseClicked, m_pause, &QPushButton::click);
    connect(m_timer, &RecordingTimer::stopClicked, this, &ScreenCapWindow::stopRecording);
    connect(m_openFolder, &QPushButton::clicked, this,
            [this] { shellOpen(QFileInfo(m_lastFile).absolutePath()); });
    connect(m_play, &QPushButton::clicked, this, [this] { shellOpen(m_lastFile); });
    // Runs when the countdown ends. The peaks gathered since startClicked cleared the audio show
    // which sources were silent; then recording starts, and if it cannot, the window comes back.
    connect(m_countdown, &CountdownOverlay::finished, this, [this] {
        checkSilentSources();
        if (!startRecording())
            show();
    });
    connect(&m_recorder, &ScreenRecorder::stateChanged, this,
            &ScreenCapWindow::recorderStateChanged);
    connect(&m_recorder, &ScreenRecorder::firstFrameWritten, this, &ScreenCapWindow::showTimer);
    connect(&m_recorder, &ScreenRecorder::failed, this, &ScreenCapWindow::recordingFailed);
    connect(&m_recorder, &ScreenRecorder::finished, this, &ScreenCapWindow::recordingFinished);
    m_figuresTimer->setInterval(250);
    connect(m_figuresTimer, &QTimer::timeout, this, &ScreenCapWindow::updateFigures);
    m_levelTimer->setInterval(50);
    connect(m_levelTimer, &QTimer::timeout, this, &ScreenCapWindow::updateLevels);
    // Levels are polled only when sound was opened; updateLevels relies on this and uses m_audio
    // without checking it.
    if (sound)
        m_levelTimer->start();
    // Starts with the whole screen as the recording area.
    setChosenRegion(QRect());
}

ScreenCapWindow::~ScreenCapWindow()
{
    // The recorder is stopped before the parentless countdown, timer bar and any open picker are
    // deleted.
    m_recorder.stop();
    delete m_countdown;
    delete m_timer;
    delete m_picker.data();
}

QString ScreenCapWindow::soundNotice() const
{
    // Checks run from the broadest loss to the narrowest; a missing system sound alone gives no
    // notice.
    if (!m_audio || !m_audio->isOpen())
        return tr("没有声音服务：只录制画面，不录声音。");
    if (!m_audio->has(AudioCapture::Microphone) && !m_audio->has(AudioCapture::SystemSound))
        return tr("没有找到声音来源：只录制画面，不录声音。");
    if (!m_audio->has(AudioCapture::Microphone))
        return tr("没有找到麦克风：只录制系统声音。");
    return {};
}

// The line is kept as a function and called again on every showNotice, so text built with tr
// inside it follows a language change.
void ScreenCapWindow::setNotice(std::function<QString()> line)
{
    m_noticeLine = std::move(line);
    showNotice();
}

void ScreenCapWindow::setNotice(const QString& text)
{
    // A fixed text, shown as given and not retranslated later.
    setNotice([text] { return text; });
}

void ScreenCapWindow::showNotice()
{
    QStringList lines;
    // The display session, sound and current lines appear in that order, each on its own line; the
    // label hides when all of them are empty.
    for (const QString& line :
         {displaySessionNotice(), soundNotice(), m_noticeLine ? m_noticeLine() : QString()})
        if (!line.isEmpty())
            lines << line;
    m_notice->setText(lines.join(QLatin1Char('\n')));
    m_notice->setVisible(!lines.isEmpty());
}

QString ScreenCapWindow::notice() const
{
    return m_notice->text();
}

void ScreenCapWindow::setChosenRegion(const QRect& region)
{
    m_region = region;
    // An empty region means the whole screen, and the combo box returns to its first entry.
    if (region.isEmpty()) {
        m_area->setCurrentIndex(0);
        m_areaText->setText(tr("整个屏幕"));
    } else {
        m_areaText->setText(tr("%1 × %2，位置 %3, %4")
                                .arg(region.width())
                                .arg(region.height())
                                .arg(region.x())
                                .arg(region.y()));
    }
}

void ScreenCapWindow::areaChosen(int index)
{
    // Entry 0 is full screen and needs no picker; entries 1 and 2 open the picker in rectangle or
    // window mode.
    if (index == 0) {
        setChosenRegion(QRect());
        return;
    }
    showPicker(index);
}

void ScreenCapWindow::showPicker(int mode)
{
    // Windows are listed while this window still shows, so its own frame is among them; it is
    // dropped below by comparing rectangles.
    const QList<QRect> windows = RegionPicker::topLevelWindows();
    hide();
    // The picture beneath the picker is taken once this window is gone.
    QTimer::singleShot(200, this, [this, mode, windows] {
        QScreen* screen = QGuiApplication::primaryScreen();
        // Without a primary screen, the picker shows an empty picture.
        const QImage picture = screen ? screen->grabWindow(0).toImage() : QImage();
        QList<QRect> others;
        for (const QRect& rect : windows)
            if (rect != frameGeometry())
                others << rect;
        m_picker =
            new RegionPicker(mode == 1 ? RegionPicker::Mode::Rectangle : RegionPicker::Mode::Window,
                             picture, others);
        connect(m_picker, &RegionPicker::picked, this, [this](const QRect& region) {
            setChosenRegion(region);
            show();
        });
        connect(m_picker, &RegionPicker::cancelled, this, [this] {
            // Cancelling keeps any area chosen earlier; if there is none, the combo box returns to
            // full screen.
            if (m_region.isEmpty())
                m_area->setCurrentIndex(0);
            show();
        });
        m_picker->show();
        m_picker->activateWindow();
    });
}

void ScreenCapWindow::startClicked()
{
    // Ignored while recording, or while a countdown is already running.
    if (m_recorder.state() != ScreenRecorder::State::Idle || m_countdown->isVisible())
        return;
    // Clearing starts the peak measurement that checkSilentSources reads when the countdown ends.
    if (m_audio && m_audio->isOpen())
        m_audio->clear();
    hide();
    m_countdown->start();
}

void ScreenCapWindow::checkSilentSources()
{
    if (!m_audio || !m_audio->isOpen())
        return;
    // A source counts as silent only if it is ticked, present, and its peak since the clear stayed
    // below kSilence (0.002).
    const bool microphone = m_microphone->isChecked() && m_audio->has(AudioCapture::Microphone) &&
                            m_audio->peakSinceClear(AudioCapture::Microphone) < kSilence;
    const bool system = m_systemSound->isChecked() && m_audio->has(AudioCapture::SystemSound) &&
                        m_audio->peakSinceClear(AudioCapture::SystemSound) < kSilence;
    if (!microphone && !system)
        return;
    setNotice([this, microphone, system] {
        QStringList silent;
        if (microphone)
            silent << tr("麦克风");
        if (system)
            silent << tr("系统声音");
        // Names the silent sources joined by the translated "and"; the text is built inside the
        // function so it can be retranslated.
        return tr("%1没有声音，请检查音量或静音开关。").arg(silent.join(tr("和")));
    });
    WriteLog("ScreenCap: %s", m_noticeLine().toUtf8().constData());
}

bool ScreenCapWindow::startRecording()
{
    // Already recording or paused: there is nothing to do, and this is reported as success.
    if (m_recorder.state() != ScreenRecorder::State::Idle)
        return true;
    // Stops a countdown that is still running, as when a Start message arrives during it.
    m_countdown->cancel();
    m_failure.clear();
    ScreenRecorder::Settings settings;
    settings.folder = m_captureFolder;
    settings.region = m_region;
    settings.frameRate = m_rate->currentData().toInt();
    settings.sound = m_microphone->isChecked() || m_systemSound->isChecked();
    // The recording must not show this window.
    hide();
    const QString error = m_recorder.start(settings);
    if (!error.isEmpty()) {
        WriteLog("ScreenCap: cannot start: %s", error.toUtf8().constData());
        setNotice(error);
        show();
        // open() shows the box as window-modal without blocking, and the box deletes itself when
        // closed.
        auto* box = new QMessageBox(QMessageBox::Warning, tr("提示"), error, QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return false;
    }
    return true;
}

void ScreenCapWindow::pauseRecording()
{
    m_recorder.pause();
}

void ScreenCapWindow::resumeRecording()
{
    m_recorder.resume();
}

void ScreenCapWindow::stopRecording()
{
    // During the countdown nothing is recording yet, so Stop cancels the countdown and brings the
    // window back.
    if (m_countdown->isVisible()) {
        m_countdown->cancel();
        show();
        return;
    }
    m_recorder.stop();
}

void ScreenCapWindow::showTimer()
{
    // Called on firstFrameWritten, so the bar appears only once frames are being written.
    WriteLog("ScreenCap: first frame %lld ms after Start", m_recorder.figures().firstFrameMs);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect screenRect = screen ? screen->geometry() : QRect();
    // An empty recorder region means the whole primary screen is being recorded.
    const QRect recorded = m_recorder.region().isEmpty() ? screenRect : m_recorder.region();
    const QRect place = timerPlacement(m_timer->sizeHint(), recorded, screenRect);
    m_timer->setGeometry(place);
    // The recorder is given the bar's place and window id so the bar stays out of the recording.
    m_recorder.setExcludedWindow(place, m_timer->winId());
    m_timer->show();
}

void ScreenCapWindow::recorderStateChanged(ScreenRecorder::State state)
{
    const bool idle = state == ScreenRecorder::State::Idle;
    const bool paused = state == ScreenRecorder::State::Paused;
    // Area and frame rate can change only while idle; pause and stop work only while not idle.
    m_start->setEnabled(idle);
    m_pause->setEnabled(!idle);
    m_stop->setEnabled(!idle);
    m_pause->setText(paused ? tr("继续") : tr("暂停"));
    m_timer->setPaused(paused);
    m_area->setEnabled(idle);
    m_rate->setEnabled(idle);
    // On returning to idle, the final time and size are shown once more. While recording, they
    // refresh every 250 ms and the window stays hidden.
    if (idle) {
        m_figuresTimer->stop();
        m_timer->hide();
        updateFigures();
    } else {
        m_figuresTimer->start();
        hide();
    }
    WriteLog("ScreenCap: %s", idle ? "idle" : paused ? "paused" : "recording");
}

void ScreenCapWindow::updateFigures()
{
    const qint64 elapsed = m_recorder.elapsedMs();
    m_elapsed->setText(elapsedText(elapsed));
    m_timer->setElapsed(elapsed);
    m_size->setText(sizeText(m_recorder.fileSize()));
}

void ScreenCapWindow::updateLevels()
{
    // The window is hidden while recording, so the meters are read only while it is visible.
    if (!isVisible())
        return;
    // Levels above 1 are held at 100 and the rest are rounded: 0.456 becomes 46.
    auto meter = [](float level) { return int(std::min(1.0f, level) * 100 + 0.5f); };
    m_microphoneLevel->setValue(meter(m_audio->takeLevel(AudioCapture::Microphone)));
    m_systemSoundLevel->setValue(meter(m_audio->takeLevel(AudioCapture::SystemSound)));
}

void ScreenCapWindow::recordingFailed(const QString& reason)
{
    // Only stored here; recordingFinished shows it, and startRecording clears it for the next run.
    m_failure = reason;
}

void ScreenCapWindow::recordingFinished(const QString& path)
{
    m_lastFile = path;
    // Opening the folder is always possible; playing is possible only when the file is there.
    m_openFolder->setEnabled(true);
    m_play->setEnabled(QFileInfo::exists(path));
    // After Exit or a close, the file being finished is the signal to end the program, and no
    // notice is shown.
    if (m_exitAfterStop) {
        emit exitRequested();
        return;
    }
    if (m_failure.isEmpty()) {
        setNotice([this, path] { return tr("已保存：%1").arg(path); });
    } else {
        setNotice([this, path, failure = m_failure] {
            return tr("录像已停止：%1\n已录下的部分保存在 %2").arg(failure, path);
        });
        // The box shows the same text as the notice, taken from the function just stored.
        auto* box = new QMessageBox(QMessageBox::Warning, tr("提示"), m_noticeLine(),
                                    QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
    showNormal();
    raise();
}

void ScreenCapWindow::handleMessage(const QByteArray& data)
{
    // The text ends early at a NUL, as a C string would.
    const qsizetype nul = data.indexOf('\0');
    // Surrounding whitespace is ignored, so "Stop\n" acts as Stop; matching is case sensitive.
    const QByteArray text = (nul < 0 ? data : data.left(nul)).trimmed();
    if (text == "Start") {
        startRecording();
    } else if (text == "Pause") {
        pauseRecording();
    } else if (text == "Resume") {
        resumeRecording();
    } else if (text == "Stop") {
        stopRecording();
    } else if (text == "Exit") {
        // The flag makes recordingFinished emit exitRequested once a running recording is written;
        // when idle, the program can end at once.
        m_exitAfterStop = true;
        m_countdown->cancel();
        if (m_recorder.state() == ScreenRecorder::State::Idle)
            emit exitRequested();
        else
            m_recorder.stop();
    } else if (text == "Show") {
        // Show is ignored while recording, so the window never appears in the picture.
        if (m_recorder.state() == ScreenRecorder::State::Idle) {
            showNormal();
            raise();
            activateWindow();
        }
    } else {
        // At most 64 bytes of an unknown message are logged.
        WriteLog("ScreenCap: unknown message \"%s\" ignored", text.left(64).constData());
    }
}

void ScreenCapWindow::closeEvent(QCloseEvent* event)
{
    // Closing the window ends the program; a recording is finished first.
    m_exitAfterStop = true;
    m_countdown->cancel();
    if (m_recorder.state() != ScreenRecorder::State::Idle)
        m_recorder.stop();
    else
        emit exitRequested();
    // The close is accepted either way; exitRequested follows now or once the recording is
    // finished.
    event->accept();
}

void ScreenCapWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        m_microphone->setText(tr("麦克风"));
        m_systemSound->setText(tr("系统声音"));
        m_start->setText(tr("开始录像"));
        // The pause button's text depends on the recorder state, as in recorderStateChanged.
        m_pause->setText(m_recorder.state() == ScreenRecorder::State::Paused ? tr("继续")
                                                                             : tr("暂停"));
        m_stop->setText(tr("停止"));
        m_openFolder->setText(tr("打开文件夹"));
        m_play->setText(tr("播放"));
        const QStringList areas = {tr("全屏"), tr("选择区域"), tr("选择窗口")};
        // Entries are retranslated in place, so the current choice is kept.
        for (int i = 0; i < areas.size() && i < m_area->count(); ++i)
            m_area->setItemText(i, areas[i]);
        for (int i = 0; i < m_rate->count(); ++i)
            m_rate->setItemText(i, tr("%1 帧/秒").arg(m_rate->itemData(i).toInt()));
        // The two captions of the grid, by their place.
        if (auto* grid = findChild<QGridLayout*>()) {
            // The two caption labels are not kept in members, so they are found at rows 0 and 2 of
            // column 0. QT_TR_NOOP only marks the texts for translation, so tr can translate them
            // here.
            const struct
            {
                int row;
                const char* text;
            } captions[] = {{0, QT_TR_NOOP("录制范围")}, {2, QT_TR_NOOP("帧率")}};
            for (const auto& caption : captions) {
                QLayoutItem* item = grid->itemAtPosition(caption.row, 0);
                if (auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr)
                    label->setText(tr(caption.text));
            }
        }
        // The area text holds translated words, so it is rebuilt for the current region.
        if (m_region.isEmpty())
            m_areaText->setText(tr("整个屏幕"));
        else
            setChosenRegion(m_region);
        // Notices built from functions are called again and so appear in the new language.
        showNotice();
    }
    QWidget::changeEvent(event);
}
