<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AnswerField</name>
    <message>
        <source>正则表达式有误：%1</source>
        <translation>Invalid regular expression: %1</translation>
    </message>
    <message>
        <source>正则表达式为空</source>
        <translation>The regular expression is empty</translation>
    </message>
    <message>
        <source>没有要匹配的字节</source>
        <translation>No bytes to match</translation>
    </message>
</context>
<context>
    <name>AnswerMatcher</name>
    <message>
        <source>正则表达式匹配太慢（64 KiB 超过 %1 毫秒），规则不用</source>
        <translation>The regular expression is too slow (over %1 ms for 64 KiB); the rule is not used</translation>
    </message>
</context>
<context>
    <name>AnswerPanel</name>
    <message>
        <source>自动应答</source>
        <translation>Auto-answer</translation>
    </message>
    <message>
        <source>收到与规则相符的数据时自动回复；收到栏写 /…/ 为正则表达式，写 hex: 为16进制字节，其余为文本（可用 \r \n \t \xHH）</source>
        <translation>Replies automatically when received data matches a rule. In the When received column, /…/ is a regular expression, hex: starts hex bytes, anything else is text (with \r \n \t \xHH)</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>启用</source>
        <translation>Enabled</translation>
    </message>
    <message>
        <source>收到</source>
        <translation>When received</translation>
    </message>
    <message>
        <source>回复</source>
        <translation>Reply</translation>
    </message>
    <message>
        <source>延时ms</source>
        <translation>Delay ms</translation>
    </message>
    <message>
        <source>仅一次</source>
        <translation>Once</translation>
    </message>
    <message>
        <source>显示或隐藏自动应答规则</source>
        <translation>Show or hide the auto-answer rules</translation>
    </message>
    <message>
        <source>[自动应答 %1] 正则表达式匹配太慢，规则已停用</source>
        <translation>[Auto-answer %1] The regular expression matches too slowly; the rule is switched off</translation>
    </message>
    <message>
        <source>[自动应答 %1] 收到 %2，回复 %3</source>
        <translation>[Auto-answer %1] Received %2, replied %3</translation>
    </message>
    <message>
        <source>[自动应答] 每秒最多回复 %1 次：%2 个回复已丢弃</source>
        <translation>[Auto-answer] At most %1 replies a second: %2 replies dropped</translation>
    </message>
</context>
<context>
    <name>CIPLineEdit</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>不是有效项，请指定 1-</source>
        <translation> is not a valid entry. Please specify a value between 1 and </translation>
    </message>
    <message>
        <source>之间的值.</source>
        <translation>.</translation>
    </message>
</context>
<context>
    <name>CarScopePage</name>
    <message>
        <source>波形1</source>
        <translation>Wave 1</translation>
    </message>
    <message>
        <source>波形2</source>
        <translation>Wave 2</translation>
    </message>
    <message>
        <source>波形3</source>
        <translation>Wave 3</translation>
    </message>
    <message>
        <source>波形4</source>
        <translation>Wave 4</translation>
    </message>
    <message>
        <source>波形5</source>
        <translation>Wave 5</translation>
    </message>
    <message>
        <source>波形6</source>
        <translation>Wave 6</translation>
    </message>
    <message>
        <source>波形7</source>
        <translation>Wave 7</translation>
    </message>
    <message>
        <source>波形8</source>
        <translation>Wave 8</translation>
    </message>
    <message>
        <source>波形数目</source>
        <translation>Wave count</translation>
    </message>
    <message>
        <source>数据类型</source>
        <translation>Data type</translation>
    </message>
    <message>
        <source>放大Y轴</source>
        <translation>Zoom in Y</translation>
    </message>
    <message>
        <source>缩小Y轴</source>
        <translation>Zoom out Y</translation>
    </message>
    <message>
        <source>Y轴归0</source>
        <translation>Reset Y</translation>
    </message>
    <message>
        <source>放大X轴</source>
        <translation>Zoom in X</translation>
    </message>
    <message>
        <source>缩小X轴</source>
        <translation>Zoom out X</translation>
    </message>
    <message>
        <source>清空数据</source>
        <translation>Clear data</translation>
    </message>
    <message>
        <source>自动追踪</source>
        <translation>Auto track</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>导出CSV</source>
        <translation>Export CSV</translation>
    </message>
    <message>
        <source>导出图片</source>
        <translation>Export image</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>样本 %1</source>
        <translation>Sample %1</translation>
    </message>
    <message>
        <source>距标记 %1</source>
        <translation>From marker %1</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>正在写入 %1</source>
        <translation>Writing %1</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>导出已取消，没有保存文件。</source>
        <translation>Export cancelled; no file was saved.</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>导出途中数据被清空或超出上限，没有保存文件。</source>
        <translation>The data were cleared or passed the history limit during the export; no file was saved.</translation>
    </message>
    <message>
        <source>图片 (*.png *.svg *.pdf)</source>
        <translation>Images (*.png *.svg *.pdf)</translation>
    </message>
    <message>
        <source>不能保存为这种格式：%1
可用 PNG、SVG、PDF。</source>
        <translation>Cannot save in this format: %1
Use PNG, SVG or PDF.</translation>
    </message>
    <message>
        <source>已跳过 %1 行</source>
        <translation>%1 lines skipped</translation>
    </message>
    <message>
        <source>测量</source>
        <translation>Measure</translation>
    </message>
    <message>
        <source>采样率</source>
        <translation>Sample rate</translation>
    </message>
    <message>
        <source>每个通道每秒的样本数；0 时横轴为样本序号</source>
        <translation>Samples per second of each channel; at 0 the x axis is in sample numbers</translation>
    </message>
    <message>
        <source>样本序号</source>
        <translation>Sample numbers</translation>
    </message>
    <message>
        <source> 次/秒</source>
        <translation> /s</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>最小</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>最大</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>平均</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>RMS</source>
        <translation>RMS</translation>
    </message>
    <message>
        <source>峰峰值</source>
        <translation>Peak-to-peak</translation>
    </message>
    <message>
        <source>频率</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>样本 %1，%2 s</source>
        <translation>Sample %1, %2 s</translation>
    </message>
    <message>
        <source>距标记 %1 s</source>
        <translation>From marker %1 s</translation>
    </message>
    <message>
        <source>光标 A→B：Δx %1，1/Δx %2</source>
        <translation>Cursors A→B: Δx %1, 1/Δx %2</translation>
    </message>
    <message>
        <source>触发</source>
        <translation>Trigger</translation>
    </message>
    <message>
        <source>关</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>常规</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>单次</source>
        <translation>Single</translation>
    </message>
    <message>
        <source>上升沿</source>
        <translation>Rising</translation>
    </message>
    <message>
        <source>下降沿</source>
        <translation>Falling</translation>
    </message>
    <message>
        <source>电平</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>通道%1</source>
        <translation>Channel %1</translation>
    </message>
    <message>
        <source>频谱</source>
        <translation>Spectrum</translation>
    </message>
    <message>
        <source>XY</source>
        <translation>XY</translation>
    </message>
    <message>
        <source> 周期/样本</source>
        <translation> cycles/sample</translation>
    </message>
    <message>
        <source>峰值 %1%2，%3 dB</source>
        <translation>Peak %1%2, %3 dB</translation>
    </message>
</context>
<context>
    <name>CarTab</name>
    <message>
        <source>串口配置</source>
        <translation>Serial setup</translation>
    </message>
    <message>
        <source>端口:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>波特率:</source>
        <translation>Baud:</translation>
    </message>
    <message>
        <source>数据位:</source>
        <translation>Data bits:</translation>
    </message>
    <message>
        <source>校验:</source>
        <translation>Parity:</translation>
    </message>
    <message>
        <source>停止位:</source>
        <translation>Stop bits:</translation>
    </message>
    <message>
        <source>打开串口</source>
        <translation>Open port</translation>
    </message>
    <message>
        <source>断开不提示出错</source>
        <translation>No unplug alert</translation>
    </message>
    <message>
        <source>出错重连</source>
        <translation>Reconnect</translation>
    </message>
    <message>
        <source>摄像头</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>二值化图像</source>
        <translation>Binary image</translation>
    </message>
    <message>
        <source>灰度图像</source>
        <translation>Greyscale image</translation>
    </message>
    <message>
        <source>彩色图像</source>
        <translation>Colour image</translation>
    </message>
    <message>
        <source>宽</source>
        <translation>W</translation>
    </message>
    <message>
        <source>高</source>
        <translation>H</translation>
    </message>
    <message>
        <source>先高后低</source>
        <translation>MSB first</translation>
    </message>
    <message>
        <source>先低后高</source>
        <translation>LSB first</translation>
    </message>
    <message>
        <source>1黑0白</source>
        <translation>1=B 0=W</translation>
    </message>
    <message>
        <source>0黑1白</source>
        <translation>0=B 1=W</translation>
    </message>
    <message>
        <source>平均值：</source>
        <translation>Average:</translation>
    </message>
    <message>
        <source>中间值：</source>
        <translation>Middle:</translation>
    </message>
    <message>
        <source>阈值</source>
        <translation>Thr.</translation>
    </message>
    <message>
        <source>RGB565小端</source>
        <translation>RGB565 LE</translation>
    </message>
    <message>
        <source>RGB565大端</source>
        <translation>RGB565 BE</translation>
    </message>
    <message>
        <source>线性CCD</source>
        <translation>Linear CCD</translation>
    </message>
    <message>
        <source>线性CCD1</source>
        <translation>Linear CCD1</translation>
    </message>
    <message>
        <source>最大灰度值：</source>
        <translation>Max grey:</translation>
    </message>
    <message>
        <source>最小灰度值：</source>
        <translation>Min grey:</translation>
    </message>
    <message>
        <source>平均灰度值：</source>
        <translation>Avg grey:</translation>
    </message>
    <message>
        <source>最大差分值：</source>
        <translation>Max diff:</translation>
    </message>
    <message>
        <source>线性CCD2</source>
        <translation>Linear CCD2</translation>
    </message>
    <message>
        <source>轨迹记录</source>
        <translation>Track log</translation>
    </message>
    <message>
        <source>CCD数目：</source>
        <translation>CCDs:</translation>
    </message>
    <message>
        <source>线宽度：</source>
        <translation>Width:</translation>
    </message>
    <message>
        <source>二值化依据</source>
        <translation>Binarize by</translation>
    </message>
    <message>
        <source>灰度值</source>
        <translation>Grey level</translation>
    </message>
    <message>
        <source>差分波形值</source>
        <translation>Diff wave</translation>
    </message>
    <message>
        <source>虚拟示波器</source>
        <translation>Oscilloscope</translation>
    </message>
    <message>
        <source>最大灰度值：%1</source>
        <translation>Max grey: %1</translation>
    </message>
    <message>
        <source>最小灰度值：%1</source>
        <translation>Min grey: %1</translation>
    </message>
    <message>
        <source>平均灰度值：%1</source>
        <translation>Avg grey: %1</translation>
    </message>
    <message>
        <source>最大差分值：%1</source>
        <translation>Max diff: %1</translation>
    </message>
    <message>
        <source>保存图像</source>
        <translation>Save image</translation>
    </message>
    <message>
        <source>保存CCD</source>
        <translation>Save CCD</translation>
    </message>
    <message>
        <source>PNG 图片 (*.png)</source>
        <translation>PNG images (*.png)</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>输入:</source>
        <translation>Input:</translation>
    </message>
    <message>
        <source>帧</source>
        <translation>Frames</translation>
    </message>
    <message>
        <source>文本行</source>
        <translation>Text lines</translation>
    </message>
    <message>
        <source>文件回放</source>
        <translation>Replay a file</translation>
    </message>
    <message>
        <source>原始数据文件，例如串口调试助手的接收文件；在串口关闭时按当前的帧设置解码</source>
        <translation>A raw capture, such as the serial assistant&apos;s receive file; decoded with the current frame settings while the port is closed</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>选择文件</source>
        <translation>Choose a file</translation>
    </message>
    <message>
        <source>每秒回放的字节数，0为尽快</source>
        <translation>Bytes played per second; 0 plays as fast as possible</translation>
    </message>
    <message>
        <source>最快</source>
        <translation>As fast as possible</translation>
    </message>
    <message>
        <source>回放</source>
        <translation>Replay</translation>
    </message>
    <message>
        <source>回放结束</source>
        <translation>Replay finished</translation>
    </message>
    <message>
        <source>所有文件(*.*)</source>
        <translation>All files (*.*)</translation>
    </message>
    <message>
        <source>回放已停止</source>
        <translation>Replay stopped</translation>
    </message>
    <message>
        <source>打开文件失败：%1</source>
        <translation>Cannot open the file: %1</translation>
    </message>
    <message>
        <source>正在回放</source>
        <translation>Replaying</translation>
    </message>
    <message>
        <source>：%1 字节</source>
        <translation>: %1 bytes</translation>
    </message>
    <message>
        <source>停止回放</source>
        <translation>Stop replay</translation>
    </message>
    <message>
        <source>速率(字节/秒):</source>
        <translation>Rate (B/s):</translation>
    </message>
