// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/uart/uarttab.h"
#include "ui_uarttab.h"

#include "common/answerpanel.h"
#include "common/checksumbox.h"
#include "common/conversions.h"
#include "common/dialogs.h"
#include "common/filepaths.h"
#include "common/findbar.h"
#include "common/hexinputmarker.h"
#include "common/receiverecorder.h"
#include "common/receiveview.h"
#include "common/sendkey.h"
#include "common/sequencer.h"
#include "common/settingsstore.h"
#include "serial/linecontrols.h"
#include "serial/serialport.h"
#include "serial/serialportgroup.h"
#include "serial/streamdisplay.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace {

// QT_TRANSLATE_NOOP only marks these for translation under the UartTab context; tr() translates
// them where they are used. kBareFilter is not marked and is passed as it stands.
const char *const kQuestionTitle = QT_TRANSLATE_NOOP("UartTab", "询问");
const char *const kErrorTitle = QT_TRANSLATE_NOOP("UartTab", "错误");
const char *const kAllFilesFilter = QT_TRANSLATE_NOOP("UartTab", "所有文件(*.*)");
const char *const kBareFilter = "*.*";

} // namespace

UartTab::UartTab(PortLists *lists, SettingsStore *settings, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::UartTab)
{
    // The timers exist before setupUi connects the on_ slots by name, because the value-changed
    // handlers for the periods call them as soon as a value is restored.
    m_sendTimer = new QTimer(this);
    // PreciseTimer keeps the period to the millisecond; Qt's default coarse timer may drift by a
    // few percent.
    m_sendTimer->setTimerType(Qt::PreciseTimer);
    m_cycleTimer = new QTimer(this);
    m_cycleTimer->setTimerType(Qt::PreciseTimer);
    ui->setupUi(this);

    // The rows 1 to 10 are stored at indexes 0 to 9; sendPreset and the cycle timer subtract one
    // from the row number.
    QLineEdit *const edits[10] = {
        ui->uart_sendEdit1, ui->uart_sendEdit2, ui->uart_sendEdit3, ui->uart_sendEdit4, ui->uart_sendEdit5,
        ui->uart_sendEdit6, ui->uart_sendEdit7, ui->uart_sendEdit8, ui->uart_sendEdit9, ui->uart_sendEdit10};
    QCheckBox *const hex[10] = {ui->uart_sendHex_ck1, ui->uart_sendHex_ck2, ui->uart_sendHex_ck3,
                                ui->uart_sendHex_ck4, ui->uart_sendHex_ck5, ui->uart_sendHex_ck6,
                                ui->uart_sendHex_ck7, ui->uart_sendHex_ck8, ui->uart_sendHex_ck9,
                                ui->uart_sendHex_ck10};
    std::copy(std::begin(edits), std::end(edits), m_presetEdits);
    std::copy(std::begin(hex), std::end(hex), m_presetHex);
    m_display = std::make_unique<StreamDisplay>(
        new ReceiveView(ui->uart_recvEdit, kReceiveAreaChars, ui->uart_recvEdit->maximumBlockCount()));
    m_recorder = new ReceiveRecorder(ui->uart_file_ck, ui->uart_fileEdit, this);
    m_filePacer = new Sequencer(this);

    paintWhiteOnBlack(ui->uart_recvEdit);

    // The flow-control box is set after the aggregate initialiser, as a member that follows the
    // listed ones.
    SerialPortGroup::Widgets w{ui->uart_portBox,       ui->uart_baudRateBox,     ui->uart_dataBitsBox,
                               ui->uart_parityBox,     ui->uart_stopBitsBox,     ui->uart_OpenCloseButton,
                               ui->uart_iserror_check, ui->uart_is_relink_check, true};
    w.flowControlBox = ui->uart_flowControlBox;
    m_portGroup = new SerialPortGroup(w, lists, this);
    m_lineControls = new LineControls({ui->uart_dtrCheck, ui->uart_rtsCheck, ui->uart_dtrPulseButton,
                                       ui->uart_rtsPulseButton, ui->uart_pulseMsBox, ui->uart_breakButton,
                                       ui->uart_breakMsBox, ui->uart_ctsLamp, ui->uart_dsrLamp,
                                       ui->uart_dcdLamp, ui->uart_riLamp, ui->uart_linesStatus},
                                      m_portGroup);
    connect(m_portGroup, &SerialPortGroup::portStateChanged, this, &UartTab::uart_set_port_controls);
    connect(m_portGroup, &SerialPortGroup::tickNeeded, this, [this] { wakeTick(); });
    // Each takes the chunk in the order of the receive steps: send back and count, record, show.
    connect(m_portGroup, &SerialPortGroup::received, this, &UartTab::uart_read);
    connect(m_portGroup, &SerialPortGroup::received, m_recorder, &ReceiveRecorder::record);
    connect(m_portGroup, &SerialPortGroup::received, this, [this](const QByteArray &chunk) {
        // Read just now: the time stamps take this as the bytes' arrival.
        m_display->show(chunk, ui->uart_recvHex_ck->isChecked(), QDateTime::currentDateTime());
    });
    // Replies go out as a send of the tab; what is sent or sent back is never matched.
    m_answers = new AnswerPanel(QStringLiteral("uart"), AnswerPanel::Look::Page);
    ui->tabWidget_2->addTab(m_answers, tr("自动应答"));
    // Connected after the send-back, recorder and display slots, so Qt calls it last and a reply
    // is written after the chunk that caused it has been counted and shown.
    connect(m_portGroup, &SerialPortGroup::received, m_answers,
            [this](const QByteArray &chunk) { m_answers->received(chunk); });
    // A reply that arrives while the port is closed is dropped; otherwise it is written, counted
    // and echoed like a typed send.
    connect(m_answers, &AnswerPanel::reply, this, [this](const QByteArray &bytes) {
        if (m_portGroup->isOpen())
            writeCounted(bytes);
    });
    connect(m_answers, &AnswerPanel::notice, this,
            [this](const QString &text) { m_display->showNotice(text); });
    connect(ui->uart_timestampCheck, &QCheckBox::toggled, this,
            [this](bool on) { m_display->setTimeStamps(on); });
    connect(ui->uart_ansiCheck, &QCheckBox::toggled, this,
            [this](bool on) { m_display->setAnsiColours(on); });
    connect(m_sendTimer, &QTimer::timeout, this, &UartTab::uart_sendtimeout);
    connect(m_cycleTimer, &QTimer::timeout, this, &UartTab::uart_cycletimeout);
    // The tab starts with its send controls off, matching a port that is not open yet.
    uart_set_port_controls(false);

    new HexInputMarker(ui->uart_sendEdit, ui->uart_sendHex_ck);
    sendOnCtrlReturn(ui->uart_sendEdit, ui->uart_sendButton);
    QPushButton *const presetButtons[10] = {ui->uart_sendButton1, ui->uart_sendButton2, ui->uart_sendButton3,
                                            ui->uart_sendButton4, ui->uart_sendButton5, ui->uart_sendButton6,
                                            ui->uart_sendButton7, ui->uart_sendButton8, ui->uart_sendButton9,
                                            ui->uart_sendButton10};
    // Every preset row gets the hex marker and sends its own row on Ctrl+Return.
    for (int i = 0; i < 10; ++i) {
        new HexInputMarker(m_presetEdits[i], m_presetHex[i]);
        sendOnCtrlReturn(m_presetEdits[i], presetButtons[i]);
    }
    // The restored check states are applied to the display explicitly afterwards: restoring a box
    // to the value it already has emits no toggled signal.
    remember(settings);
    m_display->setTimeStamps(ui->uart_timestampCheck->isChecked());
    m_display->setAnsiColours(ui->uart_ansiCheck->isChecked());
}

