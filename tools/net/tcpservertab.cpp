// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/net/tcpservertab.h"
#include "ui_tcpservertab.h"

#include "common/answerpanel.h"
#include "common/checksumbox.h"
#include "common/dialogs.h"
#include "common/findbar.h"
#include "common/hexinputmarker.h"
#include "common/mytcpserver.h"
#include "common/receiveview.h"
#include "common/sendkey.h"
#include "common/settingsstore.h"
#include "tools/net/netlog.h"
#include "tools/net/tlsfiles.h"

#include <QHostAddress>

TcpServerTab::TcpServerTab(SettingsStore *settings, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TcpServerTab)
{
    ui->setupUi(this);
    m_log = new NetLog(ui->txtDataServer);
    ui->tcp_ip_s->setText(GetLocalIP());
    // The field shows the local address but cannot be edited, since listening always binds every
    // address.
    ui->tcp_ip_s->setEditEnabled(false);
    ui->tcp_port_s->setValue(6000);
    ui->tcp_server_link->setText(tr("监听"));

    m_server = new myTcpServer(this);
    connect(m_server, &myTcpServer::ClientConnect, this, &TcpServerTab::ClientConnect);
    connect(m_server, &myTcpServer::ClientDisConnect, this, &TcpServerTab::ClientDisConnect);
    connect(m_server, &myTcpServer::ClientReadData, this, &TcpServerTab::ReadClientData);
    connect(m_server, &myTcpServer::HandshakeFailed, this,
            [this](const QString &IP, int Port, const QString &reason) {
                m_log->notice(
                    tr("TLS握手失败:[%1]  %2 %3")
                        .arg(NetLog::peerText(IP, Port), NetLog::timeText(), reason.toHtmlEscaped()));
            });
    // Index 0 is the broadcast entry with data 0. Each connected client is added after it, with
    // its clientID as the item data.
    ui->cboxClient->addItem(tr("广播"), 0);
    ui->tcp_server_listenAddresses->setText(tr("未监听"));
    browseForFile(ui->tcpServer_certBrowse, ui->tcpServer_certFile, tr("选择服务器证书"));
    browseForFile(ui->tcpServer_keyBrowse, ui->tcpServer_keyFile, tr("选择服务器私钥"));

    new HexInputMarker(ui->tcp_server_textEdit, ui->ckHexSendServer);
    sendOnCtrlReturn(ui->tcp_server_textEdit, ui->tcp_server_send);
    const SettingsGroup s(settings, QStringLiteral("tcpServer"));
    s.add("port", ui->tcp_port_s);
    s.add("maxConnections", ui->tcp_link_maxnum);
    s.add("receiveHex", ui->ckHexReceiveServer);
    m_log->view()->findBar()->remember(s, QStringLiteral("find"));
    s.add("sendHex", ui->ckHexSendServer);
    s.add("clearAfterSend", ui->server_send_clean);
    fillChecksumBox(ui->tcpServer_checksumBox);
    s.add("checksum", ui->tcpServer_checksumBox);
    s.add("sendText", ui->tcp_server_textEdit);
    s.add("tls", ui->tcpServer_tlsCheck);
    s.add("certFile", ui->tcpServer_certFile);
    s.add("keyFile", ui->tcpServer_keyFile);

    // A rule answers the client its match came from, as a send to that client.
    m_answers = m_log->addAnswerPanel(QStringLiteral("tcpServer"), ui->tcp_server_areas, s);
    connect(m_answers, &AnswerPanel::reply, this, [this](const QByteArray &bytes, const QString &source) {
        // The source is the client's ID as text, the same key ReadClientData passes to received. A
        // source that is not a number gives 0, which finds the broadcast entry and is rejected
        // like a missing client (-1).
        const int index = ui->cboxClient->findData(source.toInt());
        if (index < 1)
            return; // gone meanwhile
        // The echo is shown only when the server accepted the bytes; sendToClient already gives
        // the refusal notice.
        if (sendToClient(index, bytes))
            m_log->sent(echoHead(QStringLiteral("To [%1]").arg(ui->cboxClient->itemText(index))), bytes,
                        ui->ckHexReceiveServer->isChecked());
    });
}

TcpServerTab::~TcpServerTab()
{
    // Clients still connected must not report into a page that is going away.
    disconnect(m_server, nullptr, this, nullptr);
    // The log goes before ui, since the log holds a view built on a widget that ui set up.
    delete m_log;
    delete ui;
}