</context>
<context>
    <name>ChecksumBox</name>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>FilePaths</name>
    <message>
        <source>选择文件</source>
        <translation>Select file</translation>
    </message>
</context>
<context>
    <name>FileSave</name>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>写入文件失败：%1（%2）</source>
        <translation>Could not write the file: %1 (%2)</translation>
    </message>
    <message>
        <source>询问</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>%1 已存在。
要替换它吗？</source>
        <translation>%1 already exists.
Do you want to replace it?</translation>
    </message>
</context>
<context>
    <name>FindBar</name>
    <message>
        <source>下一个</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>上一个</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>区分大小写</source>
        <translation>Match case</translation>
    </message>
    <message>
        <source>正则表达式</source>
        <translation>Regular expression</translation>
    </message>
    <message>
        <source>查找</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>Enter：下一个；Shift+Enter：上一个；Esc：关闭</source>
        <translation>Enter: next; Shift+Enter: previous; Esc: close</translation>
    </message>
    <message>
        <source>下一个 (F3)</source>
        <translation>Next (F3)</translation>
    </message>
    <message>
        <source>上一个 (Shift+F3)</source>
        <translation>Previous (Shift+F3)</translation>
    </message>
    <message>
        <source>关闭 (Esc)</source>
        <translation>Close (Esc)</translation>
    </message>
    <message>
        <source>正则表达式有误（第 %1 个字符）：%2</source>
        <translation>Bad regular expression (at character %1): %2</translation>
    </message>
</context>
<context>
    <name>GpsPresenter</name>
    <message>
        <source>米</source>
        <comment>after the height</comment>
        <translation> m</translation>
    </message>
    <message>
        <source>未定位</source>
        <translation>No fix</translation>
    </message>
    <message>
        <source>2D定位</source>
        <translation>2D fix</translation>
    </message>
    <message>
        <source>3D定位</source>
        <translation>3D fix</translation>
    </message>
    <message>
        <source>%1年%2月%3日</source>
        <comment>date label: year, month, day</comment>
        <translation>%1-%2-%3</translation>
    </message>
    <message>
        <source>%1时%2分%3秒</source>
        <comment>time label: hours, minutes, seconds</comment>
        <translation>%1:%2:%3</translation>
    </message>
</context>
<context>
    <name>GpsSkyView</name>
    <message>
        <source>北</source>
        <translation>N</translation>
    </message>
    <message>
        <source>东</source>
        <translation>E</translation>
    </message>
    <message>
        <source>南</source>
        <translation>S</translation>
    </message>
    <message>
        <source>西</source>
        <translation>W</translation>
    </message>
</context>
<context>
    <name>GpsTab</name>
    <message>
        <source>通信配置</source>
        <translation>Connection</translation>
    </message>
    <message>
        <source>串口通信</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>TCP服务器</source>
        <translation>TCP server</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>端口:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>波特率:</source>
        <translation>Baud:</translation>
    </message>
    <message>
        <source>数据位:</source>
        <translation>Data bits:</translation>
    </message>
    <message>
        <source>校验:</source>
        <translation>Parity:</translation>
    </message>
    <message>
        <source>停止位:</source>
        <translation>Stop bits:</translation>
    </message>
    <message>
        <source>打开串口</source>
        <translation>Open port</translation>
    </message>
    <message>
        <source>最大连接数:</source>
        <translation>Max conn.:</translation>
    </message>
    <message>
        <source>目前仅支持连接1个客户端</source>
        <translation>Currently only 1 client can connect.</translation>
    </message>
    <message>
        <source>监听</source>
        <translation>Listen</translation>
    </message>
    <message>
        <source>GPS信息</source>
        <translation>GPS info</translation>
    </message>
    <message>
        <source>定位模式：</source>
        <translation>Fix mode:</translation>
    </message>
    <message>
        <source>纬度：</source>
        <translation>Lat:</translation>
    </message>
    <message>
        <source>经度：</source>
        <translation>Lon:</translation>
    </message>
    <message>
        <source>海拔高度：</source>
        <translation>Altitude:</translation>
    </message>
    <message>
        <source>定位卫星数目：</source>
        <translation>Sats used:</translation>
    </message>
    <message>
        <source>可见卫星数目：</source>
        <translation>Sats in view:</translation>
    </message>
    <message>
        <source>地面速度：</source>
        <translation>Speed:</translation>
    </message>
    <message>
        <source>UTC时间日期</source>
        <translation>UTC date/time</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>北京时间:(UTC+8)</source>
        <translation>Beijing time (UTC+8)</translation>
    </message>
    <message>
        <source>北京时间即为东八区时间</source>
        <translation>Beijing time is the UTC+8 time zone.</translation>
    </message>
    <message>
        <source>接收区</source>
        <translation>Receive area</translation>
    </message>
    <message>
        <source>十六进制显示</source>
        <translation>Hex display</translation>
    </message>
    <message>
        <source>清空接收区</source>
        <translation>Clear RX</translation>
    </message>
    <message>
        <source>文件接收中断，已删除未收完的文件：%1（收到%2/%3字节）</source>
        <translation>File reception interrupted; the incomplete file was deleted: %1 (received %2/%3 bytes)</translation>
    </message>
    <message>
        <source>拒绝接收文件：%1</source>
        <translation>Refused to receive file: %1</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>监听成功</source>
        <translation>Listening started</translation>
    </message>
    <message>
        <source>监听失败,原因:</source>
        <translation>Listen failed, reason:</translation>
    </message>
    <message>
        <source>停止监听成功</source>
        <translation>Listening stopped</translation>
    </message>
    <message>
        <source>上线通知:[%1:%2]  %3</source>
        <translation>Online: [%1:%2]  %3</translation>
    </message>
    <message>
        <source>下线通知:[%1:%2]  %3</source>
        <translation>Offline: [%1:%2]  %3</translation>
    </message>
    <message>
        <source>无法保存文件：%1（%2）</source>
        <translation>Cannot save the file: %1 (%2)</translation>
    </message>
    <message>
        <source>拒绝地图图片尺寸%1×%2：宽和高最多%3像素</source>
        <translation>Map picture size %1×%2 refused: width and height are at most %3 pixels</translation>
    </message>
    <message>
        <source>设备未取走回复，地图图片已丢弃（待发送数据已达%1 MiB）</source>
        <translation>The device is not taking its replies: map picture dropped (%1 MiB waiting to be sent)</translation>
    </message>
    <message>
        <source>卫星视图</source>
        <translation>Satellites</translation>
    </message>
    <message>
        <source>清除轨迹</source>
        <translation>Clear track</translation>
    </message>
    <message>
        <source>导出轨迹</source>
        <translation>Export track</translation>
    </message>
    <message>
        <source>GPX 轨迹 (*.gpx)</source>
        <translation>GPX track (*.gpx)</translation>
    </message>
    <message>
        <source>TCP客户端</source>
        <translation>TCP client</translation>
    </message>
    <message>
        <source>文件回放</source>
        <translation>Replay a file</translation>
    </message>
    <message>
        <source>服务器:</source>
        <translation>Server:</translation>
    </message>
    <message>
        <source>IPv4、IPv6地址或主机名；gpsd的默认端口为2947</source>
        <translation>An IPv4 or IPv6 address or a host name; gpsd listens on port 2947 by default</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>文件:</source>
        <translation>File:</translation>
    </message>
    <message>
        <source>记录的NMEA语句文件</source>
        <translation>A file of recorded NMEA sentences</translation>
    </message>
    <message>
        <source>选择文件</source>
        <translation>Choose a file</translation>
    </message>
    <message>
        <source>速度:</source>
        <translation>Speed:</translation>
    </message>
    <message>
        <source>按接收机自身的时间（RMC/GGA语句的UTC时间）回放；没有时间的文件每秒10条</source>
        <translation>Played at the receiver&apos;s own pace (the UTC times of its RMC/GGA sentences); a file without times plays ten sentences a second</translation>
    </message>
    <message>
        <source>1×</source>
        <translation>1×</translation>
    </message>
    <message>
        <source>2×</source>
        <translation>2×</translation>
    </message>
    <message>
        <source>5×</source>
        <translation>5×</translation>
    </message>
    <message>
        <source>10×</source>
        <translation>10×</translation>
    </message>
    <message>
        <source>最快</source>
        <translation>As fast as possible</translation>
    </message>
    <message>
        <source>开始回放</source>
        <translation>Start replay</translation>
    </message>
    <message>
        <source>已断开连接:[%1]  %2</source>
        <translation>Disconnected:[%1]  %2</translation>
    </message>
    <message>
        <source>连接失败：请填写服务器地址</source>
        <translation>Cannot connect: enter the server address</translation>
    </message>
    <message>
        <source>断开</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>正在连接:[%1]</source>
        <translation>Connecting:[%1]</translation>
    </message>
    <message>
        <source>已连接:[%1]  %2</source>
        <translation>Connected:[%1]  %2</translation>
    </message>
    <message>
        <source>服务器是gpsd：已请求NMEA语句</source>
        <translation>The server is gpsd: NMEA sentences requested</translation>
    </message>
    <message>
        <source>找不到主机 %1</source>
        <translation>Host %1 not found</translation>
    </message>
    <message>
        <source>连接被拒绝（该端口无服务）</source>
        <translation>Connection refused (nothing listens on that port)</translation>
    </message>
    <message>
        <source>服务器关闭了连接</source>
        <translation>The server closed the connection</translation>
    </message>
    <message>
        <source>服务器已断开:[%1]  %2，原因:%3</source>
        <translation>Server disconnected:[%1]  %2, reason: %3</translation>
    </message>
    <message>
        <source>连接失败:[%1]，原因:%2</source>
        <translation>Connection failed:[%1], reason: %2</translation>
    </message>
    <message>
        <source>选择回放文件</source>
        <translation>Choose a file to replay</translation>
    </message>
    <message>
        <source>NMEA 记录 (*.log *.nmea *.txt);;所有文件 (*)</source>
        <translation>NMEA logs (*.log *.nmea *.txt);;All files (*)</translation>
    </message>
    <message>
        <source>停止回放</source>
        <translation>Stop replay</translation>
    </message>
    <message>
        <source>回放已停止</source>
        <translation>Replay stopped</translation>
    </message>
    <message>
        <source>无法打开回放文件：%1（%2）</source>
        <translation>Cannot open the replay file: %1 (%2)</translation>
    </message>
    <message>
        <source>未选择文件</source>
        <translation>no file chosen</translation>
    </message>
    <message>
        <source>开始回放：%1</source>
        <translation>Replaying: %1</translation>
    </message>
    <message>
        <source>回放中断，读取文件出错：%1</source>
        <translation>Replay stopped, the file could not be read: %1</translation>
    </message>
    <message>
        <source>回放结束</source>
        <translation>Replay finished</translation>
    </message>