void UartTab::remember(SettingsStore *store)
{
    // Not the record box nor the timed-send box: both start something, and nothing starts by itself.
    const SettingsGroup s(store, QStringLiteral("uart"));
    m_portGroup->remember(s);
    m_lineControls->remember(s);
    s.add("receiveHex", ui->uart_recvHex_ck);
    s.add("timestamps", ui->uart_timestampCheck);
    s.add("ansiColours", ui->uart_ansiCheck);
    s.add("sendBack", ui->uart_revecho);
    s.add("echo", ui->uart_echo);
    s.add("clearAfterSend", ui->uart_send_clean);
    s.add("sendNewline", ui->uart_sendnewline_ck);
    s.add("recordFile", ui->uart_fileEdit);
    s.add("sendText", ui->uart_sendEdit);
    s.add("sendHex", ui->uart_sendHex_ck);
    // The checksum box is filled before its stored choice is added, so the saved item exists when
    // it is selected.
    fillChecksumBox(ui->uart_checksumBox);
    s.add("checksum", ui->uart_checksumBox);
    s.add("timedSendMs", ui->uart_sendtime_ms);
    // Keys are numbered from one, as the rows are: preset1 to preset10 and preset1Hex to
    // preset10Hex.
    for (int i = 0; i < 10; ++i) {
        s.add(QStringLiteral("preset%1").arg(i + 1), m_presetEdits[i]);
        s.add(QStringLiteral("preset%1Hex").arg(i + 1), m_presetHex[i]);
    }
    s.add("cycleMs", ui->uart_cycletime_ms);
    s.add("sendFile", ui->uart_sendfileEdit);
    s.add("fileChunkBytes", ui->uart_file_everynum);
    s.add("filePauseMs", ui->uart_file_everytime);
    m_answers->remember(s);
    s.add("sendPage", ui->tabWidget_2);
    m_display->view()->findBar()->remember(s, QStringLiteral("find"));
}

