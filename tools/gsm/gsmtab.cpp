// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/gsm/gsmtab.h"
#include "ui_gsmtab.h"

#include "common/ciplineedit.h"
#include "common/conversions.h"
#include "common/dialogs.h"
#include "common/findbar.h"
#include "common/hexinputmarker.h"
#include "common/receiverecorder.h"
#include "common/receiveview.h"
#include "common/sendkey.h"
#include "common/sequencer.h"
#include "common/settingsstore.h"
#include "serial/serialport.h"
#include "serial/serialportgroup.h"
#include "serial/streamdisplay.h"
#include "tools/gsm/atcatalogue.h"
#include "tools/gsm/gsmencoding.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTime>

#include <algorithm>
#include <iterator>

// The port group, sequencer, recorder and panes are built before the connections that use them,
// and remember() runs last, once every widget and member it touches exists.
GsmTab::GsmTab(PortLists *lists, SettingsStore *settings, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::GsmTab)
{
    ui->setupUi(this);
    QLineEdit *const edits[8] = {ui->gsm_sendEdit1, ui->gsm_sendEdit2, ui->gsm_sendEdit3, ui->gsm_sendEdit4,
                                 ui->gsm_sendEdit5, ui->gsm_sendEdit6, ui->gsm_sendEdit7, ui->gsm_sendEdit8};
    QCheckBox *const hex[8] = {ui->gsm_sendHex_ck1, ui->gsm_sendHex_ck2, ui->gsm_sendHex_ck3,
                               ui->gsm_sendHex_ck4, ui->gsm_sendHex_ck5, ui->gsm_sendHex_ck6,
                               ui->gsm_sendHex_ck7, ui->gsm_sendHex_ck8};
    // The rows are copied into members so that sendPreset and remember can reach the eight edits
    // and hex boxes by index.
    std::copy(std::begin(edits), std::end(edits), m_presetEdits);
    std::copy(std::begin(hex), std::end(hex), m_presetHex);

    SerialPortGroup::Widgets w{ui->gsm_portBox,   ui->gsm_baudRateBox, ui->gsm_dataBitsBox,
                               ui->gsm_parityBox, ui->gsm_stopBitsBox, ui->gsm_OpenCloseButton};
    w.flowControlBox = ui->gsm_flowControlBox;
    m_portGroup = new SerialPortGroup(w, lists, this);
    m_commands = new Sequencer(this);
    connect(m_portGroup, &SerialPortGroup::tickNeeded, this, [this] { wakeTick(); });
    m_recorder = new ReceiveRecorder(ui->gsm_file_ck, ui->gsm_fileEdit, this);
    m_received = std::make_unique<StreamDisplay>(
        new ReceiveView(ui->gsm_recvEdit, kPaneChars, kPaneBlocks, ReceiveView::Kind::Stream));
    m_history = new ReceiveView(ui->gsm_txEdit, kPaneChars, kPaneBlocks, ReceiveView::Kind::Stream);

    // The chunk is recorded first, then shown.
    connect(m_portGroup, &SerialPortGroup::received, m_recorder, &ReceiveRecorder::record);
    connect(m_portGroup, &SerialPortGroup::received, this, &GsmTab::gsm_read);
    connect(m_portGroup, &SerialPortGroup::portStateChanged, this, &GsmTab::gsm_set_port_controls);
    // The port starts closed, so every modem control starts disabled until portStateChanged
    // reports an open port.
    gsm_set_port_controls(false);

    // The one-click commands: one table, one connection each.
    for (const AtButton &button : atButtons()) {
        auto *b = findChild<QPushButton *>(QLatin1String(button.objectName));
        Q_ASSERT(b);
        // The AtButton is captured by value (two pointers and an id), so each lambda carries its
        // own command and explanation entry.
        connect(b, &QPushButton::clicked, this, [this, button] { sendCatalogueCommand(button); });
    }

    // The server address starts with four empty fields (a new editor reads 1.1.1.1).
    ui->gsm_IP->setText(QString());
    paintWhiteOnBlack(ui->gsm_recvEdit);
    paintWhiteOnBlack(ui->gsm_txEdit);

    new HexInputMarker(ui->gsm_sendEdit, ui->gsm_sendHex_ck);
    // The payload ends at its first zero byte.
    new HexInputMarker(ui->gsm_GPRStext, ui->gsm_gprssendHex_ck, true);
    sendOnCtrlReturn(ui->gsm_sendEdit, ui->gsm_sendButton);
    sendOnCtrlReturn(ui->gsm_GPRStext, ui->gsm_GPRSsend);
    sendOnCtrlReturn(ui->gsm_smstextEdit, ui->gsm_sendsmsButton);
    QPushButton *const presetButtons[8] = {ui->gsm_sendButton1, ui->gsm_sendButton2, ui->gsm_sendButton3,
                                           ui->gsm_sendButton4, ui->gsm_sendButton5, ui->gsm_sendButton6,
                                           ui->gsm_sendButton7, ui->gsm_sendButton8};
    // Index i pairs edit, hex box and button number i + 1, the same numbering that sendPreset and
    // the settings keys use.
    for (int i = 0; i < 8; ++i) {
        new HexInputMarker(m_presetEdits[i], m_presetHex[i]);
        sendOnCtrlReturn(m_presetEdits[i], presetButtons[i]);
    }
    remember(settings);
}