</context>
<context>
    <name>GsmTab</name>
    <message>
        <source>串口配置</source>
        <translation>Serial setup</translation>
    </message>
    <message>
        <source>端口:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>波特率:</source>
        <translation>Baud:</translation>
    </message>
    <message>
        <source>数据位:</source>
        <translation>Data:</translation>
    </message>
    <message>
        <source>校验:</source>
        <translation>Parity:</translation>
    </message>
    <message>
        <source>停止位:</source>
        <translation>Stop:</translation>
    </message>
    <message>
        <source>打开串口</source>
        <translation>Open port</translation>
    </message>
    <message>
        <source>常用功能</source>
        <translation>General</translation>
    </message>
    <message>
        <source>本机号码</source>
        <translation>Own number</translation>
    </message>
    <message>
        <source>SIM营运商</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source> 返回当前的模式和当前选择的运营商。如果没有运营商</source>
        <translation> Returns the current mode and the currently selected operator. If no operator is selected</translation>
    </message>
    <message>
        <source>SIM状态</source>
        <translation>SIM status</translation>
    </message>
    <message>
        <source>SIM信号强度</source>
        <translation>Signal</translation>
    </message>
    <message>
        <source>模块制造商</source>
        <translation>Manufacturer</translation>
    </message>
    <message>
        <source>模块型号</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>模块IMEI号</source>
        <translation>IMEI</translation>
    </message>
    <message>
        <source>开启回显</source>
        <translation>Echo on</translation>
    </message>
    <message>
        <source>关闭回显</source>
        <translation>Echo off</translation>
    </message>
    <message>
        <source>接收数据到文件:</source>
        <translation>Save RX to file:</translation>
    </message>
    <message>
        <source>显示时间戳</source>
        <translation>Timestamp</translation>
    </message>
    <message>
        <source>电话功能</source>
        <translation>Phone</translation>
    </message>
    <message>
        <source>手机号码:</source>
        <translation>Phone no.:</translation>
    </message>
    <message>
        <source>免费电话：112</source>
        <translation>Toll-free: 112</translation>
    </message>
    <message>
        <source>存储为本机号码</source>
        <translation>Save as own no.</translation>
    </message>
    <message>
        <source>短信内容:</source>
        <translation>SMS text:</translation>
    </message>
    <message>
        <source>打电话</source>
        <translation>Dial</translation>
    </message>
    <message>
        <source>挂断电话</source>
        <translation>Hang up</translation>
    </message>
    <message>
        <source>重拨</source>
        <translation>Redial</translation>
    </message>
    <message>
        <source>接听电话</source>
        <translation>Answer</translation>
    </message>
    <message>
        <source>设置来电显示</source>
        <translation>Caller ID on</translation>
    </message>
    <message>
        <source>关闭来电显示</source>
        <translation>Caller ID off</translation>
    </message>
    <message>
        <source>设置拨号显示</source>
        <translation>COLP on</translation>
    </message>
    <message>
        <source>关闭拨号显示</source>
        <translation>COLP off</translation>
    </message>
    <message>
        <source>发短信</source>
        <translation>Send SMS</translation>
    </message>
    <message>
        <source>查询短信容量</source>
        <translation>SMS space</translation>
    </message>
    <message>
        <source>读短信</source>
        <translation>Read SMS</translation>
    </message>
    <message>
        <source>位置:</source>
        <translation>Index:</translation>
    </message>
    <message>
        <source>调节音量</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>无效</source>
        <translation>Invalid</translation>
    </message>
    <message>
        <source>常见命令解析</source>
        <translation>AT command help</translation>
    </message>
    <message>
        <source>上网功能</source>
        <translation>Internet</translation>
    </message>
    <message>
        <source>网络设置</source>
        <translation>Network</translation>
    </message>
    <message>
        <source>本地端口：</source>
        <translation>Local port:</translation>
    </message>
    <message>
        <source>服务器IP地址：</source>
        <translation>Server IP:</translation>
    </message>
    <message>
        <source>服务器端口：</source>
        <translation>Server port:</translation>
    </message>
    <message>
        <source>GPRS初始化</source>
        <translation>GPRS init</translation>
    </message>
    <message>
        <source>TCP连接</source>
        <translation>TCP connect</translation>
    </message>
    <message>
        <source>UDP连接</source>
        <translation>UDP connect</translation>
    </message>
    <message>
        <source>断开连接</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>关闭移动场景</source>
        <translation>Deactivate PDP</translation>
    </message>
    <message>
        <source>查询IP状态 </source>
        <translation>IP status </translation>
    </message>
    <message>
        <source>发送新行</source>
        <translation>Send newline</translation>
    </message>
    <message>
        <source>hex</source>
        <translation>hex</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>手动发送</source>
        <translation>Manual send</translation>
    </message>
    <message>
        <source>单项发送</source>
        <translation>Single</translation>
    </message>
    <message>
        <source>发送完自动清空</source>
        <translation>Clear after send</translation>
    </message>
    <message>
        <source>输入内容都直接发送出去</source>
        <translation>Everything you type is sent out directly.</translation>
    </message>
    <message>
        <source>清发送区</source>
        <translation>Clear TX</translation>
    </message>
    <message>
        <source>多项发送</source>
        <translation>Multiple</translation>
    </message>
    <message>
        <source>16进制发送</source>
        <translation>Hex send</translation>
    </message>
    <message>
        <source>编码转换</source>
        <translation>Encoding</translation>
    </message>
    <message>
        <source>汉字</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>UCS2(Unicode)</source>
        <translation>UCS2(Unicode)</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#ff0000;&quot;&gt;UCS2码&lt;/span&gt;中每个字符都占两个字节，比如数字2在UCS2码中的16进制是0x00 0x32，虽然它也是标准的ASCII码，一个字节也能表示，但是它还得在前面加个0x00。&lt;/p&gt;&lt;p&gt;Unicode 的编码方式与 ISO 10646 的通用字符集（Universal Character Set，UCS）概念相对应，&lt;span style=&quot; color:#ff0000;&quot;&gt;目前实际应用的 Unicode 版本对应于 UCS-2&lt;/span&gt;，使用16位的编码空间。也就是每个字符占用2个字节。这样理论上最多可以表示 2的16次方，即 65536 个字符。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#ff0000;&quot;&gt;UCS2&lt;/span&gt; uses two bytes for every character. For example, the digit 2 is 0x00 0x32 in hex in UCS2: although it is a standard ASCII character that fits in a single byte, it still needs a leading 0x00.&lt;/p&gt;&lt;p&gt;Unicode encoding corresponds to the concept of the Universal Character Set (UCS) of ISO 10646. &lt;span style=&quot; color:#ff0000;&quot;&gt;The Unicode version in practical use today corresponds to UCS-2&lt;/span&gt;, which uses a 16-bit code space, i.e. every character takes 2 bytes. In theory this allows at most 2 to the power of 16, i.e. 65536, characters.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>汉字转UCS2</source>
        <translation>Text to UCS2</translation>
    </message>
    <message>
        <source>UCS2转汉字</source>
        <translation>UCS2 to text</translation>
    </message>
    <message>
        <source>字符串</source>
        <translation>String</translation>
    </message>
    <message>
        <source>十六进制</source>
        <translation>Hex</translation>
    </message>
    <message>
        <source>字符串转十六进制</source>
        <translation>String to hex</translation>
    </message>
    <message>
        <source>十六进制转字符串</source>
        <translation>Hex to string</translation>
    </message>
    <message>
        <source>接收消息</source>
        <translation>Received data</translation>
    </message>
    <message>
        <source>历史发送消息记录</source>
        <translation>Send history</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;常见十六进制与按键对应关系：&lt;/p&gt;&lt;p&gt;0x1A == ctrl-Z &lt;/p&gt;&lt;p&gt;0x1B == ESC &lt;/p&gt;&lt;p&gt;0x0D == CR (即C语言里的&apos;\r&apos;) &lt;/p&gt;&lt;p&gt;0x0A == Enter (即C语言里的&apos;\n&apos;)&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Common hex codes and the keys they stand for:&lt;/p&gt;&lt;p&gt;0x1A == ctrl-Z &lt;/p&gt;&lt;p&gt;0x1B == ESC &lt;/p&gt;&lt;p&gt;0x0D == CR (i.e. &apos;\r&apos; in C) &lt;/p&gt;&lt;p&gt;0x0A == Enter (i.e. &apos;\n&apos; in C)&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>16进制显示</source>
        <translation>Hex</translation>
    </message>
    <message>
        <source>清接收区</source>
        <translation>Clear RX</translation>
    </message>
    <message>
        <source>清接历史发送</source>
        <translation>Clear history</translation>
    </message>
    <message>
        <source>AT+CNUM 本机号码</source>
        <translation>AT+CNUM Subscriber number</translation>
    </message>
    <message>
        <source>+CNUM: [&lt;alpha1&gt;],&lt;number1&gt;,&lt;type1&gt;[,&lt;speed&gt;,&lt;service&gt;] [&lt;CR&gt;&lt;LF&gt;+CNUM:[&lt;alpha2&gt;],&lt;number2&gt;,&lt;type2&gt;[,&lt;speed&gt;,&lt;service&gt;] [...]]<byte value="xd"/>
<byte value="xd"/>
OK<byte value="xd"/>
如果错误与 ME 功能相关，则返回:+CME ERROR: &lt;err&gt;<byte value="xd"/>
参数说明 <byte value="xd"/>
&lt;alphax&gt;  和&lt;numberx&gt;相关，可选项。所用的字符集应使用“选择 TE 字符集&quot;命令+CSCS 所选择的字符集。 <byte value="xd"/>
&lt;numberx&gt; 字符串类型(字符串应该在引号内) <byte value="xd"/>
&lt;typex&gt;  格式的字符型电话号码 <byte value="xd"/>
&lt;typex&gt;  整型格式的地址类型字节<byte value="xd"/>
&lt;speed&gt;  通过命令  +CBST 设置 <byte value="xd"/>
&lt;service&gt;  (电话号码相关的服务) <byte value="xd"/>
	0    异步  modem <byte value="xd"/>
	1    同步  modem <byte value="xd"/>
	2    PAD  接入(异步) <byte value="xd"/>
	3    包接入 (同步) <byte value="xd"/>
	4    语音 <byte value="xd"/>
	5    传真 <byte value="xd"/>
</source>
        <translation>+CNUM: [&lt;alpha1&gt;],&lt;number1&gt;,&lt;type1&gt;[,&lt;speed&gt;,&lt;service&gt;] [&lt;CR&gt;&lt;LF&gt;+CNUM:[&lt;alpha2&gt;],&lt;number2&gt;,&lt;type2&gt;[,&lt;speed&gt;,&lt;service&gt;] [...]]<byte value="xd"/>
<byte value="xd"/>
OK<byte value="xd"/>
If the error is related to ME functionality, returns: +CME ERROR: &lt;err&gt;<byte value="xd"/>
Parameters <byte value="xd"/>
&lt;alphax&gt;  optional alphanumeric string associated with &lt;numberx&gt;; the character set used should be the one selected with the &quot;Select TE character set&quot; command +CSCS. <byte value="xd"/>
&lt;numberx&gt; string type (the string should be in quotation marks) <byte value="xd"/>
&lt;typex&gt;  format of the string-type phone number <byte value="xd"/>
&lt;typex&gt;  type of address octet in integer format<byte value="xd"/>
&lt;speed&gt;  as set with the command  +CBST <byte value="xd"/>
&lt;service&gt;  (service related to the phone number) <byte value="xd"/>
	0    asynchronous  modem <byte value="xd"/>
	1    synchronous  modem <byte value="xd"/>
	2    PAD  access (asynchronous) <byte value="xd"/>
	3    packet access (synchronous) <byte value="xd"/>
	4    voice <byte value="xd"/>
	5    fax <byte value="xd"/>
</translation>
    </message>
    <message>
        <source>AT+COPS?  查询运营商</source>
        <translation>AT+COPS?  Query operator</translation>
    </message>
    <message>
        <source>TA 返回当前的模式和当前选择的运营商。如果没有运营商，&lt;format&gt; 和&lt;oper&gt;会被省略掉。 <byte value="xd"/>
+COPS: &lt;mode&gt;[,&lt;format&gt;, &lt;oper&gt;] <byte value="xd"/>
 <byte value="xd"/>
OK <byte value="xd"/>
如果错误与 ME 功能相关，则返回： <byte value="xd"/>
+CME ERROR: &lt;err&gt; <byte value="xd"/>
<byte value="xd"/>
</source>
        <translation>TA returns the current mode and the currently selected operator. If no operator is selected, &lt;format&gt; and &lt;oper&gt; are omitted. <byte value="xd"/>
+COPS: &lt;mode&gt;[,&lt;format&gt;, &lt;oper&gt;] <byte value="xd"/>
 <byte value="xd"/>
