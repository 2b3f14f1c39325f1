<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>BarcodeAction</name>
    <message>
        <source>未发现条码</source>
        <translation>No barcode found</translation>
    </message>
    <message>
        <source>&lt;p style=&quot;font-size:20px&quot;&gt;无法打开这个网址，请在浏览器中输入：&lt;/p&gt;&lt;p style=&quot;font-size:%1px; font-weight:bold; white-space:pre&quot;&gt;%2&lt;/p&gt;</source>
        <translation>&lt;p style=&quot;font-size:20px&quot;&gt;This address cannot be opened. Please enter it in a browser:&lt;/p&gt;&lt;p style=&quot;font-size:%1px; font-weight:bold; white-space:pre&quot;&gt;%2&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>BoardPicture</name>
    <message>
        <source>没有可保存的画面。</source>
        <translation>There is nothing to save.</translation>
    </message>
    <message>
        <source>图片无法保存：
%1
文件夹无法创建。</source>
        <translation>The picture cannot be saved:
%1
The folder cannot be created.</translation>
    </message>
    <message>
        <source>图片无法保存：
%1
%2</source>
        <translation>The picture cannot be saved:
%1
%2</translation>
    </message>
    <message>
        <source>图片无法保存：
%1
磁盘已满或无法写入。</source>
        <translation>The picture cannot be saved:
%1
The disk is full or cannot be written.</translation>
    </message>
    <message>
        <source>图片无法保存：
%1
同一秒内的图片太多。</source>
        <translation>The picture cannot be saved:
%1
Too many pictures in the same second.</translation>
    </message>
</context>
<context>
    <name>CameraControlMap</name>
    <message>
        <source>亮度</source>
        <translation>Brightness</translation>
    </message>
    <message>
        <source>对比度</source>
        <translation>Contrast</translation>
    </message>
    <message>
        <source>饱和度</source>
        <translation>Saturation</translation>
    </message>
    <message>
        <source>色调</source>
        <translation>Hue</translation>
    </message>
    <message>
        <source>自动色调</source>
        <translation>Auto hue</translation>
    </message>
    <message>
        <source>伽马</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>清晰度</source>
        <translation>Sharpness</translation>
    </message>
    <message>
        <source>白平衡</source>
        <translation>White balance</translation>
    </message>
    <message>
        <source>自动白平衡</source>
        <translation>Auto white balance</translation>
    </message>
    <message>
        <source>增益</source>
        <translation>Gain</translation>
    </message>
    <message>
        <source>自动增益</source>
        <translation>Auto gain</translation>
    </message>
    <message>
        <source>电源频率</source>
        <translation>Power line frequency</translation>
    </message>
    <message>
        <source>逆光对比</source>
        <translation>Backlight compensation</translation>
    </message>
    <message>
        <source>曝光</source>
        <translation>Exposure</translation>
    </message>
    <message>
        <source>自动曝光</source>
        <translation>Auto exposure</translation>
    </message>
    <message>
        <source>低光补偿</source>
        <translation>Low light compensation</translation>
    </message>
    <message>
        <source>焦点</source>
        <translation>Focus</translation>
    </message>
    <message>
        <source>自动对焦</source>
        <translation>Autofocus</translation>
    </message>
    <message>
        <source>缩放</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>全景</source>
        <translation>Pan</translation>
    </message>
    <message>
        <source>倾斜</source>
        <translation>Tilt</translation>
    </message>
    <message>
        <source>禁用</source>
        <translation>Disabled</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>手动</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>快门优先</source>
        <translation>Shutter priority</translation>
    </message>
    <message>
        <source>光圈优先</source>
        <translation>Aperture priority</translation>
    </message>
