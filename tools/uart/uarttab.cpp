#include "tools/uart/uarttab.h"
#include "ui_uarttab.h"

#include "common/dialogs.h"
#include "common/translate.h"
#include "common/wait.h"
#include "serial/serialport.h"
#include "serial/serialportgroup.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPalette>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace {

const char *const kQuestionTitle = "询问";
const char *const kErrorTitle = "错误";
const char *const kChooseFileTitle = "选择文件";
const char *const kAllFilesFilter = "所有文件(*.*)";
const char *const kBareFilter = "*.*";

// Paths are shown the way the system writes them (backslashes on Windows), and read back the same
// way, so that a shown path always opens again.
QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString typedPath(const QString &text)
{
    return QDir::fromNativeSeparators(text);
}

} // namespace

UartTab::UartTab(PortLists *lists, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::UartTab)
{
    m_sendTimer = new QTimer(this);
    m_sendTimer->setTimerType(Qt::PreciseTimer);
    m_cycleTimer = new QTimer(this);
    m_cycleTimer->setTimerType(Qt::PreciseTimer);
    ui->setupUi(this);

    QLineEdit *const edits[10] = {
        ui->uart_sendEdit1, ui->uart_sendEdit2, ui->uart_sendEdit3, ui->uart_sendEdit4, ui->uart_sendEdit5,
        ui->uart_sendEdit6, ui->uart_sendEdit7, ui->uart_sendEdit8, ui->uart_sendEdit9, ui->uart_sendEdit10};
    QCheckBox *const hex[10] = {ui->uart_sendHex_ck1, ui->uart_sendHex_ck2, ui->uart_sendHex_ck3,
                                ui->uart_sendHex_ck4, ui->uart_sendHex_ck5, ui->uart_sendHex_ck6,
                                ui->uart_sendHex_ck7, ui->uart_sendHex_ck8, ui->uart_sendHex_ck9,
                                ui->uart_sendHex_ck10};
    std::copy(std::begin(edits), std::end(edits), m_presetEdits);
    std::copy(std::begin(hex), std::end(hex), m_presetHex);
    m_displayClock.start();

    QPalette palette = ui->uart_recvEdit->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, Qt::black);
        palette.setColor(group, QPalette::Text, Qt::white);
    }
    ui->uart_recvEdit->setPalette(palette);

    SerialPortGroup::Widgets w{ui->uart_portBox,       ui->uart_baudRateBox,     ui->uart_dataBitsBox,
                               ui->uart_parityBox,     ui->uart_stopBitsBox,     ui->uart_OpenCloseButton,
                               ui->uart_iserror_check, ui->uart_is_relink_check, true};
    m_portGroup = new SerialPortGroup(w, lists, this);
    connect(m_portGroup, &SerialPortGroup::portStateChanged, this, &UartTab::uart_set_port_controls);
    connect(m_portGroup, &SerialPortGroup::poll, this, &UartTab::uart_read);
    connect(m_sendTimer, &QTimer::timeout, this, &UartTab::uart_sendtimeout);
    connect(m_cycleTimer, &QTimer::timeout, this, &UartTab::uart_cycletimeout);
    uart_set_port_controls(false);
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
    // A paced file send keeps its button off until it has finished.
    ui->uart_sendfile->setEnabled(open && !m_sendingFile);
    // A fresh connection is a fresh stream: a character cut off by the last close is not completed.
    m_decoder.reset();
    // Without polls nothing would bring held-back text to the area later.
    if (!open)
        showPending();
}

void UartTab::reconnectIfLost()
{
    m_portGroup->reconnectIfLost();
}

// ---- receive path ----

void UartTab::uart_read()
{
    SerialPort *port = m_portGroup->port();
    // A vanished device answers -1 and has already been closed by the group.
    if (port->bytesAvailable() <= 0) {
        showPendingIfDue();
        return;
    }
    const QByteArray chunk = port->readAll();
    if (chunk.isEmpty())
        return;
    if (ui->uart_revecho->isChecked()) {
        port->write(chunk);
        m_sent += quint64(chunk.size());
    }
    m_received += quint64(chunk.size());
    if (ui->uart_file_ck->isChecked() && m_recvFile.isOpen())
        m_recvFile.write(chunk);

    if (ui->uart_recvHex_ck->isChecked()) {
        m_decoder.reset();
        // Three characters per byte: bytes that would be trimmed at once are not rendered at all.
        const int keepBytes = kReceiveAreaChars / 3;
        if (chunk.size() > keepBytes)
            showReceived(bytes_to_hex_text(chunk.right(keepBytes)), true);
        else
            showReceived(bytes_to_hex_text(chunk));
    } else {
        showReceived(m_decoder.decode(chunk));
    }
}