OK <byte value="xd"/>
If the error is related to ME functionality, returns: <byte value="xd"/>
+CME ERROR: &lt;err&gt; <byte value="xd"/>
<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>AT+CPIN? 查询SIM卡的PIN码</source>
        <translation>AT+CPIN? Query SIM PIN status</translation>
    </message>
    <message>
        <source>用户终端返回一个字符串，用以指示是否需要密码。 <byte value="xd"/>
+CPIN: &lt;code&gt; <byte value="xd"/>
<byte value="xd"/>
OK <byte value="xd"/>
<byte value="xd"/>
参数说明 <byte value="xd"/>
&lt;code&gt;<byte value="xd"/>
  READY       MT不需要任何密码<byte value="xd"/>
  SIM PIN     MT在等待输入SIM卡的PIN码<byte value="xd"/>
  SIM PUK     MT在等待输入 SIM卡的PUK码<byte value="xd"/>
  PH_SIM PIN  ME等待提供从手机到SIM卡的密码(防盗)<byte value="xd"/>
  PH_SIM PUK  ME在等待 SIM 的PUK 码的输入(防盗)<byte value="xd"/>
  SIM PIN2    PIN2，例如，当编辑FDN号码簿，可能返回 +CME ERROR:17。<byte value="xd"/>
  SIM PUK2    可能在执行命令时有 +CME ERROR:18 返回。<byte value="xd"/>
</source>
        <translation>TA returns an alphanumeric string indicating whether a password is required. <byte value="xd"/>
+CPIN: &lt;code&gt; <byte value="xd"/>
<byte value="xd"/>
OK <byte value="xd"/>
<byte value="xd"/>
Parameters <byte value="xd"/>
&lt;code&gt;<byte value="xd"/>
  READY       MT is not pending for any password<byte value="xd"/>
  SIM PIN     MT is waiting for the SIM PIN to be given<byte value="xd"/>
  SIM PUK     MT is waiting for the SIM PUK to be given<byte value="xd"/>
  PH_SIM PIN  ME is waiting for the phone-to-SIM card password to be given (anti-theft)<byte value="xd"/>
  PH_SIM PUK  ME is waiting for the SIM PUK to be given (anti-theft)<byte value="xd"/>
  SIM PIN2    PIN2 required, e.g. when editing the FDN phonebook; +CME ERROR:17 may be returned.<byte value="xd"/>
  SIM PUK2    may be returned with +CME ERROR:18 when a command is executed.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>AT+CSQ  信号质量查询</source>
        <translation>AT+CSQ  Signal quality</translation>
    </message>
    <message>
        <source>+CSQ: &lt;rssi&gt;,&lt;ber&gt; <byte value="xd"/>
<byte value="xd"/>
OK <byte value="xd"/>
+CME ERROR: &lt;err&gt; <byte value="xd"/>
<byte value="xd"/>
参数说明 <byte value="xd"/>
&lt;rssi&gt; <byte value="xd"/>
    0       小于等于-115dBm<byte value="xd"/>
    1       -111dBm<byte value="xd"/>
    2...30  -110... -54dBm<byte value="xd"/>
    31      大于等于-52dBm<byte value="xd"/>
    99      未知或者不可测<byte value="xd"/>
&lt;ber&gt; (百分比)： <byte value="xd"/>
    0...7   表中的RXQUA 值，参考 GSM 05.08 [20] 章节7.2.4<byte value="xd"/>
    99      未知或者不可测<byte value="xd"/>
</source>
        <translation>+CSQ: &lt;rssi&gt;,&lt;ber&gt; <byte value="xd"/>
<byte value="xd"/>
OK <byte value="xd"/>
+CME ERROR: &lt;err&gt; <byte value="xd"/>
<byte value="xd"/>
Parameters <byte value="xd"/>
&lt;rssi&gt; <byte value="xd"/>
    0       -115dBm or less<byte value="xd"/>
    1       -111dBm<byte value="xd"/>
    2...30  -110... -54dBm<byte value="xd"/>
    31      -52dBm or greater<byte value="xd"/>
    99      not known or not detectable<byte value="xd"/>
&lt;ber&gt; (in percent): <byte value="xd"/>
    0...7   RXQUAL values as in the table in GSM 05.08 [20] subclause 7.2.4<byte value="xd"/>
    99      not known or not detectable<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>AT+CGMI    查询制造商名称</source>
        <translation>AT+CGMI    Query manufacturer</translation>
    </message>
    <message>
        <source>TA 返回生产厂商名称 <byte value="xd"/>
&lt;manufacturer&gt;   <byte value="xd"/>
 <byte value="xd"/>
OK <byte value="xd"/>
参数说明 <byte value="xd"/>
&lt;manufacturer&gt;  生产厂商名称 <byte value="xd"/>
</source>
        <translation>TA returns the manufacturer name <byte value="xd"/>
&lt;manufacturer&gt;   <byte value="xd"/>
 <byte value="xd"/>
OK <byte value="xd"/>
Parameters <byte value="xd"/>
&lt;manufacturer&gt;  manufacturer name <byte value="xd"/>
</translation>
    </message>
    <message>
        <source>AT+CGMM  查询模块型号</source>
        <translation>AT+CGMM  Query model</translation>
    </message>
    <message>
        <source>TA 返回模块型号 <byte value="xd"/>
&lt;model&gt;  <byte value="xd"/>
<byte value="xd"/>
OK <byte value="xd"/>
<byte value="xd"/>
参数说明 <byte value="xd"/>
&lt;model&gt;  文本格式的模块型号标识 <byte value="xd"/>
</source>
        <translation>TA returns the module model <byte value="xd"/>
&lt;model&gt;  <byte value="xd"/>
<byte value="xd"/>
OK <byte value="xd"/>
<byte value="xd"/>
Parameters <byte value="xd"/>
&lt;model&gt;  model identification in text format <byte value="xd"/>
</translation>
    </message>
    <message>
        <source>AT+CGSN 查询产品序列号</source>
        <translation>AT+CGSN Query serial number</translation>
    </message>
    <message>
        <source>参考命令  AT+GSN <byte value="xd"/>
&lt;sn&gt; <byte value="xd"/>
<byte value="xd"/>
OK <byte value="xd"/>
参数说明 <byte value="xd"/>
&lt;sn&gt;  国际移动设备标识(IMEI) <byte value="xd"/>
</source>
        <translation>See also  AT+GSN <byte value="xd"/>
&lt;sn&gt; <byte value="xd"/>
<byte value="xd"/>
OK <byte value="xd"/>
Parameters <byte value="xd"/>
&lt;sn&gt;  International Mobile Equipment Identity (IMEI) <byte value="xd"/>
</translation>
    </message>
    <message>
        <source>ATE1 开启回显</source>
        <translation>ATE1 Echo on</translation>
    </message>
    <message>
        <source>此命令设置 TA 在命令模式下，回显从 TE 接收到的字符。 <byte value="xd"/>
OK <byte value="xd"/>
</source>
        <translation>This command sets the TA to echo characters received from the TE in command mode. <byte value="xd"/>
OK <byte value="xd"/>
</translation>
    </message>
    <message>
        <source>ATE0 关闭回显</source>
        <translation>ATE0 Echo off</translation>
    </message>
    <message>
        <source>此命令设置 TA 在命令模式下，不回显从 TE 接收到的字符。 <byte value="xd"/>
OK <byte value="xd"/>
</source>
        <translation>This command sets the TA not to echo characters received from the TE in command mode. <byte value="xd"/>
OK <byte value="xd"/>
</translation>
    </message>
    <message>
        <source>ATA    呼叫应答</source>
        <translation>ATA    Answer call</translation>
    </message>
    <message>
        <source>若语音呼叫连接建立成功，响应为 :<byte value="xd"/>
OK <byte value="xd"/>
<byte value="xd"/>
若不能建立连接，响应为:<byte value="xd"/>
NO CARRIER<byte value="xd"/>
</source>
        <translation>If the voice call is connected successfully, the response is:<byte value="xd"/>
OK <byte value="xd"/>
<byte value="xd"/>
If the connection cannot be set up, the response is:<byte value="xd"/>
NO CARRIER<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>ATH    挂机控制</source>
        <translation>ATH    Hang up call</translation>
    </message>
    <message>
        <source>通过本地 TE 挂断当前呼叫连接。 <byte value="xd"/>
OK <byte value="xd"/>
说明：在 circuit 109(DCD)关闭后，返回 OK。<byte value="xd"/>
<byte value="xd"/>
参数说明 <byte value="xd"/>
&lt;n&gt;  <byte value="xd"/>
0  请求挂断当前通道上所有呼叫。一切激活或等待的呼 <byte value="xd"/>
叫，CS数据呼叫，GPRS呼叫均将被挂断。 <byte value="xd"/>
1  挂断所有连接通道上所有呼叫。一切激活或等待呼叫，<byte value="xd"/>
CSD呼叫，GPRS呼叫均将被挂断。（清除ME端的所有呼<byte value="xd"/>
叫） <byte value="xd"/>
2        请求挂断当前通道上所有连接的CS数据呼叫。（语音呼<byte value="xd"/>
叫（激活或等待）或GPRS呼叫均不被挂断） <byte value="xd"/>
3        请求挂断当前通道上所有当前连接的GPRS呼叫。  (语音<byte value="xd"/>
呼叫（激活或等待）或CS数据呼叫均不被挂断)。 <byte value="xd"/>
4        请求挂断当前通道上所有CS  呼叫(语音或数据的)，但不<byte value="xd"/>
会切断等待的呼叫（语音或数据的）。 <byte value="xd"/>
5        请求挂断当前通道上的等待呼叫（语音或数据），但不会<byte value="xd"/>
挂断其他的激活呼叫（CS语音，CS数据或者GPRS）。 <byte value="xd"/>
(拒绝来电)</source>
        <translation>Disconnects the existing call connection from the local TE. <byte value="xd"/>
OK <byte value="xd"/>
Note: OK is returned after circuit 109 (DCD) is turned off.<byte value="xd"/>
<byte value="xd"/>
Parameters <byte value="xd"/>
&lt;n&gt;  <byte value="xd"/>
0  Request to disconnect all calls on the current channel. All active or waiting <byte value="xd"/>
calls, CS data calls and GPRS calls are disconnected. <byte value="xd"/>
1  Disconnect all calls on all connected channels. All active or waiting calls, <byte value="xd"/>
CSD calls and GPRS calls are disconnected. (Clears all calls on the ME <byte value="xd"/>
side.) <byte value="xd"/>
2        Request to disconnect all connected CS data calls on the current channel. (Voice <byte value="xd"/>
calls (active or waiting) and GPRS calls are not disconnected.) <byte value="xd"/>
3        Request to disconnect all currently connected GPRS calls on the current channel.  (Voice <byte value="xd"/>
calls (active or waiting) and CS data calls are not disconnected.) <byte value="xd"/>
4        Request to disconnect all CS  calls (voice or data) on the current channel, but <byte value="xd"/>
waiting calls (voice or data) are not disconnected. <byte value="xd"/>
5        Request to disconnect waiting calls (voice or data) on the current channel, but <byte value="xd"/>
other active calls (CS voice, CS data or GPRS) are not disconnected. <byte value="xd"/>
(Rejects an incoming call)</translation>
    </message>
    <message>
        <source>ATDL  重拨上次呼叫号码</source>
        <translation>ATDL  Redial last number</translation>
    </message>
    <message>
        <source>此命令用于重拨 ATD 上次呼叫号码。 <byte value="xd"/>
说明：当接收到 ATH 指令或在执行指令过程中接收到一个字符时，此<byte value="xd"/>
指令会被中断。在建立连接的某些状态下（比如在握手状态时），该命<byte value="xd"/>
令不会终止执行。 <byte value="xd"/>
 <byte value="xd"/>
若错误与移动设备功能相关，则返回   <byte value="xd"/>
+CME ERROR: &lt;err&gt; <byte value="xd"/>
 <byte value="xd"/>
若没有拨号音并且(参数设置为  ATX2  或者 ATX4)，则返回 <byte value="xd"/>
NO DIALTONE   <byte value="xd"/>
 <byte value="xd"/>
若遇忙音并且(参数设置为 ATX3  或者 ATX4)，则返回 <byte value="xd"/>
BUSY <byte value="xd"/>
 <byte value="xd"/>
若无法建立连接，则返回 <byte value="xd"/>
NO CARRIER <byte value="xd"/>
 <byte value="xd"/>