</context>
<context>
    <name>CameraFactsText</name>
    <message>
        <source>USB 接口未知</source>
        <translation>USB port unknown</translation>
    </message>
    <message>
        <source>USB 接口 %1</source>
        <translation>USB port %1</translation>
    </message>
    <message>
        <source>，速度未知</source>
        <translation>, speed unknown</translation>
    </message>
    <message>
        <source>%1，%2（%3 Mbit/s）</source>
        <translation>%1, %2 (%3 Mbit/s)</translation>
    </message>
    <message>
        <source>无法打开：没有权限（当前用户不在 video 组）</source>
        <translation>Cannot open: no permission (this user is not in the video group)</translation>
    </message>
    <message>
        <source>无法打开：被其他程序占用</source>
        <translation>Cannot open: in use by another program</translation>
    </message>
    <message>
        <source>无法打开：被 %1 占用</source>
        <translation>Cannot open: in use by %1</translation>
    </message>
    <message>
        <source>USB 带宽不足，无法送出画面</source>
        <translation>Not enough USB bandwidth: no picture</translation>
    </message>
    <message>
        <source>USB 带宽不足，只能以 %1 工作，当前 %2 帧/秒</source>
        <translation>Not enough USB bandwidth: runs at %1 only, now %2 frames/s</translation>
    </message>
    <message>
        <source>已打开，但没有送来画面</source>
        <translation>Open, but sends no picture</translation>
    </message>
    <message>
        <source>可以打开，当前 %1 帧/秒</source>
        <translation>Opens, now %1 frames/s</translation>
    </message>
    <message>
        <source>可以打开（未在使用）</source>
        <translation>Opens (not in use)</translation>
    </message>
    <message>
        <source>格式：未知</source>
        <translation>Formats: unknown</translation>
    </message>
    <message>
        <source>%1（%2）%3</source>
        <translation>%1 (%2) %3</translation>
    </message>
    <message>
        <source>压缩</source>
        <translation>compressed</translation>
    </message>
    <message>
        <source>未压缩</source>
        <translation>raw</translation>
    </message>
    <message>
        <source>格式：</source>
        <translation>Formats: </translation>
    </message>
    <message>
        <source>摄像头%1：%2</source>
        <translation>Camera %1: %2</translation>
    </message>
    <message>
        <source>未检测到摄像头。</source>
        <translation>No camera found.</translation>
    </message>
    <message>
        <source>检测到的摄像头：</source>
        <translation>Cameras found:</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
</context>
<context>
    <name>CameraFaultNotice</name>
    <message>
        <source>摄像头提示</source>
        <translation>Camera notice</translation>
    </message>
</context>
<context>
    <name>CameraFaultWatch</name>
    <message>
        <source>用户名</source>
        <translation>USER</translation>
    </message>
    <message>
        <source>没有使用摄像头的权限。请把当前用户加入 video 组（命令：sudo usermod -aG video %1），然后注销并重新登录。</source>
        <translation>No permission to use the camera. Add this user to the video group (command: sudo usermod -aG video %1), then log out and in again.</translation>
    </message>
    <message>
        <source>摄像头正被其他程序占用。请关闭正在使用摄像头的程序，摄像头空出后会自动打开。</source>
        <translation>Another program is using the camera. Close it; the camera opens by itself once it is free.</translation>
    </message>
    <message>
        <source>摄像头正被其他程序占用：%1。请关闭该程序，摄像头空出后会自动打开。</source>
        <translation>The camera is in use by %1. Close that program; the camera opens by itself once it is free.</translation>
    </message>
    <message>
        <source>USB 带宽不足，摄像头无法送出画面。请把摄像头直接接到电脑的 USB 3.0 接口，不要经过集线器。</source>
        <translation>Not enough USB bandwidth: the camera cannot send a picture. Plug it straight into a USB 3.0 port of the computer, not through a hub.</translation>
    </message>
    <message>
        <source>USB 带宽不足，摄像头只能以 %1×%2 工作，画质低于最佳。请把摄像头直接接到电脑的 USB 3.0 接口，不要经过集线器。</source>
        <translation>Not enough USB bandwidth: the camera runs at %1×%2 only, below its best. Plug it straight into a USB 3.0 port of the computer, not through a hub.</translation>
    </message>
    <message>
        <source>摄像头 %1 秒内没有送来画面，正在重新启动。若一直如此，请拔下摄像头再插上，或换一个 USB 接口。</source>
        <translation>The camera sent no picture within %1 seconds; restarting it. If this goes on, unplug and replug it, or try another USB port.</translation>
    </message>
</context>
<context>
    <name>CameraPropertiesDialog</name>
    <message>
        <source>摄像头设置</source>
        <translation>Camera settings</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Restore defaults</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>摄像头已断开</source>
        <translation>The camera is disconnected</translation>
    </message>