UartTab::~UartTab()
{
    delete ui;
}

void UartTab::uart_set_port_controls(bool open)
{
    // The port widgets themselves follow the port in SerialPortGroup; the send controls follow here.
    // Running send and cycle timers are left alone: they resume sending when the port is back.
    ui->uart_sendButton->setEnabled(open);
    for (QWidget *w :
         {static_cast<QWidget *>(ui->uart_sendButton1), static_cast<QWidget *>(ui->uart_sendButton2),
          static_cast<QWidget *>(ui->uart_sendButton3), static_cast<QWidget *>(ui->uart_sendButton4),
          static_cast<QWidget *>(ui->uart_sendButton5), static_cast<QWidget *>(ui->uart_sendButton6),
          static_cast<QWidget *>(ui->uart_sendButton7), static_cast<QWidget *>(ui->uart_sendButton8),
          static_cast<QWidget *>(ui->uart_sendButton9), static_cast<QWidget *>(ui->uart_sendButton10),
          static_cast<QWidget *>(ui->uart_sendButton_cycle), static_cast<QWidget *>(ui->uart_sendtimer_ck)})
        w->setEnabled(open);
    // A paced send ends with its port: not a byte more once it has closed, even after a reopen.
    if (!open && m_sendingFile)
        endFileSend();
    // A paced file send keeps its button off until it has finished.
    ui->uart_sendfile->setEnabled(open && !m_sendingFile);
    // Both opening and closing start the display and the answer rules afresh; on close, what the
    // view still holds back is shown at once.
    m_display->restart();
    m_answers->forget(QString());
    if (!open)
        m_display->view()->flush();
}

// Called from the owner's periodic tick: reconnection first, then the counters, then the record
// file.
void UartTab::tick()
{
    reconnectIfLost();
    updateStatistics();
    flushReceiveFile();
}

void UartTab::reconnectIfLost()
{
    m_portGroup->reconnectIfLost();
}

// ---- receive path ----

void UartTab::uart_read(const QByteArray &chunk)
{
    // Sending back writes straight to the port, counted as sent but neither echoed nor passed
    // through the checksum or newline options.
    if (ui->uart_revecho->isChecked()) {
        m_portGroup->port()->write(chunk);
        m_sent += quint64(chunk.size());
    }
    m_received += quint64(chunk.size());
}

void UartTab::on_uart_recv_cleanButton_clicked()
{
    m_display->clear();
}

void UartTab::on_uart_recv_cleannumButton_clicked()
{
    // m_previousReceived is reset too: otherwise the unsigned difference in updateStatistics
    // wraps, e.g. 0 - 3800 gives a huge speed. wakeTick brings the title up to date even when the
    // port is idle.
    m_received = 0;
    m_sent = 0;
    m_previousReceived = 0;
    wakeTick();
}

void UartTab::updateStatistics()
{
    // The speed is the bytes received since the previous call; e.g. 5000 now after 3800 then shows
    // 1200.
    m_shownReceived = m_received;
    m_shownSent = m_sent;
    m_shownSpeed = m_received - m_previousReceived;
    ui->uart_recvgroup->setTitle(tr("接收区：共接收%1字节，速度%2字节/秒。共发送%3字节。")
                                     .arg(QString::number(m_shownReceived), QString::number(m_shownSpeed),
                                          QString::number(m_shownSent)));
    m_previousReceived = m_received;
}

bool UartTab::needsTick() const
{
    // A nonzero shown speed asks for one more tick after traffic stops, so the title falls back to
    // speed 0: a tick showing 1200 is followed by one showing 0, and ticking stops.
    return m_portGroup->needsTick() || m_received != m_shownReceived || m_sent != m_shownSent ||
           m_shownSpeed != 0;
}

void UartTab::flushReceiveFile()
{
    m_recorder->flush();
}

void UartTab::on_uart_file_ck_stateChanged(int state)
{
    m_recorder->boxChanged(state);
}