若对方无应答，则返回 <byte value="xd"/>
NO ANSWER <byte value="xd"/>
 <byte value="xd"/>
若连接成功且为非语音呼叫 <byte value="xd"/>
CONNECT&lt;text&gt; TA 切换至数据模式 <byte value="xd"/>
说明：只有当  ATX&lt;value&gt;  中  &lt;value&gt;设置大于 0 时，才输出&lt;text&gt;。<byte value="xd"/>
 <byte value="xd"/>
在呼叫释放后，TA 返回至命令模式 <byte value="xd"/>
OK <byte value="xd"/>
 <byte value="xd"/>
若连接成功且为语音呼叫 <byte value="xd"/>
OK</source>
        <translation>This command redials the last number called with ATD. <byte value="xd"/>
Note: the command is aborted when ATH is received or when any character is <byte value="xd"/>
received during its execution. In some states of connection setup (e.g. during <byte value="xd"/>
handshaking) the command is not aborted. <byte value="xd"/>
 <byte value="xd"/>
If the error is related to ME functionality, returns   <byte value="xd"/>
+CME ERROR: &lt;err&gt; <byte value="xd"/>
 <byte value="xd"/>
If there is no dial tone (and the parameter is set to  ATX2  or ATX4), returns <byte value="xd"/>
NO DIALTONE   <byte value="xd"/>
 <byte value="xd"/>
If busy (and the parameter is set to ATX3  or ATX4), returns <byte value="xd"/>
BUSY <byte value="xd"/>
 <byte value="xd"/>
If the connection cannot be set up, returns <byte value="xd"/>
NO CARRIER <byte value="xd"/>
 <byte value="xd"/>
If the remote party does not answer, returns <byte value="xd"/>
NO ANSWER <byte value="xd"/>
 <byte value="xd"/>
If connected successfully and the call is not a voice call <byte value="xd"/>
CONNECT&lt;text&gt; TA switches to data mode <byte value="xd"/>
Note: &lt;text&gt; is output only if &lt;value&gt; in  ATX&lt;value&gt;  is set greater than 0.<byte value="xd"/>
 <byte value="xd"/>
When the call is released, TA returns to command mode <byte value="xd"/>
OK <byte value="xd"/>
 <byte value="xd"/>
If connected successfully and the call is a voice call <byte value="xd"/>
OK</translation>
    </message>
    <message>
        <source>AT+CLIP  设置指示来电号码</source>
        <translation>AT+CLIP  Set caller ID display</translation>
    </message>
    <message>
        <source>用户终端使能或者屏蔽 TE 上 CLIP 的显示，但对附加业务 CLIP 在网络中的执行没有影响。 <byte value="xd"/>
OK <byte value="xd"/>
如果错误与 ME 功能相关，则返回： +CME ERROR: &lt;err&gt;   <byte value="xd"/>
<byte value="xd"/>
设置命令 <byte value="xd"/>
AT+CLIP=[&lt;n&gt;]<byte value="xd"/>
<byte value="xd"/>
参数说明 <byte value="xd"/>
&lt;n&gt;  0  关闭 <byte value="xd"/>
1  开启 <byte value="xd"/>
</source>
        <translation>TA enables or disables the presentation of the CLIP at the TE. It has no effect on the execution of the supplementary service CLIP in the network. <byte value="xd"/>
OK <byte value="xd"/>
If the error is related to ME functionality, returns: +CME ERROR: &lt;err&gt;   <byte value="xd"/>
<byte value="xd"/>
Set command <byte value="xd"/>
AT+CLIP=[&lt;n&gt;]<byte value="xd"/>
<byte value="xd"/>
Parameters <byte value="xd"/>
&lt;n&gt;  0  disable <byte value="xd"/>
1  enable <byte value="xd"/>
</translation>
    </message>
    <message>
        <source>AT+COLP    设置被叫号码显示</source>
        <translation>AT+COLP    Set connected line ID display</translation>
    </message>
    <message>
        <source>当主叫方在发起呼叫时，使用该命令可启用或禁在被叫侧显示 CLI。它对于网络侧的补充业务 COLR 没有效果。 在任何的+CR 或者 V.25ter 响应之前，中间结果码直接从 TA 返回给 TE。<byte value="xd"/>
OK <byte value="xd"/>
如果错误与 ME 功能相关，则返回： +CME ERROR: &lt;err&gt;<byte value="xd"/>
<byte value="xd"/>
设置命令 <byte value="xd"/>
AT+COLP=[&lt;n&gt;]<byte value="xd"/>
<byte value="xd"/>
参数说明 <byte value="xd"/>
&lt;n&gt;  (在 TA 侧，设置/显示结果码状态的参数)： <byte value="xd"/>
  0  关闭 <byte value="xd"/>
  1  开启 <byte value="xd"/>
&lt;m&gt;  (用以显示在网络中用户 COLP 服务状态的参数)： <byte value="xd"/>
  0  CO LP  未提供 <byte value="xd"/>
  1  COLP 提供 <byte value="xd"/>
  2  未知  (例如：没有网络等等)<byte value="xd"/>
</source>
        <translation>When the calling party originates a call, this command enables or disables the display of the CLI of the called party. It has no effect on the execution of the supplementary service COLR in the network. Intermediate result codes are returned from TA to TE before any +CR or V.25ter responses.<byte value="xd"/>
OK <byte value="xd"/>
If the error is related to ME functionality, returns: +CME ERROR: &lt;err&gt;<byte value="xd"/>
<byte value="xd"/>
Set command <byte value="xd"/>
AT+COLP=[&lt;n&gt;]<byte value="xd"/>
<byte value="xd"/>
Parameters <byte value="xd"/>
&lt;n&gt;  (parameter that sets/shows the result code presentation status in the TA): <byte value="xd"/>
  0  disable <byte value="xd"/>
  1  enable <byte value="xd"/>
&lt;m&gt;  (parameter that shows the subscriber COLP service status in the network): <byte value="xd"/>
  0  COLP  not provisioned <byte value="xd"/>
  1  COLP provisioned <byte value="xd"/>
  2  unknown  (e.g. no network, etc.)<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>AT+CPMS  优选消息存储器</source>
        <translation>AT+CPMS  Preferred message storage</translation>
    </message>
    <message>
        <source>参数说明 <byte value="xd"/>
&lt;mem1&gt;    读取和删除消息时使用的存储器 <byte value="xd"/>
  &quot;SM&quot;  SIM  卡消息存储器 <byte value="xd"/>
&lt;mem2&gt;    读取和删除消息时使用的存储器 <byte value="xd"/>
  &quot;SM&quot;  SIM 卡消息存储器 <byte value="xd"/>
&lt;mem3&gt;    若没有建立到 PC 的路由，则将收到的消息存储在改存储器(&quot;+CNMI&quot;) <byte value="xd"/>
  &quot;SM&quot;  SIM  卡消息存储器   <byte value="xd"/>
&lt;usedx&gt;   整型；&lt;memx&gt;中当前消息的数量 <byte value="xd"/>
&lt;totalx&gt;  整型；&lt;memx&gt;中可存储的消息数量<byte value="xd"/>
</source>
        <translation>Parameters <byte value="xd"/>
&lt;mem1&gt;    memory used for reading and deleting messages <byte value="xd"/>
  &quot;SM&quot;  SIM  card message storage <byte value="xd"/>
&lt;mem2&gt;    memory used for reading and deleting messages <byte value="xd"/>
  &quot;SM&quot;  SIM card message storage <byte value="xd"/>
&lt;mem3&gt;    memory in which received messages are stored if routing to the PC is not set (&quot;+CNMI&quot;) <byte value="xd"/>
  &quot;SM&quot;  SIM  card message storage   <byte value="xd"/>
&lt;usedx&gt;   integer; number of messages currently in &lt;memx&gt; <byte value="xd"/>
&lt;totalx&gt;  integer; total number of messages that can be stored in &lt;memx&gt;<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>ATD    移动台呼叫某一号码</source>
        <translation>ATD    Dial a number</translation>
    </message>
    <message>
        <source>执行命令用于建立语音、数据或传真的主叫，还可以用于控制补充业务。<byte value="xd"/>
说明：当接收到 ATH 指令或在执行指令过程中接收到一个字符时，则<byte value="xd"/>
该命令可能被终止执行。但是，在建立连接的某些状态下（比如在握手<byte value="xd"/>
状态时），该命令不会被终止执行。 <byte value="xd"/>
 <byte value="xd"/>
若错误与 ME 的功能相关，则返回 <byte value="xd"/>
+CME ERROR: &lt;err&gt; <byte value="xd"/>
 <byte value="xd"/>
若没有拨号音并且  (参数设置  ATX2  或者  ATX4) <byte value="xd"/>
NO DIALTONE <byte value="xd"/>
 <byte value="xd"/>
若占线并且  (参数设置 ATX3  或者  ATX4) <byte value="xd"/>
BUSY <byte value="xd"/>
 <byte value="xd"/>
若无法建立连接 <byte value="xd"/>
NO CARRIER <byte value="xd"/>
 <byte value="xd"/>
若对方无应答 <byte value="xd"/>
NO ANSWER <byte value="xd"/>
 <byte value="xd"/>
若连接成功，且为非语音呼叫 <byte value="xd"/>
CONNECT&lt;text&gt; TA  切换至数据模式 <byte value="xd"/>
说明：只有当  ATX&lt;value&gt;中&lt;value&gt;  大于 0 时，才输出&lt;text&gt;。 <byte value="xd"/>
 <byte value="xd"/>
在呼叫释放后，TA 返回至命令模式 <byte value="xd"/>
OK <byte value="xd"/>
 <byte value="xd"/>
若连接成功且为语音呼叫 <byte value="xd"/>
OK<byte value="xd"/>
</source>
        <translation>This execution command sets up a voice, data or fax mobile-originated call; it can also be used to control supplementary services.<byte value="xd"/>
Note: the command may be aborted when ATH is received or when any character is<byte value="xd"/>
received during its execution. However, in some states of connection setup (e.g. during<byte value="xd"/>
handshaking) the command is not aborted. <byte value="xd"/>
 <byte value="xd"/>
If the error is related to ME functionality, returns <byte value="xd"/>
+CME ERROR: &lt;err&gt; <byte value="xd"/>
 <byte value="xd"/>
If there is no dial tone  (and the parameter is set to  ATX2  or  ATX4) <byte value="xd"/>
NO DIALTONE <byte value="xd"/>
 <byte value="xd"/>
If busy  (and the parameter is set to ATX3  or  ATX4) <byte value="xd"/>
BUSY <byte value="xd"/>
 <byte value="xd"/>
If the connection cannot be set up <byte value="xd"/>
NO CARRIER <byte value="xd"/>
 <byte value="xd"/>
If the remote party does not answer <byte value="xd"/>
NO ANSWER <byte value="xd"/>
 <byte value="xd"/>
If connected successfully and the call is not a voice call <byte value="xd"/>
CONNECT&lt;text&gt; TA  switches to data mode <byte value="xd"/>
Note: &lt;text&gt; is output only if &lt;value&gt; in  ATX&lt;value&gt;  is greater than 0. <byte value="xd"/>
 <byte value="xd"/>
When the call is released, TA returns to command mode <byte value="xd"/>
OK <byte value="xd"/>
 <byte value="xd"/>
If connected successfully and the call is a voice call <byte value="xd"/>
OK<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>AT+CMGR  读取短消息</source>
        <translation>AT+CMGR  Read SMS</translation>
    </message>
    <message>
        <source>命令说明<byte value="xd"/>