void GsmTab::remember(SettingsStore *store)
{
    // Not the record box: it opens a file, and nothing is opened by itself at start.
    const SettingsGroup s(store, QStringLiteral("gsm"));
    m_portGroup->remember(s);
    s.add("recordFile", ui->gsm_fileEdit);
    s.add("timeStamps", ui->gsm_sendtime_ck);
    s.add("receiveHex", ui->gsm_recvHex_ck);
    s.add("number", ui->gsm_numEdit);
    s.add("smsText", ui->gsm_smstextEdit);
    s.add("smsIndex", ui->gsm_smsnum);
    s.add("volume", ui->gsm_volumeslider);
    s.add("gprsLocalPort", ui->gsm_lipport);
    ui->gsm_IP->remember(s, QStringLiteral("gprsServerAddress"));
    s.add("gprsServerPort", ui->gsm_ipport);
    s.add("gprsText", ui->gsm_GPRStext);
    m_received->view()->findBar()->remember(s, QStringLiteral("receiveFind"));
    m_history->findBar()->remember(s, QStringLiteral("historyFind"));
    s.add("gprsNewline", ui->gsm_gprssendnewline_ck);
    s.add("gprsHex", ui->gsm_gprssendHex_ck);
    s.add("sendText", ui->gsm_sendEdit);
    s.add("clearAfterSend", ui->gsm_send_clean);
    s.add("sendNewline", ui->gsm_sendnewline_ck);
    s.add("sendHex", ui->gsm_sendHex_ck);
    for (int i = 0; i < 8; ++i) {
        // The keys run preset1 to preset8 and preset1Hex to preset8Hex, numbered from 1 like the
        // buttons.
        s.add(QStringLiteral("preset%1").arg(i + 1), m_presetEdits[i]);
        s.add(QStringLiteral("preset%1Hex").arg(i + 1), m_presetHex[i]);
    }
    s.add("presetsClearAfterSend", ui->gsm_sendd_clean);
    s.add("presetsNewline", ui->gsm_senddnewline_ck);
    s.add("page", ui->tabWidget_3);
}

GsmTab::~GsmTab()
{
    delete ui;
}

void GsmTab::gsm_set_port_controls(bool open)
{
    // The port widgets and the button's caption follow the port in SerialPortGroup.
    const QList<QWidget *> modemControls{
        ui->gsm_CNUMButton,      ui->gsm_COPSButton,     ui->gsm_CPINButton,    ui->gsm_CSQButton,
        ui->gsm_CGMIButton,      ui->gsm_CGMMButton,     ui->gsm_CGSNButton,    ui->gsm_ATE1Button,
        ui->gsm_ATE0Button,      ui->gsm_callButton,     ui->gsm_hangoffButton, ui->gsm_answerButton,
        ui->gsm_ATDLButton,      ui->gsm_CLIP1Button,    ui->gsm_CLIP0Button,   ui->gsm_COLP1Button,
        ui->gsm_COLP0Button,     ui->gsm_sendsmsButton,  ui->gsm_readsmsButton, ui->gsm_querysmsButton,
        ui->gsm_volumeslider,    ui->gsm_set_myphonenum, ui->gsm_sendButton,    ui->gsm_sendButton1,
        ui->gsm_sendButton2,     ui->gsm_sendButton3,    ui->gsm_sendButton4,   ui->gsm_sendButton5,
        ui->gsm_sendButton6,     ui->gsm_sendButton7,    ui->gsm_sendButton8,   ui->gsm_IPinit,
        ui->gsm_TCPIPlink,       ui->gsm_UDPIPlink,      ui->gsm_IPlinkclose,   ui->gsm_CIPSHUTButton,
        ui->gsm_CIPSTATUSButton, ui->gsm_GPRSsend};
    // Only these controls follow the port; the send areas, presets' edits, converters and help
    // pane stay usable while it is closed, so text can be prepared beforehand.
    for (QWidget *control : modemControls)
        control->setEnabled(open);
    // What was still to go out was meant for the modem that was there.
    if (!open)
        m_commands->clear();
    // A new connection is a new stream.
    m_received->restart();
}