namespace {

// The part of text that can still be in the receive area once text has been added to it.
// Returns true when that part fills the area on its own, so that nothing shown before stays.
bool keepTail(QString &text, int maxChars, int maxBlocks)
{
    bool fills = false;
    // Counting line feeds only may keep a few blocks too many (lone CRs also end blocks); the
    // area's own block limit drops those.
    int breaks = 0;
    for (int i = text.size() - 1; i >= 0; --i) {
        if (text.at(i) == QLatin1Char('\n') && ++breaks == maxBlocks) {
            text.remove(0, i + 1);
            fills = true;
            break;
        }
    }
    if (text.size() >= maxChars) {
        int from = text.size() - maxChars;
        if (text.at(from).isLowSurrogate())
            ++from;
        text.remove(0, from);
        fills = true;
    }
    return fills;
}

} // namespace

void UartTab::showReceived(const QString &text, bool cutOff)
{
    if (text.isEmpty())
        return;
    // Text whose beginning was dropped must not be joined to what came before the gap.
    if (cutOff) {
        m_pendingText = text;
        m_pendingReplaces = true;
    } else {
        m_pendingText += text;
    }
    // While insertions wait, only the newest part can ever be shown.
    if (m_pendingText.size() > 2 * kReceiveAreaChars)
        m_pendingReplaces |=
            keepTail(m_pendingText, kReceiveAreaChars, ui->uart_recvEdit->maximumBlockCount());
    showPendingIfDue();
}

void UartTab::showPendingIfDue()
{
    if (!m_pendingText.isEmpty() && m_displayClock.elapsed() >= m_nextInsertMs)
        showPending();
}

void UartTab::showPending()
{
    if (m_pendingText.isEmpty())
        return;
    QElapsedTimer cost;
    cost.start();
    QPlainTextEdit *area = ui->uart_recvEdit;
    QTextDocument *doc = area->document();
    const bool replaces =
        keepTail(m_pendingText, kReceiveAreaChars, area->maximumBlockCount()) || m_pendingReplaces;
    m_pendingReplaces = false;

    // One edit: dropping the oldest text and adding the new lays the last block out once.
    QTextCursor edit(doc);
    edit.beginEditBlock();
    if (replaces) {
        edit.select(QTextCursor::Document);
        edit.removeSelectedText();
    } else {
        // The area may overshoot the bound by a quarter, so a long stream is cut in a few big
        // pieces rather than a little after every poll.
        int excess = doc->characterCount() - 1 + m_pendingText.size() - kReceiveAreaChars;
        if (excess >= kReceiveAreaChars / 4) {
            if (doc->characterAt(excess).isLowSurrogate())
                ++excess;
            edit.setPosition(excess, QTextCursor::KeepAnchor);
            edit.removeSelectedText();
        }
    }
    edit.movePosition(QTextCursor::End);
    edit.insertText(m_pendingText);
    edit.endEditBlock();
    m_pendingText.clear();
    // The view follows the newest data.
    area->moveCursor(QTextCursor::End);

    // Laying text out is by far the dearest part of a poll. When data floods in, the next
    // insertion waits three times as long as this one took, so that reading the port keeps most
    // of the time; what arrives meanwhile is inserted together with it, in one call.
    m_nextInsertMs = m_displayClock.elapsed() + 3 * cost.elapsed();
}

void UartTab::on_uart_recv_cleanButton_clicked()
{
    m_pendingText.clear();
    m_pendingReplaces = false;
    ui->uart_recvEdit->clear();
}

void UartTab::on_uart_recv_cleannumButton_clicked()
{
    m_received = 0;
    m_sent = 0;
    m_previousReceived = 0;
}

