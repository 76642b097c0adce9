// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/toolpage.h"

#include <QFile>
#include <QWidget>

#include <memory>

class AnswerPanel;
class LineControls;
class PortLists;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QTimer;
class ReceiveRecorder;
class Sequencer;
class SerialPortGroup;
class SettingsStore;
class StreamDisplay;

namespace Ui {
class UartTab;
}

// The serial assistant: a terminal on one serial port.
class UartTab : public QWidget, public ToolPage
{
    Q_OBJECT
public:
    // With a store, what the user sets in the tab is kept between runs.
    explicit UartTab(PortLists *lists, SettingsStore *settings = nullptr, QWidget *parent = nullptr);
    ~UartTab() override;

    SerialPortGroup *portGroup() const { return m_portGroup; }

    // The one-second tick: a lost port back, the statistics, the receive file flushed.
    void tick() override;
    void reconnectIfLost();
    void updateStatistics();
    void flushReceiveFile();
    // The tick has work here: the port's (see SerialPortGroup), or statistics that are not shown
    // yet or still show a speed.
    bool needsTick() const override;

    quint64 receivedCount() const { return m_received; }
    quint64 sentCount() const { return m_sent; }
    bool isSendingFile() const { return m_sendingFile; }

    // Hex display inserts no line breaks, so the block limit alone would let one line grow without
    // end: the receive area also keeps only about this many of the newest characters.
    // Every insertion lays the last block out again, so this also bounds the cost of one poll.
    static constexpr int kReceiveAreaChars = 32 * 1024;

public slots:
    void uart_set_port_controls(bool open);
    // Sends a received chunk back when asked for, and counts it.
    void uart_read(const QByteArray &chunk);
    void uart_sendtimeout();
    void uart_cycletimeout();

private slots:
    void on_uart_recv_cleanButton_clicked();
    void on_uart_recv_cleannumButton_clicked();
    void on_uart_file_ck_stateChanged(int state);

    void on_uart_sendButton_clicked();
    void on_uart_sendtimer_ck_stateChanged(int state);
    void on_uart_sendtime_ms_valueChanged(int ms);
    void on_uart_send_cleanButton_clicked();

    void on_uart_sendButton1_clicked() { sendPreset(1); }
    void on_uart_sendButton2_clicked() { sendPreset(2); }
    void on_uart_sendButton3_clicked() { sendPreset(3); }
    void on_uart_sendButton4_clicked() { sendPreset(4); }
    void on_uart_sendButton5_clicked() { sendPreset(5); }
    void on_uart_sendButton6_clicked() { sendPreset(6); }
    void on_uart_sendButton7_clicked() { sendPreset(7); }
    void on_uart_sendButton8_clicked() { sendPreset(8); }
    void on_uart_sendButton9_clicked() { sendPreset(9); }
    void on_uart_sendButton10_clicked() { sendPreset(10); }
    void on_uart_sendButton_cycle_clicked();
    void on_uart_cycletime_ms_valueChanged(int ms);

    void on_uart_openfile_clicked();
    void on_uart_sendfile_clicked();

private:
    // The one send step of every send of the tab: the send area, the timed send, the presets and
    // the cycle. Returns whether anything went out (the source is then cleared when asked for).
    bool sendText(const QString &text, const QCheckBox *hexBox);
    void sendFrom(QPlainTextEdit *source, const QCheckBox *hexBox);
    void sendFrom(QLineEdit *source, const QCheckBox *hexBox);
    void sendPreset(int row);
    // Writes bytes to the port, counts them and echoes them when the echo is on.
    void writeCounted(const QByteArray &bytes);
    void echo(const QByteArray &bytes);

    // True when a paced send has begun: it ends by itself (endFileSend), chunk by chunk.
    bool sendFile();
    void sendNextChunk(qint64 chunkSize, int pauseMs);
    void endFileSend();
    void remember(SettingsStore *store);

    Ui::UartTab *ui;
    SerialPortGroup *m_portGroup;
    LineControls *m_lineControls;
    QTimer *m_sendTimer;
    QTimer *m_cycleTimer;
    QLineEdit *m_presetEdits[10];
    QCheckBox *m_presetHex[10];
    int m_cycleIndex = 1;

    quint64 m_received = 0;
    quint64 m_sent = 0;
    quint64 m_previousReceived = 0;
    // What the statistics title shows.
    quint64 m_shownReceived = 0;
    quint64 m_shownSent = 0;
    quint64 m_shownSpeed = 0;

    std::unique_ptr<StreamDisplay> m_display;
    ReceiveRecorder *m_recorder;
    QFile m_sendFile;
    Sequencer *m_filePacer;
    AnswerPanel *m_answers;
    bool m_sendingFile = false;
};