bool GsmTab::needsTick() const
{
    return m_portGroup->needsTick();
}

void GsmTab::flushReceiveFile()
{
    m_recorder->flush();
}

QString GsmTab::timeStamp()
{
    // The leading newline starts the stamp on a fresh line, as in "\n[14:03:07]".
    return QLatin1Char('\n') + QTime::currentTime().toString(QStringLiteral("[hh:mm:ss]"));
}

// ---- the terminal ----

void GsmTab::gsm_read(const QByteArray &chunk)
{
    // A stamp goes before each chunk read, not before each line, so a reply that arrives in two
    // reads gets two stamps.
    if (ui->gsm_sendtime_ck->isChecked())
        m_received->showText(timeStamp());
    m_received->show(chunk, ui->gsm_recvHex_ck->isChecked());
}

QString GsmTab::echoOf(const QByteArray &bytes) const
{
    // The history echoes in the receive pane's display mode: with hex on, the bytes 41 54 show as
    // hex text, otherwise they are decoded through the codec.
    return ui->gsm_recvHex_ck->isChecked() ? bytes_to_hex_text(bytes) : bytes_to_text(bytes);
}

void GsmTab::gsm_send_command(const QByteArray &bytes)
{
    // The check is made at write time, because the step may run 100 ms or more after the click,
    // when the port may have closed.
    if (!m_portGroup->isOpen())
        return;
    // A step returning "AT", a zero byte and "X" writes and records only "AT".
    const int zero = bytes.indexOf('\0');
    const QByteArray sent = zero < 0 ? bytes : bytes.left(zero);
    m_portGroup->port()->write(sent);
    if (ui->gsm_sendtime_ck->isChecked())
        m_history->appendText(timeStamp());
    m_history->appendLine(echoOf(sent));
}

bool GsmTab::isSending() const
{
    return m_commands->isBusy();
}

void GsmTab::sendSequence(const QList<Step> &steps)
{
    // Every write waits its turn: a sequence pressed while another one pauses goes after it, so the
    // modem never gets one sequence's commands in the middle of another's (a message body above all).
    QList<std::function<void()>> writes;
    // Each step is captured by value and called only when its write comes up; that is what lets
    // linkUp and the own-number write read the form late.
    for (const Step &step : steps)
        writes << [this, step] { gsm_send_command(step()); };
    m_commands->appendPaced(kCommandPauseMs, writes);
}

bool GsmTab::sendTyped(const QString &text, const QCheckBox *hexBox, const QCheckBox *newLineBox,
                       bool recorded)
{
    // False on a closed port or empty text tells the caller not to clear the edit, so
    // clear-after-send never erases text that was not queued.
    if (!m_portGroup->isOpen() || text.isEmpty())
        return false;
    // The bytes are fixed here, at press time, unlike sequence steps; editing the field during the
    // pause does not change what goes out.
    QByteArray bytes = hexBox->isChecked() ? hex_text_to_bytes(text) : text_to_bytes(text);
    if (newLineBox->isChecked())
        bytes.append("\r\n", 2);
    // One write queued behind whatever is waiting; unlike gsm_send_command it neither cuts at a
    // zero byte nor adds a time stamp.
    m_commands->append(kCommandPauseMs, [this, bytes, recorded] {
        // The port may have closed between the press and this write.
        if (!m_portGroup->isOpen())
            return;
        m_portGroup->port()->write(bytes);
        if (recorded)
            m_history->appendLine(echoOf(bytes));
    });
    return true;
}

void GsmTab::on_gsm_sendButton_clicked()
{
    // No time stamp here, whatever the box says.
    if (sendTyped(ui->gsm_sendEdit->toPlainText(), ui->gsm_sendHex_ck, ui->gsm_sendnewline_ck, true) &&
        ui->gsm_send_clean->isChecked())
        ui->gsm_sendEdit->clear();
}