</context>
<context>
    <name>CodecCheck</name>
    <message>
        <source>请安装 %1（sudo apt install %1）。</source>
        <translation>Please install %1 (sudo apt install %1).</translation>
    </message>
    <message>
        <source>媒体库无法载入（录像、视频文件和部分图片格式不能使用）：%1。</source>
        <translation>The media library cannot be loaded (recording, video files and some picture formats will not work): %1.</translation>
    </message>
    <message>
        <source>没有找到文字识别引擎 tesseract（OCR识别不能使用）。</source>
        <translation>The text recognition engine tesseract was not found (OCR will not work).</translation>
    </message>
    <message>
        <source>文字识别引擎缺少中文识别数据 chi_sim（OCR识别不能识别中文）。</source>
        <translation>The text recognition engine lacks its Chinese data chi_sim (OCR cannot read Chinese).</translation>
    </message>
    <message>
        <source>解码器检查：媒体库、文字识别引擎和中文识别数据都已就绪，无需重装。</source>
        <translation>Decoder check: the media library, the text recognition engine and its Chinese data are all in place; nothing needs reinstalling.</translation>
    </message>
    <message>
        <source>解码器检查发现以下问题：</source>
        <translation>The decoder check found these problems:</translation>
    </message>
</context>
<context>
    <name>DecoderInstaller</name>
    <message>
        <source>找不到解码器安装程序:
%1</source>
        <translation>The decoder installer was not found:
%1</translation>
    </message>
    <message>
        <source>解码器安装程序无法启动:
%1</source>
        <translation>The decoder installer cannot be started:
%1</translation>
    </message>
</context>
<context>
    <name>DisplaySession</name>
    <message>
        <source>没有 X11 显示，不能录制屏幕。</source>
        <translation>There is no X11 display: the screen cannot be recorded.</translation>
    </message>
    <message>
        <source>这是 Wayland 桌面：只能录下 X11 程序（如本软件）的窗口，其他程序的窗口和桌面不会出现在录像中。</source>
        <translation>This is a Wayland desktop: only the windows of X11 programs (such as this one) are recorded; other windows and the desktop will not appear in the video.</translation>
    </message>
</context>
<context>
    <name>DivazuDarozuizer</name>
    <message>
        <source>%1（%2 字节）</source>
        <translation>%1 (%2 bytes)</translation>
    </message>
    <message>
        <source>冻结</source>
        <translation>Freeze</translation>
    </message>
    <message>
        <source>配置的路径太长（系统最多允许 %1 字节），已改用默认设置：
%2
配置文件：%3</source>
        <translation>A configured path is too long (the system allows at most %1 bytes); the default is used instead:
%2
Configuration file: %3</translation>
    </message>
    <message>
        <source>请在设置对话框中设置PPT程序路径</source>
        <translation>Please set the PPT program in the settings dialog</translation>
    </message>
    <message>
        <source>找不到PPT程序：
%1
%2。</source>
        <translation>The PPT program was not found:
%1
%2.</translation>
    </message>
    <message>
        <source>PPT程序路径是一个文件夹：
%1
%2。</source>
        <translation>The PPT program path is a folder:
%1
%2.</translation>
    </message>
    <message>
        <source>PPT程序无法启动：
%1</source>
        <translation>The PPT program cannot be started:
%1</translation>
    </message>
    <message>
        <source>DivazuDarozuizer %1
版权所有 © 2024 DivazuDarozuizer 开发组</source>
        <translation>DivazuDarozuizer %1
Copyright © 2024 the DivazuDarozuizer developers</translation>
    </message>
</context>
<context>
    <name>DivazuDarozuizerClass</name>
    <message>
        <source>对比</source>
        <translation>Compare</translation>
    </message>
    <message>
        <source>录像</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>抓图</source>
        <translation>Snapshot</translation>
    </message>
    <message>
        <source>展台</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>桌面</source>
        <translation>Desktop</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
</context>
<context>
    <name>DrawBoard</name>
    <message>
        <source>文字</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>输入文字：</source>
        <translation>Enter text:</translation>
    </message>
    <message>
        <source>屏幕</source>
        <translation>Screen</translation>
    </message>
    <message>
        <source>选择颜色</source>
        <translation>Choose a colour</translation>
    </message>