// ---- sends ----

bool UartTab::sendText(const QString &text, const QCheckBox *hexBox)
{
    // Returns false when nothing was written, so the caller keeps the field's text rather than
    // clearing it.
    if (!m_portGroup->isOpen() || text.isEmpty())
        return false;
    // The frame is the payload, then its checksum, then the optional CR LF, so the newline is
    // never part of the checksum.
    QByteArray bytes = withChecksum(chosenChecksum(ui->uart_checksumBox),
                                    hexBox->isChecked() ? hex_text_to_bytes(text) : text_to_bytes(text));
    // Also in hex mode, and also when no valid pair was typed.
    if (ui->uart_sendnewline_ck->isChecked())
        bytes.append("\r\n", 2);
    writeCounted(bytes);
    return true;
}

void UartTab::sendFrom(QPlainTextEdit *source, const QCheckBox *hexBox)
{
    if (sendText(source->toPlainText(), hexBox) && ui->uart_send_clean->isChecked())
        source->clear();
}

void UartTab::sendFrom(QLineEdit *source, const QCheckBox *hexBox)
{
    if (sendText(source->text(), hexBox) && ui->uart_send_clean->isChecked())
        source->clear();
}

void UartTab::sendPreset(int row)
{
    // row runs from 1 to 10; callers must not pass 0 or 11.
    sendFrom(m_presetEdits[row - 1], m_presetHex[row - 1]);
}

void UartTab::writeCounted(const QByteArray &bytes)
{
    // Typed sends, presets, files and rule replies all come this way, so each is counted and
    // echoed alike; only send-back bypasses it.
    m_portGroup->port()->write(bytes);
    m_sent += quint64(bytes.size());
    if (ui->uart_echo->isChecked())
        echo(bytes);
}

void UartTab::echo(const QByteArray &bytes)
{
    // Sent data goes after what has been received so far, like received data: inserting it at a
    // place the user clicked would split the received stream, and over a selection delete part of it.
    m_display->showText(bytes_to_text(bytes), QDateTime::currentDateTime());
}

void UartTab::on_uart_sendButton_clicked()
{
    sendFrom(ui->uart_sendEdit, ui->uart_sendHex_ck);
}

void UartTab::uart_sendtimeout()
{
    // With clear-after-send on, the first tick empties the field and the later ticks find it empty
    // and send nothing.
    on_uart_sendButton_clicked();
}

void UartTab::on_uart_sendtimer_ck_stateChanged(int state)
{
    // Starting uses the period set at that moment; later changes reach the timer through
    // on_uart_sendtime_ms_valueChanged.
    if (state == Qt::Unchecked)
        m_sendTimer->stop();
    else
        m_sendTimer->start(ui->uart_sendtime_ms->value());
}

void UartTab::on_uart_sendtime_ms_valueChanged(int ms)
{
    // A running timer starts its period again from now.
    m_sendTimer->setInterval(ms);
}

void UartTab::on_uart_send_cleanButton_clicked()
{
    ui->uart_sendEdit->clear();
}

void UartTab::on_uart_sendButton_cycle_clicked()
{
    // The running state is held in the button's translated text, so the comparison uses the same
    // tr() string the button was given.
    if (ui->uart_sendButton_cycle->text() == tr("循环发送")) {
        m_cycleIndex = 1;
        m_cycleTimer->start(ui->uart_cycletime_ms->value());
        ui->uart_sendButton_cycle->setText(tr("停止"));
        return;
    }
    m_cycleTimer->stop();
    ui->uart_sendButton_cycle->setText(tr("循环发送"));
    // Stopping enables every row again, including the one the last tick disabled.
    for (QLineEdit *edit : m_presetEdits)
        edit->setEnabled(true);
}

void UartTab::uart_cycletimeout()
{
    // Every row takes its tick, sent or not (empty, or the port closed), so the period stays fixed.
    const int k = m_cycleIndex;
    // For k = 1 this is index 9, row 10; for k = 5 it is index 3, row 4. The current row is
    // disabled while it is being sent, marking it in the page.
    m_presetEdits[(k + 8) % 10]->setEnabled(true); // the previous row; row 10 before row 1
    m_presetEdits[k - 1]->setEnabled(false);
    sendPreset(k);
    // Steps the row 1 to 10 and back to 1: k = 10 gives 10 % 10 + 1 = 1.
    m_cycleIndex = k % 10 + 1;
}

void UartTab::on_uart_cycletime_ms_valueChanged(int ms)
{
    m_cycleTimer->setInterval(ms);
}