void GsmTab::sendPreset(int row)
{
    // row comes from the slots as 1 to 8; the arrays are indexed from 0.
    QLineEdit *edit = m_presetEdits[row - 1];
    // Presets go out without being recorded.
    if (sendTyped(edit->text(), m_presetHex[row - 1], ui->gsm_senddnewline_ck, false) &&
        ui->gsm_sendd_clean->isChecked())
        edit->clear();
}

void GsmTab::on_gsm_send_cleanButton_clicked()
{
    ui->gsm_sendEdit->clear();
}

void GsmTab::on_gsm_recv_cleanButton_clicked()
{
    m_received->view()->clear();
}

void GsmTab::on_gsm_tx_cleanButton_clicked()
{
    m_history->clear();
}

void GsmTab::on_gsm_file_ck_stateChanged(int state)
{
    m_recorder->boxChanged(state);
}

// ---- the command catalogue ----

void GsmTab::gsm_show_help(const QString &title, const QString &sample, const QString &explanation)
{
    QTextEdit *pane = ui->gsm_cmd_info;
    pane->clear();
    pane->setTextColor(QColor(0, 0, 0));
    // One paragraph each: the red title (even an empty one has its line), the headings in blue, and
    // the sample and the explanation as they are, with their line breaks, never read as markup.
    QTextCharFormat plain;
    plain.setForeground(QColor(0, 0, 0));
    QTextCursor cursor(pane->document());
    // markup and text each open a new paragraph, while the title goes into the document's existing
    // first block, so the title is the first line.
    const auto markup = [&cursor](const QString &html) {
        cursor.insertBlock();
        cursor.insertHtml(html);
    };
    const auto text = [&cursor, &plain](const QString &t) {
        // Passing the plain format to both insertBlock and insertText keeps the blue of the
        // heading above from carrying into the sample or explanation.
        cursor.insertBlock(QTextBlockFormat(), plain);
        cursor.insertText(t, plain);
    };
    // The title keeps its runs of spaces between the command and its name.
    cursor.insertHtml(QStringLiteral("<font color=\"red \"><span style=\"white-space:pre-wrap\">") +
                      title.toHtmlEscaped() + QStringLiteral("</span></font>"));
    // An empty sample drops both its heading and its paragraph, so the explanation heading follows
    // the title directly.
    if (!sample.isEmpty()) {
        markup(QStringLiteral("<br><font color=\"Blue \">") + tr("响应实例：") + QStringLiteral("</font>"));
        text(QStringLiteral("\r\n") + sample + QStringLiteral("\r\n"));
    }
    markup(QStringLiteral("<font color=\"Blue \">") + tr("响应详解：") + QStringLiteral("</font>"));
    text(QStringLiteral("\r\n") + explanation);
    // Moving the cursor to the start scrolls a long explanation back to its title.
    pane->moveCursor(QTextCursor::Start);
    pane->ensureCursorVisible();
}

namespace {

void showHelpEntry(GsmTab *tab, AtHelpId id)
{
    const AtHelp &help = atHelp(id);
    // An empty sample string gives an empty QString, which gsm_show_help takes as no sample.
    tab->gsm_show_help(GsmTab::tr(help.title), QString::fromUtf8(help.sample), GsmTab::tr(help.explanation));
}

} // namespace

void GsmTab::sendCatalogueCommand(const AtButton &button)
{
    // The command bytes are copied into the step now; the help pane changes at once, before the
    // command has gone out.
    sendSequence({[command = QByteArray(button.command)] { return command; }});
    showHelpEntry(this, button.help);
}

// ---- calls and messages ----

void GsmTab::on_gsm_callButton_clicked()
{
    const QString number = ui->gsm_numEdit->text();
    // An empty number stops here with a message; nothing is queued and the help pane keeps what it
    // showed.
    if (number.isEmpty()) {
        Dialogs::information(window(), tr("出错啦！"), tr("没有电话号码！"));
        return;
    }
    // The dial string is built at press time, so editing the number during a pause does not change
    // the call.
    sendSequence({[command = dialCommand(number)] { return command; }});
    showHelpEntry(this, AtHelpId::ATD);
}

void GsmTab::on_gsm_readsmsButton_clicked()
{
    const QString index = ui->gsm_smsnum->text();
    // Only an empty index is refused; any other text goes out as typed.
    if (index.isEmpty()) {
        Dialogs::critical(nullptr, tr("错误"), tr("没有指定短信存储位置！"));
        return;
    }
    sendSequence({[command = readSmsCommand(index)] { return command; }});
    showHelpEntry(this, AtHelpId::CMGR);
}