</context>
<context>
    <name>DrawTool</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
</context>
<context>
    <name>Notice</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
</context>
<context>
    <name>PresenterPhoto</name>
    <message>
        <source>照片无法保存</source>
        <translation>The photo cannot be saved</translation>
    </message>
    <message>
        <source>文件夹不存在。</source>
        <translation>The folder does not exist.</translation>
    </message>
    <message>
        <source>这不是一个文件夹。</source>
        <translation>This is not a folder.</translation>
    </message>
    <message>
        <source>没有写入这个文件夹的权限。</source>
        <translation>No permission to write into this folder.</translation>
    </message>
    <message>
        <source>：
</source>
        <translation>:
</translation>
    </message>
    <message>
        <source>照片无法放大</source>
        <translation>The photo cannot be enlarged</translation>
    </message>
    <message>
        <source>照片无法旋转</source>
        <translation>The photo cannot be turned</translation>
    </message>
</context>
<context>
    <name>PresenterToolbar</name>
    <message>
        <source>自动对焦</source>
        <translation>Autofocus</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>实际大小</source>
        <translation>Actual size</translation>
    </message>
    <message>
        <source>全屏</source>
        <translation>Fit to screen</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>光学变焦</source>
        <translation>Optical zoom</translation>
    </message>
    <message>
        <source>左转</source>
        <translation>Turn left</translation>
    </message>
    <message>
        <source>右转</source>
        <translation>Turn right</translation>
    </message>
    <message>
        <source>同屏对比</source>
        <translation>Compare</translation>
    </message>
    <message>
        <source>拍照</source>
        <translation>Photo</translation>
    </message>
    <message>
        <source>视频属性</source>
        <translation>Video properties</translation>
    </message>
    <message>
        <source>冻结</source>
        <translation>Freeze</translation>
    </message>
    <message>
        <source>最大化</source>
        <translation>Maximize</translation>
    </message>
    <message>
        <source>文本模式</source>
        <translation>Text mode</translation>
    </message>
    <message>
        <source>二维码识别</source>
        <translation>Read barcode</translation>
    </message>
    <message>
        <source>聚光灯</source>
        <translation>Spotlight</translation>
    </message>
    <message>
        <source>负片</source>
        <translation>Negative</translation>
    </message>
</context>
<context>
    <name>QBottomLayer</name>
    <message>
        <source>聚光灯</source>
        <translation>Spotlight</translation>
    </message>
</context>
<context>
    <name>QCellItem</name>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>左转</source>
        <translation>Turn left</translation>
    </message>
    <message>
        <source>右转</source>
        <translation>Turn right</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>展台</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>全屏</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>打开图片</source>
        <translation>Open picture</translation>
    </message>
    <message>
        <source>拍照并显示实时画面</source>
        <translation>Take a photo and show the live picture</translation>
    </message>
    <message>
        <source>全屏显示</source>
        <translation>Full screen</translation>
    </message>
</context>
<context>
    <name>QCompareImage</name>
    <message>
        <source>同屏对比</source>
        <translation>Compare</translation>
    </message>
    <message>
        <source>文件路径:</source>
        <translation>Folder:</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>单画面</source>
        <translation>One picture</translation>
    </message>
    <message>
        <source>两画面对比</source>
        <translation>Compare two</translation>
    </message>
    <message>
        <source>三画面对比</source>
        <translation>Compare three</translation>
    </message>
    <message>
        <source>四画面对比</source>
        <translation>Compare four</translation>
    </message>
    <message>
        <source>十六画面对比</source>
        <translation>Compare sixteen</translation>
    </message>
    <message>
        <source>选择文件夹</source>
        <translation>Choose a folder</translation>
    </message>
    <message>
        <source>打开文件夹</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>请选择目录</source>
        <translation>Choose a folder</translation>
    </message>
</context>
<context>
    <name>QFaultDetectDlg</name>
    <message>
        <source>OCR识别结果</source>
        <translation>OCR result</translation>
    </message>
</context>
<context>
    <name>QFocusWidget</name>
    <message>
        <source>光学变焦</source>
        <translation>Optical zoom</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Zoom in</translation>
    </message>
