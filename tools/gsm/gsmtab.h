// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/toolpage.h"

#include <QWidget>

#include <functional>
#include <memory>

class PortLists;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class ReceiveRecorder;
class ReceiveView;
class Sequencer;
class SerialPortGroup;
class SettingsStore;
class StreamDisplay;
struct AtButton;

namespace Ui {
class GsmTab;
}

// The GSM modem assistant: a terminal for AT commands with one-click commands that are explained as
// they go out, calls and short messages, the modem's GPRS link, presets and two converters.
//
// The modem's replies are never parsed: they show in the receive pane, and every sequence of
// commands is paced by 100 ms pauses alone.
class GsmTab : public QWidget, public ToolPage
{
    Q_OBJECT
public:
    // With a store, what the user sets in the tab is kept between runs.
    explicit GsmTab(PortLists *lists, SettingsStore *settings = nullptr, QWidget *parent = nullptr);
    ~GsmTab() override;

    SerialPortGroup *portGroup() const { return m_portGroup; }

    // Flushes the receive file once a second while recording.
    void flushReceiveFile();
    void tick() override { flushReceiveFile(); }
    bool needsTick() const override;

    // Both panes keep about this many of the newest characters, and at most kPaneBlocks lines.
    static constexpr int kPaneChars = 32 * 1024;
    static constexpr int kPaneBlocks = 800;

    void gsm_set_port_controls(bool open);
    // Writes the bytes up to the first zero byte and records them in the history pane; nothing
    // while the port is closed.
    void gsm_send_command(const QByteArray &bytes);
    // The pause between two commands of a sequence, and before a command pressed while one runs.
    static constexpr int kCommandPauseMs = 100;
    // True while commands wait for their turn.
    bool isSending() const;
    void gsm_show_help(const QString &title, const QString &sample, const QString &explanation);

public slots:
    void gsm_read(const QByteArray &chunk);

private slots:
    void on_gsm_sendButton_clicked();
    void on_gsm_sendButton1_clicked() { sendPreset(1); }
    void on_gsm_sendButton2_clicked() { sendPreset(2); }
    void on_gsm_sendButton3_clicked() { sendPreset(3); }
    void on_gsm_sendButton4_clicked() { sendPreset(4); }
    void on_gsm_sendButton5_clicked() { sendPreset(5); }
    void on_gsm_sendButton6_clicked() { sendPreset(6); }
    void on_gsm_sendButton7_clicked() { sendPreset(7); }
    void on_gsm_sendButton8_clicked() { sendPreset(8); }
    void on_gsm_send_cleanButton_clicked();
    void on_gsm_recv_cleanButton_clicked();
    void on_gsm_tx_cleanButton_clicked();
    void on_gsm_file_ck_stateChanged(int state);

    void on_gsm_callButton_clicked();
    void on_gsm_sendsmsButton_clicked();
    void on_gsm_readsmsButton_clicked();
    void on_gsm_volumeslider_valueChanged(int value);
    void on_gsm_set_myphonenum_clicked();

    void on_gsm_IPinit_clicked();
    void on_gsm_TCPIPlink_clicked() { linkUp(true); }
    void on_gsm_UDPIPlink_clicked() { linkUp(false); }
    void on_gsm_IPlinkclose_clicked();
    void on_gsm_CIPSHUTButton_clicked();
    void on_gsm_CIPSTATUSButton_clicked();
    void on_gsm_GPRSsend_clicked();

    void on_gsm_ch2ucs2Button_clicked();
    void on_gsm_ucs22chButton_clicked();
    void on_gsm_string2hexButton_clicked();
    void on_gsm_gsm_hex2stringButton_clicked();

private:
    using Step = std::function<QByteArray()>;
    // Sends each step's bytes, kCommandPauseMs after the one before, and after what is still waiting
    // to go out; a step reads the form when its turn comes. A closing port drops what has not gone.
    void sendSequence(const QList<Step> &steps);
    void sendCatalogueCommand(const AtButton &button);
    // Text from the send area or a preset, as bytes (hex or GB18030), with CR LF when asked for.
    bool sendTyped(const QString &text, const QCheckBox *hexBox, const QCheckBox *newLineBox, bool recorded);
    void sendPreset(int row);
    void linkUp(bool tcp);
    QString echoOf(const QByteArray &bytes) const;
    void remember(SettingsStore *store);
    static QString timeStamp();

    Ui::GsmTab *ui;
    SerialPortGroup *m_portGroup;
    ReceiveRecorder *m_recorder;
    std::unique_ptr<StreamDisplay> m_received;
    ReceiveView *m_history;
    Sequencer *m_commands; // every write to the modem, in the order pressed
    QLineEdit *m_presetEdits[8];
    QCheckBox *m_presetHex[8];
};