void GsmTab::on_gsm_volumeslider_valueChanged(int value)
{
    ui->gsm_volumetest->setText(QString::number(value));
    // The slider's tracking makes every step of a drag queue its own AT+CLVL, each paced behind
    // the one before, while the label follows at once.
    sendSequence({[command = volumeCommand(value)] { return command; }});
}

void GsmTab::on_gsm_set_myphonenum_clicked()
{
    const QString question = tr("存储为本机号码，是在查询本机号码时没识别到号码时使用。请确保你配置的号码"
                                "%1与本机号码一致。是否继续？")
                                 .arg(ui->gsm_numEdit->text());
    // Declining the question sends nothing.
    if (!Dialogs::question(nullptr, tr("询问"), question))
        return;
    // The number is read again once the phone book has been chosen.
    sendSequence({[] { return ownNumberBookCommand(); },
                  [this] { return ownNumberWriteCommand(ui->gsm_numEdit->text()); }});
}

void GsmTab::on_gsm_sendsmsButton_clicked()
{
    const QString text = ui->gsm_smstextEdit->toPlainText();
    const QString number = ui->gsm_numEdit->text();
    if (number.isEmpty()) {
        Dialogs::information(window(), tr("出错啦！"), tr("没有电话号码！"));
        return;
    }
    QList<Step> steps;
    // The whole list is built now from the text and number as they read at the press; only the
    // pacing is left to the sequencer.
    for (const QByteArray &command : smsCommands(number, text))
        steps << [command] { return command; };
    sendSequence(steps);
    showHelpEntry(this, AtHelpId::SMS);
}

// ---- GPRS ----

void GsmTab::on_gsm_IPinit_clicked()
{
    QList<Step> steps;
    // The list is fixed, so every press queues the same four commands again.
    for (const QByteArray &command : gprsInitCommands())
        steps << [command] { return command; };
    sendSequence(steps);
}

void GsmTab::linkUp(bool tcp)
{
    // The server's address and port are read after the pause, when their command goes out.
    sendSequence({[this, tcp] { return gprsLinkPortCommand(tcp, ui->gsm_lipport->text()); },
                  [this, tcp] { return gprsStartCommand(tcp, ui->gsm_IP->text(), ui->gsm_ipport->text()); }});
}

void GsmTab::on_gsm_IPlinkclose_clicked()
{
    sendSequence({[] { return QByteArray(kCipCloseCommand); }});
}

void GsmTab::on_gsm_CIPSHUTButton_clicked()
{
    sendSequence({[] { return QByteArray(kCipShutCommand); }});
}

void GsmTab::on_gsm_CIPSTATUSButton_clicked()
{
    sendSequence({[] { return QByteArray(kCipStatusCommand); }});
}

void GsmTab::on_gsm_GPRSsend_clicked()
{
    // The payload is built when its turn comes, one pause after AT+CIPSEND, from whatever the text
    // and both boxes hold then; the modem's prompt is not waited for.
    sendSequence({[] { return QByteArray(kCipSendCommand); },
                  [this] {
                      return gprsPayload(ui->gsm_GPRStext->toPlainText(),
                                         ui->gsm_gprssendnewline_ck->isChecked(),
                                         ui->gsm_gprssendHex_ck->isChecked());
                  }});
}

// ---- converters ----

void GsmTab::on_gsm_ch2ucs2Button_clicked()
{
    // Each converter writes into the opposite edit, so the reverse button converts back: 汉 gives
    // 6C49 here, and 6C49 gives 汉 there.
    ui->gsm_ucs2textEdit->setPlainText(ucs2Hex(ui->gsm_chtextEdit->toPlainText(), true));
}

void GsmTab::on_gsm_ucs22chButton_clicked()
{
    ui->gsm_chtextEdit->setPlainText(ucs2HexToText(ui->gsm_ucs2textEdit->toPlainText()));
}

void GsmTab::on_gsm_string2hexButton_clicked()
{
    // Here "AB" gives "41 42 ", and pressing the reverse button turns that back into "AB".
    ui->gsm_hexEdit->setPlainText(textToHexText(ui->gsm_stringEdit->toPlainText()));
}

void GsmTab::on_gsm_gsm_hex2stringButton_clicked()
{
    ui->gsm_stringEdit->setPlainText(hexTextToText(ui->gsm_hexEdit->toPlainText()));
}