</context>
<context>
    <name>QImageViewWidget</name>
    <message>
        <source>图片查看</source>
        <translation>Picture viewer</translation>
    </message>
</context>
<context>
    <name>QMainWidget</name>
    <message>
        <source>视频展台</source>
        <translation>Document camera</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>适合</source>
        <translation>Fit</translation>
    </message>
    <message>
        <source>变焦</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>左</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>右</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>对比</source>
        <translation>Compare</translation>
    </message>
    <message>
        <source>拍照</source>
        <translation>Photo</translation>
    </message>
    <message>
        <source>录像</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>锁</source>
        <translation>Lock</translation>
    </message>
    <message>
        <source>全屏</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>最小化</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>读条码</source>
        <translation>Barcode</translation>
    </message>
    <message>
        <source>聚光灯</source>
        <translation>Spotlight</translation>
    </message>
    <message>
        <source>负片</source>
        <translation>Negative</translation>
    </message>
    <message>
        <source>副头</source>
        <translation>Sub camera</translation>
    </message>
    <message>
        <source>互换</source>
        <translation>Swap</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>请连接设备!</source>
        <translation>Please connect a camera!</translation>
    </message>
    <message>
        <source>图片模式</source>
        <translation>Picture mode</translation>
    </message>
    <message>
        <source>文本模式</source>
        <translation>Text mode</translation>
    </message>
    <message>
        <source>当前设备不支持光学变焦</source>
        <translation>This camera has no optical zoom</translation>
    </message>
    <message>
        <source>未发现副头</source>
        <translation>No sub camera found</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>照片无法保存</source>
        <translation>The photo cannot be saved</translation>
    </message>
    <message>
        <source>条码识别结果</source>
        <translation>Barcode</translation>
    </message>
</context>
<context>
    <name>QMaskPanel</name>
    <message>
        <source>锁屏</source>
        <translation>Screen lock</translation>
    </message>
</context>
<context>
    <name>QMultiCapDialog</name>
    <message>
        <source>连拍</source>
        <translation>Timed capture</translation>
    </message>
    <message>
        <source>定时设置</source>
        <translation>Timer</translation>
    </message>
    <message>
        <source>拍照间隔:</source>
        <translation>Interval:</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>s</translation>
    </message>
    <message>
        <source>拍照张数:</source>
        <translation>Photos:</translation>
    </message>
    <message>
        <source>张</source>
        <translation>pcs</translation>
    </message>
    <message>
        <source>启动</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>开始拍照</source>
        <translation>Started</translation>
    </message>
    <message>
        <source>高拍仪窗口不存在。</source>
        <translation>The capture window does not exist.</translation>
    </message>
    <message>
        <source>连拍已停止。
</source>
        <translation>Timed capture stopped.
</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>已拍照 %1 张</source>
        <translation>%1 taken</translation>
    </message>
    <message>
        <source>已拍照 %1 张, 拍照结束</source>
        <translation>%1 taken, done</translation>
    </message>
    <message>
        <source>请先停止连拍!</source>
        <translation>Please stop the timed capture first!</translation>
    </message>