AT+CMGR=&lt;index&gt;[,&lt;mode&gt;]
<byte value="xd"/>
<byte value="xd"/>参数说明 
<byte value="xd"/>&lt;index&gt;    整型，关联存储器支持的地址编号范围内取值 
<byte value="xd"/>&lt;mode&gt;    0      正常 
<byte value="xd"/>不改变指定消息记录状态
<byte value="xd"/>
<byte value="xd"/><byte value="xd"/>
<byte value="xd"/>
参数说明<byte value="xd"/>
响应 <byte value="xd"/>
可将消息存储器&lt;mem1&gt;中，索引为&lt;index&gt;的消息返回 TE。若该消息处于&quot;已接收未读&quot;状态，则将其状态变为&quot;已接收已读&quot;。 <byte value="xd"/>
1)  文本模式(+CMGF=1)且该命令执行成功： <byte value="xd"/>
对于  SMS-DELIVER: <byte value="xd"/>
+CMGR: &lt;stat&gt;,&lt;oa&gt;[,&lt;alpha&gt;],&lt;scts&gt;[,&lt;tooa&gt;,&lt;fo&gt;,&lt;pid&gt;,&lt;dcs&gt;,&lt;sca&gt;,&lt;tosca&gt;,&lt;length&gt;]&lt;CR&gt;&lt;LF&gt;&lt;data&gt; <byte value="xd"/>
对于 SMS-SUBMIT: <byte value="xd"/>
+CMGR: &lt;stat&gt;,&lt;da&gt;[,&lt;alpha&gt;][,&lt;toda&gt;,&lt;fo&gt;,&lt;pid&gt;,&lt;dcs&gt;[,&lt;vp&gt;],&lt;sca&gt;,&lt;tosca&gt;,&lt;length&gt;]&lt;CR&gt;&lt;LF&gt;&lt;data&gt; <byte value="xd"/>
对于  SMS-STATUS-REPORTs: <byte value="xd"/>
+CMGR: &lt;stat&gt;,&lt;fo&gt;,&lt;mr&gt;[,&lt;ra&gt;][,&lt;tora&gt;],&lt;scts&gt;,&lt;dt&gt;,&lt;st&gt; <byte value="xd"/>
对于 SMS-COMMANDs: <byte value="xd"/>
+CMGR: &lt;stat&gt;,&lt;fo&gt;,&lt;ct&gt;[,&lt;pid&gt; [,&lt;mn&gt;][,&lt;da&gt;][,&lt;toda&gt;],&lt;length&gt;&lt;CR&gt;&lt;LF&gt;&lt;cdata&gt;] <byte value="xd"/>
对于  CBM storage: <byte value="xd"/>
+CMGR: &lt;stat&gt;,&lt;sn&gt;,&lt;mid&gt;,&lt;dcs&gt;,&lt;page&gt;,&lt;pages&gt;&lt;CR&gt;&lt;LF&gt;&lt;data&gt;<byte value="xd"/>
2) PDU  模式  (+CMGF=0)  且该命令执行成功： <byte value="xd"/>
+CMGR: &lt;stat&gt;[,&lt;alpha&gt;],&lt;length&gt;&lt;CR&gt;&lt;LF&gt;&lt;pdu&gt;   <byte value="xd"/>
 <byte value="xd"/>
OK</source>
        <translation>Command<byte value="xd"/>
AT+CMGR=&lt;index&gt;[,&lt;mode&gt;]
<byte value="xd"/>
<byte value="xd"/>Parameters 
<byte value="xd"/>&lt;index&gt;    integer; value in the range of location numbers supported by the associated memory 
<byte value="xd"/>&lt;mode&gt;    0      normal 
<byte value="xd"/>do not change the status of the specified message record
<byte value="xd"/>
<byte value="xd"/><byte value="xd"/>
<byte value="xd"/>
Parameters<byte value="xd"/>
Response <byte value="xd"/>
Returns the message with location value &lt;index&gt; from message storage &lt;mem1&gt; to the TE. If the status of the message is &quot;received unread&quot;, it is changed to &quot;received read&quot;. <byte value="xd"/>
1)  Text mode (+CMGF=1) and the command is executed successfully: <byte value="xd"/>
for  SMS-DELIVER: <byte value="xd"/>
+CMGR: &lt;stat&gt;,&lt;oa&gt;[,&lt;alpha&gt;],&lt;scts&gt;[,&lt;tooa&gt;,&lt;fo&gt;,&lt;pid&gt;,&lt;dcs&gt;,&lt;sca&gt;,&lt;tosca&gt;,&lt;length&gt;]&lt;CR&gt;&lt;LF&gt;&lt;data&gt; <byte value="xd"/>
for SMS-SUBMIT: <byte value="xd"/>
+CMGR: &lt;stat&gt;,&lt;da&gt;[,&lt;alpha&gt;][,&lt;toda&gt;,&lt;fo&gt;,&lt;pid&gt;,&lt;dcs&gt;[,&lt;vp&gt;],&lt;sca&gt;,&lt;tosca&gt;,&lt;length&gt;]&lt;CR&gt;&lt;LF&gt;&lt;data&gt; <byte value="xd"/>
for  SMS-STATUS-REPORTs: <byte value="xd"/>
+CMGR: &lt;stat&gt;,&lt;fo&gt;,&lt;mr&gt;[,&lt;ra&gt;][,&lt;tora&gt;],&lt;scts&gt;,&lt;dt&gt;,&lt;st&gt; <byte value="xd"/>
for SMS-COMMANDs: <byte value="xd"/>
+CMGR: &lt;stat&gt;,&lt;fo&gt;,&lt;ct&gt;[,&lt;pid&gt; [,&lt;mn&gt;][,&lt;da&gt;][,&lt;toda&gt;],&lt;length&gt;&lt;CR&gt;&lt;LF&gt;&lt;cdata&gt;] <byte value="xd"/>
for  CBM storage: <byte value="xd"/>
+CMGR: &lt;stat&gt;,&lt;sn&gt;,&lt;mid&gt;,&lt;dcs&gt;,&lt;page&gt;,&lt;pages&gt;&lt;CR&gt;&lt;LF&gt;&lt;data&gt;<byte value="xd"/>
2) PDU  mode  (+CMGF=0)  and the command is executed successfully: <byte value="xd"/>
+CMGR: &lt;stat&gt;[,&lt;alpha&gt;],&lt;length&gt;&lt;CR&gt;&lt;LF&gt;&lt;pdu&gt;   <byte value="xd"/>
 <byte value="xd"/>
OK</translation>
    </message>
    <message>
        <source>AT+CSCS  选择TE字符集。<byte value="xd"/>
    AT+CSCS=&quot;GSM&quot; 即选择GSM 7位缺省字符集(3GPP TS 23.038)。<byte value="xd"/>
<byte value="xd"/>
AT+CMGF  选择短消息格式。<byte value="xd"/>
    AT+CMGF=1 选择文本模式；AT+CMGF=0 选择 PDU 模式。<byte value="xd"/>
<byte value="xd"/>
AT+CMGS  发送短消息。<byte value="xd"/>
    1)文本模式(+CMGF=1):+CMGS=&lt;da&gt;[,&lt;toda&gt;]&lt;CR&gt;text is entered&lt;ctrl-Z/ESC&gt; 。其中，ESC 退出发送，ctrl-Z确认发送 <byte value="xd"/>
<byte value="xd"/>
    2)PDU模式(+CMGF=0):+CMGS=&lt;length&gt;&lt;CR&gt;PDU is given&lt;ctrl-Z/ESC&gt; </source>
        <translation>AT+CSCS  Select TE character set.<byte value="xd"/>
    AT+CSCS=&quot;GSM&quot; selects the GSM 7-bit default alphabet (3GPP TS 23.038).<byte value="xd"/>
<byte value="xd"/>
AT+CMGF  Select SMS message format.<byte value="xd"/>
    AT+CMGF=1 selects text mode; AT+CMGF=0 selects PDU mode.<byte value="xd"/>
<byte value="xd"/>
AT+CMGS  Send SMS message.<byte value="xd"/>
    1) Text mode (+CMGF=1): +CMGS=&lt;da&gt;[,&lt;toda&gt;]&lt;CR&gt;text is entered&lt;ctrl-Z/ESC&gt; . ESC cancels sending, ctrl-Z confirms sending <byte value="xd"/>
<byte value="xd"/>
    2) PDU mode (+CMGF=0): +CMGS=&lt;length&gt;&lt;CR&gt;PDU is given&lt;ctrl-Z/ESC&gt; </translation>
    </message>
    <message>
        <source>响应实例：</source>
        <translation>Response example:</translation>
    </message>
    <message>
        <source>响应详解：</source>
        <translation>Response details:</translation>
    </message>
    <message>
        <source>出错啦！</source>
        <translation>Error!</translation>
    </message>
    <message>
        <source>没有电话号码！</source>
        <translation>No phone number!</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>没有指定短信存储位置！</source>
        <translation>No SMS storage index specified!</translation>
    </message>
    <message>
        <source>存储为本机号码，是在查询本机号码时没识别到号码时使用。请确保你配置的号码%1与本机号码一致。是否继续？</source>
        <translation>&quot;Save as own no.&quot; is meant for when querying the own number does not return a number. Please make sure that the number you configured, %1, is this SIM&apos;s own number. Continue?</translation>
    </message>
    <message>
        <source>询问</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>流控:</source>
        <translation>Flow:</translation>
    </message>
</context>
<context>
    <name>HexInputMarker</name>
    <message>
        <source>第%1个字符</source>
        <translation>character %1</translation>
    </message>
    <message>
        <source>第%1行第%2个字符</source>
        <translation>line %1, character %2</translation>
    </message>
    <message>
        <source>空格</source>
        <translation>a space</translation>
    </message>
    <message>
        <source>换行</source>
        <translation>a line break</translation>
    </message>
    <message>
        <source>制表符</source>
        <translation>a tab</translation>
    </message>
    <message>
        <source>回车</source>
        <translation>a carriage return</translation>
    </message>
    <message>
        <source>最后的“%1”只有一位数字，不发送：一个字节要两位数字。</source>
        <translation>The last “%1” is a single digit and is not sent: a byte takes two digits.</translation>
    </message>
    <message>
        <source>从%1起不发送：%2不分隔字节，只有空格可以。</source>
        <translation>Nothing from %1 on is sent: %2 does not separate bytes, only spaces do.</translation>
    </message>
    <message>
        <source>从%1起不发送：%2不是十六进制数字。</source>
        <translation>Nothing from %1 on is sent: %2 is not a hex digit.</translation>
    </message>
    <message>
        <source>从%1起不发送：“%2”后面是空格，一个字节的两位数字要连着写。</source>
        <translation>Nothing from %1 on is sent: a space follows “%2”, and the two digits of a byte go together.</translation>
    </message>
    <message>
        <source>从%1起不发送：“%2”后面的%3不是十六进制数字，一个字节要两位数字。</source>
        <translation>Nothing from %1 on is sent: %3 after “%2” is not a hex digit, and a byte takes two digits.</translation>
    </message>
    <message>
        <source>从%1起不发送：字节00结束数据。</source>
        <translation>Nothing from %1 on is sent: the byte 00 ends the data.</translation>
    </message>
    <message>
        <source>将发送%1个字节。</source>
        <translation>Bytes to send: %1.</translation>
    </message>
</context>
<context>
    <name>HostLineEdit</name>
    <message>
        <source>IP地址或主机名</source>
        <translation>IP address or host name</translation>
    </message>
    <message>
        <source>IPv4 地址、IPv6 地址或主机名</source>
        <translation>IPv4 address, IPv6 address or host name</translation>
    </message>
</context>
<context>
    <name>LineControls</name>
    <message>
        <source>读取控制线状态失败：%1</source>
        <translation>Reading the control lines failed: %1</translation>
    </message>
    <message>
        <source>设置%1失败：%2</source>
        <translation>Setting %1 failed: %2</translation>
    </message>
    <message>
        <source>发送BREAK失败：%1</source>
        <translation>Sending BREAK failed: %1</translation>
    </message>
    <message>
        <source>远端没有确认这个改变</source>
        <translation>the far end did not confirm the change</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>串口调试助手</source>
        <translation>Serial terminal</translation>
    </message>
    <message>
        <source>智能车助手</source>
        <translation>Smart car</translation>
    </message>
    <message>
        <source>GSM调试助手</source>
        <translation>GSM terminal</translation>
    </message>
    <message>
        <source>GPS定位系统</source>
        <translation>GPS</translation>
    </message>
    <message>
        <source>网络调试助手</source>
        <translation>Network terminal</translation>
    </message>
    <message>
        <source>TavrinPelmoraV%1.%2.%3</source>
        <translation>TavrinPelmoraV%1.%2.%3</translation>
    </message>
</context>
<context>
    <name>MapView</name>
    <message>
        <source>普通地图</source>
        <translation>Road map</translation>
    </message>
    <message>
        <source>混合地图</source>
        <translation>Hybrid map</translation>
    </message>
    <message>
        <source>地图图块无法加载（无网络或图块地址有误）。位置、标记和轨迹照常更新。点击关闭。</source>
        <translation>Map tiles cannot be loaded (no network, or a wrong tile address). Position, marker and trail are still updated. Click to close.</translation>
    </message>