void UartTab::updateStatistics()
{
    ui->uart_recvgroup->setTitle(trMain("接收区：共接收%1字节，速度%2字节/秒。共发送%3字节。")
                                     .arg(QString::number(m_received),
                                          QString::number(m_received - m_previousReceived),
                                          QString::number(m_sent)));
    m_previousReceived = m_received;
}

void UartTab::flushReceiveFile()
{
    if (m_recvFile.isOpen())
        m_recvFile.flush();
}

void UartTab::on_uart_file_ck_stateChanged(int state)
{
    if (state != Qt::Unchecked) {
        if (!startRecording())
            ui->uart_file_ck->setChecked(false); // runs the branch below
        return;
    }
    ui->uart_file_ck->setChecked(false);
    if (m_recvFile.isOpen())
        m_recvFile.close();
}

// Opens the receive file; false means recording stays off (any message has been shown).
bool UartTab::startRecording()
{
    QString path;
    if (!ui->uart_fileEdit->text().isEmpty()) {
        path = typedPath(ui->uart_fileEdit->text());
        if (!QFileInfo::exists(path)) {
            if (!Dialogs::question(nullptr, trMain(kQuestionTitle), trMain("打开文件失败，是否重新选择文件")))
                return false;
            // A cancelled dialog leaves no name, which the open below turns into its message.
            path = chooseFile(QString::fromLatin1(kBareFilter));
            ui->uart_fileEdit->setText(shownPath(path));
        }
    } else {
        path = chooseFile(trMain(kAllFilesFilter));
        if (path.isEmpty() || !QFileInfo::exists(path))
            return false;
        ui->uart_fileEdit->setText(shownPath(path));
    }

    m_recvFile.close();
    m_recvFile.setFileName(path);
    QIODevice::OpenMode mode = QIODevice::WriteOnly;
    const QFileInfo info(path);
    if (!path.isEmpty() && info.exists() && info.size() > 0) {
        mode |= Dialogs::question(nullptr, trMain(kQuestionTitle),
                                  trMain("文件非空，是否追加？（确定则追加,取消则覆盖）"))
                    ? QIODevice::Append
                    : QIODevice::Truncate;
    }
    if (!path.isEmpty() && m_recvFile.open(mode))
        return true;
    ui->uart_file_ck->setChecked(false);
    Dialogs::critical(nullptr, trMain(kErrorTitle), trMain("打开文件失败"));
    return false;
}

QString UartTab::chooseFile(const QString &filter)
{
    return Dialogs::getOpenFileName(nullptr, trMain(kChooseFileTitle), QCoreApplication::applicationDirPath(),
                                    filter);
}

// ---- sends ----

bool UartTab::sendText(const QString &text, const QCheckBox *hexBox)
{
    if (!m_portGroup->isOpen() || text.isEmpty())
        return false;
    QByteArray bytes = hexBox->isChecked() ? hex_text_to_bytes(text) : text_to_bytes(text);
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
    sendFrom(m_presetEdits[row - 1], m_presetHex[row - 1]);
}

void UartTab::writeCounted(const QByteArray &bytes)
{
    m_portGroup->port()->write(bytes);
    m_sent += quint64(bytes.size());
    if (ui->uart_echo->isChecked())
        echo(bytes);
}

void UartTab::echo(const QByteArray &bytes)
{
    // Sent data goes after what has been received so far, like received data: inserting it at a
    // place the user clicked would split the received stream, and over a selection delete part of it.
    showReceived(bytes_to_text(bytes));
}

void UartTab::on_uart_sendButton_clicked()
{
    sendFrom(ui->uart_sendEdit, ui->uart_sendHex_ck);
}

void UartTab::uart_sendtimeout()
{
    on_uart_sendButton_clicked();
}

void UartTab::on_uart_sendtimer_ck_stateChanged(int state)
{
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
    if (ui->uart_sendButton_cycle->text() == trMain("循环发送")) {
        m_cycleIndex = 1;
        m_cycleTimer->start(ui->uart_cycletime_ms->value());
        ui->uart_sendButton_cycle->setText(trMain("停止"));
        return;
    }
    m_cycleTimer->stop();
    ui->uart_sendButton_cycle->setText(trMain("循环发送"));
    for (QLineEdit *edit : m_presetEdits)
        edit->setEnabled(true);
}