</context>
<context>
    <name>QSettingDlg</name>
    <message>
        <source>参数设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>PPT路径:</source>
        <translation>PPT path:</translation>
    </message>
    <message>
        <source>图片路径:</source>
        <translation>pic path:</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>open</translation>
    </message>
    <message>
        <source>图片格式:</source>
        <translation>format:</translation>
    </message>
    <message>
        <source>界面语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>背景颜色</source>
        <translation>bk color</translation>
    </message>
    <message>
        <source>故障检测</source>
        <translation>fault detect</translation>
    </message>
    <message>
        <source>软件检查:
 1.排除杀毒软件阻隔
 系统文件, 先退出杀毒软
 件, 再点击解码器重装。</source>
        <translation>Software check:
 1. Antivirus may block
 system files: quit it,
 then reinstall decoder.</translation>
    </message>
    <message>
        <source>重装解码器</source>
        <translation>Reinstall</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;2.重装解码器后故障未&lt;/p&gt;&lt;p&gt;排除的情况下, 退出所&lt;/p&gt;&lt;p&gt;有杀毒软件, 重装高拍&lt;/p&gt;&lt;p&gt;仪软件。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;2. If the fault stays&lt;/p&gt;&lt;p&gt;after that, quit all&lt;/p&gt;&lt;p&gt;antivirus programs and&lt;/p&gt;&lt;p&gt;reinstall this program.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>下一步</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>镜像</source>
        <translation>mirror</translation>
    </message>
    <message>
        <source>黑白</source>
        <translation>bw</translation>
    </message>
    <message>
        <source>信号源:</source>
        <translation>source:</translation>
    </message>
    <message>
        <source>主副互换</source>
        <translation>switch</translation>
    </message>
    <message>
        <source>显示副头</source>
        <translation>show vice</translation>
    </message>
    <message>
        <source>上一步</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>选择目录</source>
        <translation>Choose a folder</translation>
    </message>
    <message>
        <source>请设置PPT应用软件</source>
        <translation>Choose the PPT program</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>auto</translation>
    </message>
    <message>
        <source>中文</source>
        <translation>Chinese</translation>
    </message>
    <message>
        <source>英文</source>
        <translation>English</translation>
    </message>
    <message>
        <source>界面语言:</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>硬件检查:
1 , USB线是否有松动。</source>
        <translation>Hardware check:
1. Is the USB cable loose?</translation>
    </message>
    <message>
        <source>2 , 确认USB是连接到电脑
的USB口上, 并切换到
USB3.0接口上。</source>
        <translation>2. Plug the camera into
a USB port of the PC,
preferably USB 3.0.</translation>
    </message>
    <message>
        <source>软件检查:
1 , 排除杀毒软件阻隔系
统文件; 点击解码器重装。</source>
        <translation>Software check:
1. Antivirus may block
system files: reinstall.</translation>
    </message>
    <message>
        <source>2 , 重装解码器后故障未
排除的情况下， 退出所有
杀毒软件，重装高拍仪软
件。</source>
        <translation>2. If the fault stays
after that, quit all
antivirus programs and
reinstall this program.</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
</context>
<context>
    <name>QSnapWidget</name>
    <message>
        <source>抓图</source>
        <translation>Snapshot</translation>
    </message>
    <message>
        <source>未能拍摄图片。</source>
        <translation>No picture could be taken.</translation>
    </message>
    <message>
        <source>未能拍摄图片：
%1</source>
        <translation>No picture could be taken:
%1</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
</context>
<context>
    <name>QSubCamWidget</name>
    <message>
        <source>副头</source>
        <translation>Sub camera</translation>
    </message>
    <message>
        <source>左转</source>
        <translation>Turn left</translation>
    </message>
    <message>
        <source>右转</source>
        <translation>Turn right</translation>
    </message>
    <message>
        <source>拍照</source>
        <translation>Photo</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>照片无法保存</source>
        <translation>The photo cannot be saved</translation>
    </message>
</context>
<context>
    <name>QTimer</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
</context>
<context>
    <name>QTopLayer</name>
    <message>
        <source>聚光灯</source>
        <translation>Spotlight</translation>
    </message>
</context>
<context>
    <name>QVideoWidget</name>
    <message>
        <source>高拍仪</source>
        <translation>Document capture</translation>
    </message>
    <message>
        <source>拍照</source>
        <translation>Photo</translation>
    </message>
    <message>
        <source>左转</source>
        <translation>Turn left</translation>
    </message>
    <message>
        <source>右转</source>
        <translation>Turn right</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>连拍</source>
        <translation>Timed</translation>
    </message>
    <message>
        <source>PDF拍照</source>
        <translation>PDF</translation>
    </message>
    <message>
        <source>OCR识别</source>
        <translation>OCR</translation>
    </message>
    <message>
        <source>开始录像</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>录像格式</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>自动纠偏</source>
        <translation>Auto deskew</translation>
    </message>
    <message>
        <source>手动框选</source>
        <translation>Manual crop</translation>
    </message>
    <message>
        <source>保存路径</source>
        <translation>Save to</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>关闭窗口</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>停止录像</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>选择目录</source>
        <translation>Choose a folder</translation>
    </message>
    <message>
        <source>照片无法保存</source>
        <translation>The photo cannot be saved</translation>
    </message>
    <message>
        <source>PDF无法保存</source>
        <translation>The PDF cannot be saved</translation>
    </message>
    <message>
        <source>拍照没有得到图片文件。</source>
        <translation>The photo gave no picture file.</translation>
    </message>
    <message>
        <source>录像无法开始</source>
        <translation>Recording cannot start</translation>
    </message>
    <message>
        <source>录像无法保存</source>
        <translation>The video cannot be saved</translation>
    </message>
    <message>
        <source>找不到文字识别程序 tesseract，无法识别文字。</source>
        <translation>The text recognition program tesseract was not found: no text can be recognised.</translation>
    </message>
    <message>
        <source>文字识别失败</source>
        <translation>Text recognition failed</translation>
    </message>