</context>
<context>
    <name>NetLog</name>
    <message>
        <source>未发送：[%1] 还有%2 MB数据未收走</source>
        <translation>Not sent: [%1] has not taken the last %2 MB yet</translation>
    </message>
    <message>
        <source>监听端口 %1，本机地址:</source>
        <translation>Listening on port %1, local addresses:</translation>
    </message>
    <message>
        <source>PEM文件 (*.pem *.crt *.cer *.key);;所有文件 (*)</source>
        <translation>PEM files (*.pem *.crt *.cer *.key);;All files (*)</translation>
    </message>
</context>
<context>
    <name>NetTab</name>
    <message>
        <source>TCP服务器</source>
        <translation>TCP server</translation>
    </message>
    <message>
        <source>TCP客户端</source>
        <translation>TCP client</translation>
    </message>
    <message>
        <source>UDP</source>
        <translation>UDP</translation>
    </message>
</context>
<context>
    <name>NetworkPort</name>
    <message>
        <source>连接%1失败：%2</source>
        <translation>Connecting to %1 failed: %2</translation>
    </message>
    <message>
        <source>%1:%2在协商完成前断开了连接。</source>
        <translation>%1:%2 closed the connection before the negotiation was complete.</translation>
    </message>
    <message>
        <source>服务器说：%1</source>
        <translation>The server said: %1</translation>
    </message>
    <message>
        <source>连接%1超时：%2秒内没有应答。</source>
        <translation>Connecting to %1 timed out: no answer within %2 seconds.</translation>
    </message>
    <message>
        <source>%1没有按RFC 2217（Telnet的COM-PORT选项）应答，它可能不是RFC 2217服务器；只传送数据的TCP端口请用socket://。</source>
        <translation>%1 did not answer as RFC 2217 (the Telnet COM-PORT option) asks; it may not be an RFC 2217 server. For a TCP port that carries data only, use socket://.</translation>
    </message>
    <message>
        <source>%1:%2拒绝了RFC 2217（Telnet的COM-PORT选项）。</source>
        <translation>%1:%2 refused RFC 2217 (the Telnet COM-PORT option).</translation>
    </message>
</context>
<context>
    <name>ReceiveRecorder</name>
    <message>
        <source>询问</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>打开文件失败，是否重新选择文件</source>
        <translation>Failed to open file. Choose another file?</translation>
    </message>
    <message>
        <source>所有文件(*.*)</source>
        <translation>All files (*.*)</translation>
    </message>
    <message>
        <source>文件非空，追加到末尾还是覆盖？</source>
        <translation>The file is not empty. Append to its end or overwrite it?</translation>
    </message>
    <message>
        <source>追加</source>
        <translation>Append</translation>
    </message>
    <message>
        <source>覆盖</source>
        <translation>Overwrite</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>打开文件失败</source>
        <translation>Failed to open file</translation>
    </message>
</context>
<context>
    <name>RemotePortName</name>
    <message>
        <source>网络串口（RFC 2217）：%1</source>
        <translation>Network serial port (RFC 2217): %1</translation>
    </message>
    <message>
        <source>网络端口（原始TCP，只传数据）：%1</source>
        <translation>Network port (raw TCP, data only): %1</translation>
    </message>
</context>
<context>
    <name>SerialPort</name>
    <message>
        <source>socket://是只传送数据的TCP连接，不传送串口设置和控制线</source>
        <translation>socket:// is a TCP connection for data only; it carries no serial settings and no control lines</translation>
    </message>
    <message>
        <source>“%1”不是rfc2217://主机:端口或socket://主机:端口的形式（IPv6地址写在方括号里，如[::1]）。</source>
        <translation>“%1” is not of the form rfc2217://HOST:PORT or socket://HOST:PORT (an IPv6 address goes in brackets, as in [::1]).</translation>
    </message>
</context>
<context>
    <name>SerialPortGroup</name>
    <message>
        <source>出错啦！</source>
        <translation>Error!</translation>
    </message>
    <message>
        <source>打开端口失败：
端口不存在;</source>
        <translation>Failed to open port:
The port does not exist.</translation>
    </message>
    <message>
        <source>打开端口失败，可能的原因：
1.端口不存在;
2.端口被占用;
3.端口已卸载</source>
        <translation>Failed to open port. Possible reasons:
1. The port does not exist;
2. The port is in use;
3. The port has been removed.</translation>
    </message>
    <message>
        <source>端口已卸载！</source>
        <translation>The port has been removed!</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>奇校验</source>
        <translation>Odd</translation>
    </message>
    <message>
        <source>偶校验</source>
        <translation>Even</translation>
    </message>
    <message>
        <source>关闭串口</source>
        <translation>Close port</translation>
    </message>
    <message>
        <source>打开串口</source>
        <translation>Open port</translation>
    </message>
    <message>
        <source>另一个程序（也可能是本程序的另一个窗口）正在使用这个端口。</source>
        <translation>Another program (perhaps another copy of this one) is using the port.</translation>
    </message>
    <message>
        <source>只有用户组“%1”的成员可以打开%2。把当前用户加入这个组：</source>
        <translation>Only members of the group “%1” may open %2. Add yourself to the group:</translation>
    </message>
    <message>
        <source>然后注销并重新登录。</source>
        <translation>then log out and log in again.</translation>
    </message>
    <message>
        <source>硬件 (RTS/CTS)</source>
        <translation>Hardware (RTS/CTS)</translation>
    </message>
    <message>
        <source>软件 (XON/XOFF)</source>
        <translation>Software (XON/XOFF)</translation>
    </message>
    <message>
        <source>设置流控失败：%1</source>
        <translation>Setting the flow control failed: %1</translation>
    </message>
    <message>
        <source>打开端口失败：
波特率须为%1到%2之间的整数。</source>
        <translation>Opening the port failed:
the baud rate must be a whole number from %1 to %2.</translation>
    </message>
    <message>
        <source>取消连接</source>
        <translation>Cancel connecting</translation>
    </message>
</context>
<context>
    <name>TcpClientTab</name>
    <message>
        <source>网络配置</source>
        <translation>Network setup</translation>
    </message>
    <message>
        <source>服务器IP地址:</source>
        <translation>Server IP:</translation>
    </message>
    <message>
        <source>端口:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>网络辅助</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>16进制接收显示</source>
        <translation>Hex display</translation>
    </message>
    <message>
        <source>16进制发送</source>
        <translation>Hex send</translation>
    </message>
    <message>
        <source>发送完自动清空</source>
        <translation>Clear after send</translation>
    </message>
    <message>
        <source>清除接收区</source>
        <translation>Clear RX</translation>
    </message>
    <message>
        <source>清除发送区</source>
        <translation>Clear TX</translation>
    </message>
    <message>
        <source>消息区</source>
        <translation>Messages</translation>
    </message>
    <message>
        <source>发送区</source>
        <translation>Send area</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>断开连接成功</source>
        <translation>Disconnected</translation>
    </message>
    <message>
        <source>连接服务器失败</source>
        <translation>Failed to connect to server</translation>
    </message>
    <message>
        <source>断开</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>连接服务器成功</source>
        <translation>Connected to server</translation>
    </message>
    <message>
        <source>连接服务器失败,原因:</source>
        <translation>Failed to connect to server, reason:</translation>
    </message>
    <message>
        <source>校验和:</source>
        <translation>Checksum:</translation>
    </message>
    <message>
        <source>发送时在数据之后附加的校验和</source>
        <translation>The checksum appended after the data of every send</translation>
    </message>
    <message>
        <source>TLS加密</source>
        <translation>TLS</translation>
    </message>
    <message>
        <source>用TLS连接服务器，按系统的CA证书和下面的CA证书文件验证服务器</source>
        <translation>Connect over TLS, verifying the server against the system&apos;s CA certificates and the CA file below</translation>
    </message>
    <message>
        <source>CA证书:</source>
        <translation>CA cert:</translation>
    </message>
    <message>
        <source>另外信任的CA证书（PEM，可选）</source>
        <translation>Further trusted CA certificates (PEM, optional)</translation>
    </message>
    <message>
        <source>选择CA证书</source>
        <translation>Choose CA certificate</translation>
    </message>
    <message>
        <source>连接服务器失败,原因:未填写服务器地址</source>
        <translation>Failed to connect to server, reason: no server address given</translation>
    </message>
    <message>
        <source>证书验证失败:</source>
        <translation>Certificate verification failed:</translation>
    </message>
    <message>
        <source>找不到主机 %1</source>
        <translation>Host %1 not found</translation>
    </message>
</context>
<context>
    <name>TcpServerTab</name>
    <message>
        <source>网络配置</source>
        <translation>Network setup</translation>
    </message>
    <message>
        <source>本机IP地址:</source>
        <translation>Local IP:</translation>
    </message>
    <message>
        <source>仅供参考的本机IP地址。若使用路由器，则此IP为本机内网IP。</source>
        <translation>Local IP address, for reference only. Behind a router, this is the machine&apos;s LAN IP.</translation>
    </message>
    <message>
        <source>端口:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>最大连接数:</source>
        <translation>Max conn.:</translation>
    </message>
    <message>
        <source>监听</source>
        <translation>Listen</translation>
    </message>
    <message>
        <source>网络辅助</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>16进制接收显示</source>
        <translation>Hex display</translation>
    </message>
    <message>
        <source>16进制发送</source>
        <translation>Hex send</translation>
    </message>
    <message>
        <source>发送完自动清空</source>
        <translation>Clear after send</translation>
    </message>
    <message>
        <source>清除接收区</source>
        <translation>Clear RX</translation>
    </message>
    <message>
        <source>清除发送区</source>
        <translation>Clear TX</translation>
    </message>
    <message>
        <source>消息区</source>
        <translation>Messages</translation>
    </message>
    <message>
        <source>发送区</source>
        <translation>Send area</translation>
    </message>
    <message>
        <source>连接对象:</source>
        <translation>Target:</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>广播</source>
        <translation>Broadcast</translation>
    </message>
    <message>
        <source>监听失败,原因:</source>
        <translation>Listen failed, reason:</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>监听成功</source>
        <translation>Listening started</translation>
    </message>
    <message>
        <source>停止监听成功</source>
        <translation>Listening stopped</translation>
    </message>
    <message>
        <source>To 广播</source>
        <translation>To broadcast</translation>
    </message>
    <message>
        <source>校验和:</source>
        <translation>Checksum:</translation>
    </message>
    <message>
        <source>发送时在数据之后附加的校验和</source>
        <translation>The checksum appended after the data of every send</translation>
    </message>
    <message>
        <source>TLS加密</source>
        <translation>TLS</translation>
    </message>
    <message>
        <source>只接受TLS客户端，用下面的证书和私钥（PEM文件）</source>
        <translation>Accept TLS clients only, with the certificate and private key below (PEM files)</translation>
    </message>
    <message>
        <source>证书:</source>
        <translation>Cert:</translation>
    </message>
    <message>
        <source>服务器证书（PEM），可含中间证书</source>
        <translation>Server certificate (PEM), intermediate certificates may follow it</translation>
    </message>
    <message>
        <source>私钥:</source>
        <translation>Key:</translation>
    </message>
    <message>
        <source>服务器证书的私钥（PEM，不加密）</source>
        <translation>Private key of the server certificate (PEM, not encrypted)</translation>
    </message>
    <message>
        <source>TLS握手失败:[%1]  %2 %3</source>
        <translation>TLS handshake failed: [%1]  %2 %3</translation>
    </message>
    <message>
        <source>未监听</source>
        <translation>Not listening</translation>
    </message>
    <message>
        <source>选择服务器证书</source>
        <translation>Choose server certificate</translation>
    </message>
    <message>
        <source>选择服务器私钥</source>
        <translation>Choose server private key</translation>
    </message>
    <message>
        <source>监听成功（TLS）</source>
        <translation>Listening started (TLS)</translation>
    </message>
    <message>
        <source>上线通知:[%1]  %2</source>
        <translation>Online: [%1]  %2</translation>
    </message>
    <message>
        <source>下线通知:[%1]  %2</source>
        <translation>Offline: [%1]  %2</translation>
    </message>