void UartTab::uart_cycletimeout()
{
    // Every row takes its tick, sent or not (empty, or the port closed), so the period stays fixed.
    const int k = m_cycleIndex;
    m_presetEdits[(k + 8) % 10]->setEnabled(true); // the previous row; row 10 before row 1
    m_presetEdits[k - 1]->setEnabled(false);
    sendPreset(k);
    m_cycleIndex = k % 10 + 1;
}

void UartTab::on_uart_cycletime_ms_valueChanged(int ms)
{
    m_cycleTimer->setInterval(ms);
}

// ---- file send ----

void UartTab::on_uart_openfile_clicked()
{
    const QString path = chooseFile(trMain(kAllFilesFilter));
    if (!path.isEmpty() && QFileInfo::exists(path))
        ui->uart_sendfileEdit->setText(shownPath(path));
}

void UartTab::on_uart_sendfile_clicked()
{
    // A paced send processes events while it waits, so the button could be pressed again: one send
    // at a time, the button stays off until the running one has finished.
    if (m_sendingFile)
        return;
    m_sendingFile = true;
    ui->uart_sendfile->setEnabled(false);
    QPointer<UartTab> alive(this);
    sendFile();
    if (!alive)
        return;
    m_sendingFile = false;
    ui->uart_sendfile->setEnabled(m_portGroup->isOpen());
}

void UartTab::sendFile()
{
    const QString error = trMain(kErrorTitle);
    const QString missing = trMain("文件不存在，取消发送");
    QString path;
    if (!ui->uart_sendfileEdit->text().isEmpty()) {
        path = typedPath(ui->uart_sendfileEdit->text());
        if (!QFileInfo::exists(path)) {
            if (!Dialogs::question(nullptr, trMain(kQuestionTitle), trMain("文件不存在，是否重新选择文件"))) {
                Dialogs::critical(nullptr, error, missing);
                return;
            }
            path = chooseFile(QString::fromLatin1(kBareFilter));
            ui->uart_sendfileEdit->setText(shownPath(path));
        }
    } else {
        path = chooseFile(trMain(kAllFilesFilter));
        ui->uart_sendfileEdit->setText(shownPath(path));
        if (path.isEmpty() || !QFileInfo::exists(path)) {
            Dialogs::critical(nullptr, error, missing);
            return;
        }
    }

    m_sendFile.setFileName(path);
    if (path.isEmpty() || !m_sendFile.open(QIODevice::ReadOnly)) {
        Dialogs::critical(nullptr, error, trMain("打开文件失败，取消发送"));
        return;
    }
    const qint64 size = m_sendFile.size();
    if (size == 0) {
        m_sendFile.close();
        Dialogs::critical(nullptr, error, trMain("文件为空，取消发送"));
        return;
    }

    const qint64 chunkSize = ui->uart_file_everynum->value();
    const int pauseMs = ui->uart_file_everytime->value();
    if (chunkSize != 0 && chunkSize < size && pauseMs != 0) {
        sendPaced(chunkSize, pauseMs);
        return;
    }
    const QByteArray whole = m_sendFile.readAll();
    m_sendFile.close();
    // Bytes are only counted as sent when there is a port to take them.
    if (m_portGroup->isOpen())
        writeCounted(whole);
}

// Returns false when the tab went away during a pause (nothing of it may be touched then).
bool UartTab::sendPaced(qint64 chunkSize, int pauseMs)
{
    QPointer<UartTab> alive(this);
    while (!m_sendFile.atEnd()) {
        // The port may have been closed (by the button or a removal) during the last pause.
        if (!m_portGroup->isOpen())
            break;
        const QByteArray chunk = m_sendFile.read(chunkSize);
        if (chunk.isEmpty())
            break;
        writeCounted(chunk);
        // Monotonic: a change of the wall clock neither stretches nor skips a pause.
        const QDeadlineTimer deadline(pauseMs, Qt::PreciseTimer);
        while (!deadline.hasExpired()) {
            waitProcessingEvents(int(qMax<qint64>(1, deadline.remainingTime())));
            if (!alive)
                return false;
        }
    }
    m_sendFile.close();
    return true;
}