</context>
<context>
    <name>RecordingPath</name>
    <message>
        <source>录像文件夹不存在：%1</source>
        <translation>The video folder does not exist: %1</translation>
    </message>
    <message>
        <source>录像文件夹不能写入：%1</source>
        <translation>The video folder cannot be written: %1</translation>
    </message>
    <message>
        <source>录像文件不能创建：%1（%2）</source>
        <translation>The video file cannot be created: %1 (%2)</translation>
    </message>
    <message>
        <source>录像文件不能创建：%1</source>
        <translation>The video file cannot be created: %1</translation>
    </message>
</context>
<context>
    <name>RecordingTimer</name>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
</context>
<context>
    <name>SavedFileNotice</name>
    <message>
        <source>点击打开文件夹</source>
        <translation>Click to open the folder</translation>
    </message>
    <message>
        <source>照片</source>
        <translation>Photo</translation>
    </message>
    <message>
        <source>录像</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>已保存：</source>
        <translation> saved: </translation>
    </message>
    <message>
        <source>文件已保存</source>
        <translation>File saved</translation>
    </message>
</context>
<context>
    <name>ScreenCapWindow</name>
    <message>
        <source>麦克风</source>
        <translation>Microphone</translation>
    </message>
    <message>
        <source>系统声音</source>
        <translation>System sound</translation>
    </message>
    <message>
        <source>开始录像</source>
        <translation>Start recording</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>打开文件夹</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>播放</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>全屏</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>选择区域</source>
        <translation>Choose an area</translation>
    </message>
    <message>
        <source>选择窗口</source>
        <translation>Choose a window</translation>
    </message>
    <message>
        <source>%1 帧/秒</source>
        <translation>%1 fps</translation>
    </message>
    <message>
        <source>录制范围</source>
        <translation>Area</translation>
    </message>
    <message>
        <source>帧率</source>
        <translation>Frame rate</translation>
    </message>
    <message>
        <source>没有声音服务：只录制画面，不录声音。</source>
        <translation>No sound server: the picture is recorded without sound.</translation>
    </message>
    <message>
        <source>没有找到声音来源：只录制画面，不录声音。</source>
        <translation>No sound source found: the picture is recorded without sound.</translation>
    </message>
    <message>
        <source>没有找到麦克风：只录制系统声音。</source>
        <translation>No microphone found: only the system sound is recorded.</translation>
    </message>
    <message>
        <source>整个屏幕</source>
        <translation>The whole screen</translation>
    </message>
    <message>
        <source>%1 × %2，位置 %3, %4</source>
        <translation>%1 × %2 at %3, %4</translation>
    </message>
    <message>
        <source>%1没有声音，请检查音量或静音开关。</source>
        <translation>%1: no sound. Please check the volume and the mute switch.</translation>
    </message>
    <message>
        <source>和</source>
        <translation> and </translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>已保存：%1</source>
        <translation>Saved: %1</translation>
    </message>
    <message>
        <source>录像已停止：%1
已录下的部分保存在 %2</source>
        <translation>Recording stopped: %1
What was recorded is saved in %2</translation>
    </message>
</context>
<context>
    <name>ScreenRecorder</name>
    <message>
        <source>正在录像</source>
        <translation>Recording</translation>
    </message>
    <message>
        <source>不能读取屏幕：%1</source>
        <translation>The screen cannot be read: %1</translation>
    </message>
    <message>
        <source>不能录像：%1</source>
        <translation>Cannot record: %1</translation>
    </message>