</context>
<context>
    <name>TlsFiles</name>
    <message>
        <source>未指定%1</source>
        <translation>No %1 given</translation>
    </message>
    <message>
        <source>无法读取%1 %2：%3</source>
        <translation>Cannot read %1 %2: %3</translation>
    </message>
    <message>
        <source>证书文件</source>
        <translation>certificate file</translation>
    </message>
    <message>
        <source>私钥文件</source>
        <translation>private key file</translation>
    </message>
    <message>
        <source>证书文件 %1 中没有PEM格式的证书</source>
        <translation>Certificate file %1 holds no PEM certificate</translation>
    </message>
    <message>
        <source>私钥文件 %1 中没有未加密的PEM格式私钥</source>
        <translation>Private key file %1 holds no unencrypted PEM private key</translation>
    </message>
    <message>
        <source>私钥与证书不匹配</source>
        <translation>The private key does not belong to the certificate</translation>
    </message>
    <message>
        <source>CA证书文件</source>
        <translation>CA certificate file</translation>
    </message>
    <message>
        <source>CA证书文件 %1 中没有PEM格式的证书</source>
        <translation>CA certificate file %1 holds no PEM certificate</translation>
    </message>
</context>
<context>
    <name>UartTab</name>
    <message>
        <source>串口配置</source>
        <translation>Serial setup</translation>
    </message>
    <message>
        <source>端口:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>波特率:</source>
        <translation>Baud:</translation>
    </message>
    <message>
        <source>数据位:</source>
        <translation>Data bits:</translation>
    </message>
    <message>
        <source>校验:</source>
        <translation>Parity:</translation>
    </message>
    <message>
        <source>停止位:</source>
        <translation>Stop bits:</translation>
    </message>
    <message>
        <source>打开串口</source>
        <translation>Open port</translation>
    </message>
    <message>
        <source>断开不提示出错</source>
        <translation>No unplug alert</translation>
    </message>
    <message>
        <source>出错重连</source>
        <translation>Reconnect</translation>
    </message>
    <message>
        <source>接收区</source>
        <translation>Receive area</translation>
    </message>
    <message>
        <source>串口辅助</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>16进制显示</source>
        <translation>Hex display</translation>
    </message>
    <message>
        <source>接收回发</source>
        <translation>Loopback</translation>
    </message>
    <message>
        <source>发送的内容都在接收区显示</source>
        <translation>Show everything sent in the receive area</translation>
    </message>
    <message>
        <source>回显</source>
        <translation>Echo</translation>
    </message>
    <message>
        <source>发送完自动清空</source>
        <translation>Clear after send</translation>
    </message>
    <message>
        <source>输入内容都直接发送出去</source>
        <translation>Everything you type is sent directly</translation>
    </message>
    <message>
        <source>发送新行</source>
        <translation>Send newline</translation>
    </message>
    <message>
        <source>接收数据到文件:</source>
        <translation>Receive to file:</translation>
    </message>
    <message>
        <source>清接收区</source>
        <translation>Clear RX</translation>
    </message>
    <message>
        <source>清空统计</source>
        <translation>Clear stats</translation>
    </message>
    <message>
        <source>单项发送</source>
        <translation>Single send</translation>
    </message>
    <message>
        <source>16进制发送</source>
        <translation>Hex send</translation>
    </message>
    <message>
        <source>例如输入1A，则发送的数据为0x1A</source>
        <translation>E.g. typing 1A sends the byte 0x1A</translation>
    </message>
    <message>
        <source>定时发送</source>
        <translation>Timed send</translation>
    </message>
    <message>
        <source>毫秒</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>清空发送区</source>
        <translation>Clear TX</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>多项发送</source>
        <translation>Multi send</translation>
    </message>
    <message>
        <source>hex</source>
        <translation>hex</translation>
    </message>
    <message>
        <source>循环发送</source>
        <translation>Loop send</translation>
    </message>
    <message>
        <source>发送文件</source>
        <translation>Send file</translation>
    </message>
    <message>
        <source>打开文件</source>
        <translation>Open file</translation>
    </message>
    <message>
        <source>每次发送字节数：</source>
        <translation>Bytes per send:</translation>
    </message>
    <message>
        <source>值为0表示一次发送整个文件。</source>
        <translation>0 means the whole file is sent at once.</translation>
    </message>
    <message>
        <source>发送间隔时间(ms)：</source>
        <translation>Interval (ms):</translation>
    </message>
    <message>
        <source>小提示</source>
        <translation>Tips</translation>
    </message>
    <message>
        <source>1.每次发送字节数设为0时表示连续发送整个文件。
2.发送间隔时间设为0时表示连续发送整个文件。
3.支持回显功能。
</source>
        <translation>1. A byte count of 0 means the whole file is sent continuously.
2. An interval of 0 means the whole file is sent continuously.
3. Echo is supported.
</translation>
    </message>
    <message>
        <source>询问</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>所有文件(*.*)</source>
        <translation>All files (*.*)</translation>
    </message>
    <message>
        <source>接收区：共接收%1字节，速度%2字节/秒。共发送%3字节。</source>
        <translation>Receive area: %1 bytes received at %2 bytes/s. %3 bytes sent.</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>文件不存在，取消发送</source>
        <translation>File does not exist, sending cancelled</translation>
    </message>
    <message>
        <source>文件不存在，是否重新选择文件</source>
        <translation>File does not exist. Choose another file?</translation>
    </message>
    <message>
        <source>打开文件失败，取消发送</source>
        <translation>Failed to open file, sending cancelled</translation>
    </message>
    <message>
        <source>文件为空，取消发送</source>
        <translation>File is empty, sending cancelled</translation>
    </message>
    <message>
        <source>校验和:</source>
        <translation>Checksum:</translation>
    </message>
    <message>
        <source>发送时在数据之后附加的校验和，加在发送新行的回车换行之前</source>
        <translation>The checksum appended after the data of every send, before the CR LF of the new line option</translation>
    </message>
    <message>
        <source>流控:</source>
        <translation>Flow:</translation>
    </message>
    <message>
        <source>时间戳</source>
        <translation>Time stamps</translation>
    </message>
    <message>
        <source>每个接收行前加上收到其第一个字节的时间</source>
        <translation>Start each received line with the time its first byte arrived</translation>
    </message>
    <message>
        <source>ANSI颜色</source>
        <translation>ANSI colours</translation>
    </message>
    <message>
        <source>按接收数据中的ANSI转义序列显示颜色</source>
        <translation>Show colours from the ANSI escape sequences in the received data</translation>
    </message>
    <message>
        <source>控制线</source>
        <translation>Control lines</translation>
    </message>
    <message>
        <source>数据终端就绪（输出线）</source>
        <translation>Data Terminal Ready (output line)</translation>
    </message>
    <message>
        <source>DTR脉冲</source>
        <translation>DTR pulse</translation>
    </message>
    <message>
        <source>将DTR反转所设毫秒数后恢复，例如复位开发板</source>
        <translation>Invert DTR for the milliseconds set, then restore it, for example to reset a board</translation>
    </message>
    <message>
        <source>请求发送（输出线）</source>
        <translation>Request To Send (output line)</translation>
    </message>
    <message>
        <source>RTS脉冲</source>
        <translation>RTS pulse</translation>
    </message>
    <message>
        <source>将RTS反转所设毫秒数后恢复</source>
        <translation>Invert RTS for the milliseconds set, then restore it</translation>
    </message>
    <message>
        <source>脉冲:</source>
        <translation>Pulse:</translation>
    </message>
    <message>
        <source> ms</source>
        <translation> ms</translation>
    </message>
    <message>
        <source>发送BREAK</source>
        <translation>Send BREAK</translation>
    </message>
    <message>
        <source>在所设毫秒数内保持线路为低电平（BREAK）</source>
        <translation>Hold the line low (BREAK) for the milliseconds set</translation>
    </message>
    <message>
        <source>清除发送（输入线）</source>
        <translation>Clear To Send (input line)</translation>
    </message>
    <message>
        <source>数据设备就绪（输入线）</source>
        <translation>Data Set Ready (input line)</translation>
    </message>
    <message>
        <source>载波检测（输入线）</source>
        <translation>Data Carrier Detect (input line)</translation>
    </message>
    <message>
        <source>振铃指示（输入线）</source>
        <translation>Ring Indicator (input line)</translation>
    </message>
    <message>
        <source>自动应答</source>
        <translation>Auto-answer</translation>
    </message>
</context>
<context>
    <name>UdpTab</name>
    <message>
        <source>网络配置</source>
        <translation>Network setup</translation>
    </message>
    <message>
        <source>本地IP地址</source>
        <translation>Local IP</translation>
    </message>
    <message>
        <source>仅供参考的本机IP地址。若使用路由器，则此IP为本机内网IP。UDP模式不需要预先连接，因此此处无需设置IP地址。</source>
        <translation>Local IP address, for reference only. Behind a router, this is the machine&apos;s LAN IP. UDP needs no prior connection, so no IP address has to be set here.</translation>
    </message>
    <message>
        <source>端口:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>网络辅助</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>16进制接收显示</source>
        <translation>Hex display</translation>
    </message>
    <message>
        <source>16进制发送</source>
        <translation>Hex send</translation>
    </message>
    <message>
        <source>发送完自动清空</source>
        <translation>Clear after send</translation>
    </message>
    <message>
        <source>清除接收区</source>
        <translation>Clear RX</translation>
    </message>
    <message>
        <source>清除发送区</source>
        <translation>Clear TX</translation>
    </message>
    <message>
        <source>消息区</source>
        <translation>Messages</translation>
    </message>
    <message>
        <source>发送区</source>
        <translation>Send area</translation>
    </message>
    <message>
        <source>目标IP:端口</source>
        <translation>Target IP:port</translation>
    </message>
    <message>
        <source>选择对象:</source>
        <translation>Send to:</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>打开端口失败</source>
        <translation>Failed to open port</translation>
    </message>
    <message>
        <source>断开</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>打开端口成功</source>
        <translation>Port opened</translation>
    </message>
    <message>
        <source>断开端口成功</source>
        <translation>Port closed</translation>
    </message>
    <message>
        <source>错误,原因:</source>
        <translation>Error, reason:</translation>
    </message>
    <message>
        <source>来得太快：%1 个数据报（%2 字节）未显示</source>
        <translation>Arriving too fast: %1 datagrams (%2 bytes) not shown</translation>
    </message>
    <message>
        <source>已收 %1 个数据报
共 %2 字节</source>
        <translation>Received %1 datagrams
%2 bytes</translation>
    </message>
    <message>
        <source>校验和:</source>
        <translation>Checksum:</translation>
    </message>
    <message>
        <source>发送时在数据之后附加的校验和</source>
        <translation>The checksum appended after the data of every send</translation>
    </message>
    <message>
        <source>组播组:</source>
        <translation>Multicast:</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>打开端口时在每个支持组播的网络接口上加入这个组播组（如 239.255.0.1 或 ff02::1:3），断开时退出；空着则不加入</source>
        <translation>When the port opens, join this multicast group (such as 239.255.0.1 or ff02::1:3) on every network interface that supports multicast, and leave it when the port closes; empty: join none</translation>
    </message>
    <message>
        <source>未打开</source>
        <translation>Not open</translation>
    </message>
    <message>
        <source>打开端口失败,原因:%1 不是组播地址</source>
        <translation>Failed to open port, reason: %1 is not a multicast address</translation>
    </message>
    <message>
        <source>加入组播组 %1 失败,原因:%2</source>
        <translation>Failed to join multicast group %1, reason: %2</translation>
    </message>
    <message>
        <source>默认接口</source>
        <translation>default interface</translation>
    </message>
    <message>
        <source>已加入组播组 %1 (%2)</source>
        <translation>Joined multicast group %1 (%2)</translation>
    </message>
    <message>
        <source>发送失败,原因:未填写目标地址</source>
        <translation>Not sent, reason: no target address given</translation>
    </message>
    <message>
        <source>发送失败,原因:找不到主机 %1</source>
        <translation>Not sent, reason: host %1 not found</translation>
    </message>
</context>
<context>
    <name>myTcpServer</name>
    <message>
        <source>TLS握手超时</source>
        <translation>TLS handshake timed out</translation>
    </message>
</context>
</TS>