void TcpServerTab::on_tcp_server_link_clicked()
{
    if (!m_server->isListening()) {
        // The connection limit is read only when listening starts, so changing it while listening
        // takes effect at the next start.
        m_server->SetMaxConnections(ui->tcp_link_maxnum->value());
        // With TLS off, a default-constructed configuration is passed; speaksTls() below reports
        // which mode the server ended up in.
        QSslConfiguration tls;
        if (ui->tcpServer_tlsCheck->isChecked()) {
            const TlsFiles::Server files =
                TlsFiles::server(ui->tcpServer_certFile->text(), ui->tcpServer_keyFile->text());
            // A null configuration means the files could not be used, and nothing starts
            // listening.
            if (files.configuration.isNull()) {
                m_log->notice(tr("监听失败,原因:") + files.error.toHtmlEscaped());
                return;
            }
            tls = files.configuration;
        }
        m_server->SetTlsConfiguration(tls);
        // Every IPv4 and IPv6 address at once.
        if (!m_server->listen(QHostAddress::Any, quint16(ui->tcp_port_s->value()))) {
            m_log->notice(tr("监听失败,原因:") + m_server->errorString().toHtmlEscaped());
            return;
        }
        ui->tcp_server_link->setText(tr("停止"));
        // serverPort() is used rather than the spin box value, so the text shows the port that was
        // actually bound.
        ui->tcp_server_listenAddresses->setText(listeningText(QHostAddress::Any, m_server->serverPort()));
        m_log->notice(m_server->speaksTls() ? tr("监听成功（TLS）") : tr("监听成功"));
        ui->tcp_server_send->setEnabled(true);
    } else {
        // Clients are closed before the listener itself, and the send button is disabled because
        // no one is left to send to.
        m_server->CloseAllClient();
        m_server->close();
        ui->tcp_server_link->setText(tr("监听"));
        ui->tcp_server_listenAddresses->setText(tr("未监听"));
        m_log->notice(tr("停止监听成功"));
        ui->tcp_server_send->setEnabled(false);
    }
}

void TcpServerTab::ClientConnect(int clientID, QString IP, int Port)
{
    m_log->notice(tr("上线通知:[%1]  %2").arg(NetLog::peerText(IP, Port), NetLog::timeText()));
    // The item text is the same peerText that ClientDisConnect later searches for to remove it.
    ui->cboxClient->addItem(NetLog::peerText(IP, Port), clientID);
}

void TcpServerTab::ClientDisConnect(int clientID, QString IP, int Port)
{
    // The answer rules drop the state they hold for this client, under the same ID key as
    // received.
    m_answers->forget(QString::number(clientID));
    m_log->notice(tr("下线通知:[%1]  %2").arg(NetLog::peerText(IP, Port), NetLog::timeText()));
    const int index =
        ui->cboxClient->findText(NetLog::peerText(IP, Port), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // index > 0 never removes the broadcast entry, and a peer not found (-1) is skipped.
    if (index > 0)
        ui->cboxClient->removeItem(index);
}

void TcpServerTab::ReadClientData(int clientID, QString IP, int Port)
{
    const QByteArray bytes = m_server->ReadAll(clientID);
    if (bytes.isEmpty())
        return;
    m_answers->received(bytes, QString::number(clientID));
    // Server paragraphs use two spaces between head and time, and no trailing space after the
    // body.
    m_log->received(NetLog::head(IP, Port, QStringLiteral("  ")), bytes, ui->ckHexReceiveServer->isChecked(),
                    false);
}

void TcpServerTab::on_tcp_server_send_clicked()
{
    const NetSendArea from{ui->tcp_server_textEdit, ui->ckHexSendServer, ui->server_send_clean,
                           ui->tcpServer_checksumBox};
    m_log->sendTyped(from, ui->ckHexReceiveServer->isChecked(), true, [this](const QByteArray &bytes) {
        const int target = ui->cboxClient->currentData().toInt();
        QString label;
        bool delivered = false;
        if (target != 0) {
            label = QStringLiteral("To [%1]").arg(ui->cboxClient->currentText());
            delivered = sendToClient(ui->cboxClient->currentIndex(), bytes);
        } else {
            label = tr("To 广播");
            for (int i = ui->cboxClient->count() - 1; i >= 1; --i)
                delivered = sendToClient(i, bytes) || delivered;
        }
        // A broadcast with no client left still echoes, as it always has.
        if (!delivered && ui->cboxClient->count() > 1)
            return QString();
        return echoHead(label);
    });
}

bool TcpServerTab::sendToClient(int index, const QByteArray &bytes)
{
    if (m_server->SendData(ui->cboxClient->itemData(index).toInt(), bytes))
        return true;
    m_log->refusedSend(ui->cboxClient->itemText(index));
    return false;
}

QString TcpServerTab::echoHead(const QString &to) const
{
    // This gives "[local-ip:port] To [peer] hh:mm:ss", with the label framed by spaces as the
    // separator.
    return NetLog::head(GetLocalIP(), m_server->serverPort(), QLatin1Char(' ') + to + QLatin1Char(' '));
}

void TcpServerTab::on_tcp_server_rx_clean_clicked()
{
    m_log->clear();
}

void TcpServerTab::on_tcp_server_tx_clean_clicked()
{
    ui->tcp_server_textEdit->clear();
}