</context>
<context>
    <name>TextRecognition</name>
    <message>
        <source>文字识别失败</source>
        <translation>Text recognition failed</translation>
    </message>
    <message>
        <source>无法删除上次的识别结果：
%1</source>
        <translation>The previous recognition result cannot be deleted:
%1</translation>
    </message>
    <message>
        <source>找不到文字识别程序 tesseract。</source>
        <translation>The text recognition program tesseract was not found.</translation>
    </message>
    <message>
        <source>文字识别程序无法启动：
%1
%2</source>
        <translation>The text recognition program cannot be started:
%1
%2</translation>
    </message>
    <message>
        <source>识别结果超过 %1 MB，不像是一页文字，没有显示。</source>
        <translation>The result is larger than %1 MB, which is not a page of text; it is not shown.</translation>
    </message>
    <message>
        <source>文字识别程序意外终止，没有给出识别结果。</source>
        <translation>The text recognition program ended unexpectedly without a result.</translation>
    </message>
    <message>
        <source>文字识别程序出错退出（退出码 %1），没有给出识别结果。</source>
        <translation>The text recognition program failed (exit code %1) without a result.</translation>
    </message>
    <message>
        <source>文字识别程序结束了，但没有写出识别结果。</source>
        <translation>The text recognition program ended but wrote no result.</translation>
    </message>
</context>
<context>
    <name>TimestampedName</name>
    <message>
        <source>文件路径太长，无法保存：%1</source>
        <translation>The file path is too long to save: %1</translation>
    </message>
    <message>
        <source>没有设置保存文件夹</source>
        <translation>No folder is set to save into</translation>
    </message>
    <message>
        <source>同一秒内的文件太多：%1</source>
        <translation>Too many files in the same second: %1</translation>
    </message>
</context>
<context>
    <name>ToolPalette</name>
    <message>
        <source>笔</source>
        <translation>Pen</translation>
    </message>
    <message>
        <source>荧光笔</source>
        <translation>Marker</translation>
    </message>
    <message>
        <source>直线</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>箭头</source>
        <translation>Arrow</translation>
    </message>
    <message>
        <source>矩形</source>
        <translation>Rect</translation>
    </message>
    <message>
        <source>椭圆</source>
        <translation>Ellipse</translation>
    </message>
    <message>
        <source>文字</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>激光笔</source>
        <translation>Laser</translation>
    </message>
    <message>
        <source>擦笔画</source>
        <translation>Erase</translation>
    </message>
    <message>
        <source>擦区域</source>
        <translation>Wipe</translation>
    </message>
    <message>
        <source>画板</source>
        <translation>Board</translation>
    </message>
    <message>
        <source>展开或收起工具栏（可拖动）</source>
        <translation>Open or fold the toolbar (drag to move)</translation>
    </message>
    <message>
        <source>绘图</source>
        <translation>Draw</translation>
    </message>
    <message>
        <source>在鼠标和绘图之间切换 (Ctrl+D；绘图时右键回到鼠标)</source>
        <translation>Switch between mouse and drawing (Ctrl+D; while drawing, a right click goes back to the mouse)</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>重做</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>笔画粗细</source>
        <translation>Line width</translation>
    </message>
    <message>
        <source>颜色…</source>
        <translation>Colour…</translation>
    </message>
    <message>
        <source>隐藏</source>
        <translation>Hide</translation>
    </message>
    <message>
        <source>隐藏或显示笔迹</source>
        <translation>Hide or show the ink</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>屏幕</source>
        <translation>Screen</translation>
    </message>
    <message>
        <source>回到屏幕上的笔迹</source>
        <translation>Back to the ink on the screen</translation>
    </message>
    <message>
        <source>白板</source>
        <translation>White</translation>
    </message>
    <message>
        <source>黑板</source>
        <translation>Black</translation>
    </message>
    <message>
        <source>上一页</source>
        <translation>Prev</translation>
    </message>
    <message>
        <source>下一页</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>鼠标</source>
        <translation>Mouse</translation>
    </message>
    <message>
        <source>显示</source>
        <translation>Show</translation>
    </message>
</context>
</TS>