// ---- file send ----

void UartTab::on_uart_openfile_clicked()
{
    const QString path = chooseFileToOpen(tr(kAllFilesFilter));
    // A cancelled chooser gives an empty path and leaves the field as it was.
    if (!path.isEmpty() && QFileInfo::exists(path))
        ui->uart_sendfileEdit->setText(shownPath(path));
}

void UartTab::on_uart_sendfile_clicked()
{
    // One send at a time: the button stays off until the running one has finished.
    if (m_sendingFile)
        return;
    // Set before any dialog opens, so a second click while the file is chosen or sent returns at
    // once.
    m_sendingFile = true;
    ui->uart_sendfile->setEnabled(false);
    // true means a paced send is running and ends itself through endFileSend; false means it
    // finished at once or failed.
    if (!sendFile())
        endFileSend();
}

bool UartTab::sendFile()
{
    const QString error = tr(kErrorTitle);
    const QString missing = tr("文件不存在，取消发送");
    QString path;
    // A typed path that does not exist may be chosen again; cancelling that chooser gives an empty
    // path, which the open check below refuses.
    if (!ui->uart_sendfileEdit->text().isEmpty()) {
        path = typedPath(ui->uart_sendfileEdit->text());
        if (!QFileInfo::exists(path)) {
            if (!Dialogs::question(nullptr, tr(kQuestionTitle), tr("文件不存在，是否重新选择文件"))) {
                Dialogs::critical(nullptr, error, missing);
                return false;
            }
            path = chooseFileToOpen(QString::fromLatin1(kBareFilter));
            ui->uart_sendfileEdit->setText(shownPath(path));
        }
    } else {
        path = chooseFileToOpen(tr(kAllFilesFilter));
        ui->uart_sendfileEdit->setText(shownPath(path));
        if (path.isEmpty() || !QFileInfo::exists(path)) {
            Dialogs::critical(nullptr, error, missing);
            return false;
        }
    }

    m_sendFile.setFileName(path);
    // An empty path from a cancelled chooser is reported as a failed open.
    if (path.isEmpty() || !m_sendFile.open(QIODevice::ReadOnly)) {
        Dialogs::critical(nullptr, error, tr("打开文件失败，取消发送"));
        return false;
    }
    const qint64 size = m_sendFile.size();
    if (size == 0) {
        m_sendFile.close();
        Dialogs::critical(nullptr, error, tr("文件为空，取消发送"));
        return false;
    }

    const qint64 chunkSize = ui->uart_file_everynum->value();
    const int pauseMs = ui->uart_file_everytime->value();
    // Pacing needs a chunk size, a file larger than one chunk and a pause. E.g. 10000 bytes in
    // 1024-byte chunks with 50 ms gives nine full chunks and one of 784, each followed by the
    // pause; otherwise the whole file goes at once.
    if (chunkSize != 0 && chunkSize < size && pauseMs != 0) {
        // From a step of the pacer, so that the pause after the chunk is counted from its write.
        m_filePacer->append(0, [this, chunkSize, pauseMs] { sendNextChunk(chunkSize, pauseMs); });
        return true;
    }
    const QByteArray whole = m_sendFile.readAll();
    m_sendFile.close();
    // Bytes are only counted as sent when there is a port to take them.
    if (m_portGroup->isOpen())
        writeCounted(whole);
    // false after a whole-file send too: nothing is left running, and the caller ends the send.
    return false;
}

void UartTab::sendNextChunk(qint64 chunkSize, int pauseMs)
{
    const QByteArray chunk = m_sendFile.read(chunkSize);
    // A read that returns nothing, or a port that closed between chunks, ends the send without
    // writing.
    if (chunk.isEmpty() || !m_portGroup->isOpen()) {
        endFileSend();
        return;
    }
    writeCounted(chunk);
    // The pause follows the last chunk too, before the button comes back.
    m_filePacer->append(pauseMs, [this, chunkSize, pauseMs] {
        // After the last chunk the file is at its end, so the send ends only once the final pause
        // has passed.
        if (m_sendFile.atEnd())
            endFileSend();
        else
            sendNextChunk(chunkSize, pauseMs);
    });
}

void UartTab::endFileSend()
{
    // Clearing the pacer drops the step still waiting, so no chunk follows; uart_set_port_controls
    // calls this when the port closes mid-send.
    m_filePacer->clear();
    m_sendFile.close();
    m_sendingFile = false;
    // The button comes back only with an open port; otherwise it returns once the port opens.
    ui->uart_sendfile->setEnabled(m_portGroup->isOpen());
}
