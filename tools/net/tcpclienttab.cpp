// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/net/tcpclienttab.h"
#include "ui_tcpclienttab.h"

#include "common/answerpanel.h"
#include "common/boundedwrite.h"
#include "common/checksumbox.h"
#include "common/findbar.h"
#include "common/hexinputmarker.h"
#include "common/netaddress.h"
#include "common/receiveview.h"
#include "common/sendkey.h"
#include "common/settingsstore.h"
#include "tools/net/netlog.h"
#include "tools/net/tlsfiles.h"

#include <QHostAddress>
#include <QSslSocket>
#include <QTimer>

namespace {

// How long a connect click waits for the connection before it says the attempt failed (the attempt
// itself goes on: a late success is still shown).
const int kConnectWaitMs = 1000;
const int kDisconnectWaitMs = 1000;

} // namespace

TcpClientTab::TcpClientTab(SettingsStore *settings, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TcpClientTab)
{
    ui->setupUi(this);
    m_log = new NetLog(ui->txtDataClient);
    ui->tcp_ip_c->setText(GetLocalIP());
    ui->tcp_port_c->setValue(6000);
    ui->tcp_client_link->setText(tr("连接"));

    tcpClientSocket = new QSslSocket(this);
    tcpClientSocket->abort();
    connect(tcpClientSocket, &QTcpSocket::readyRead, this, &TcpClientTab::ClientReadData);
    connect(tcpClientSocket, &QTcpSocket::errorOccurred, this, &TcpClientTab::ClientReadError);
    // Over TLS the connection is made once the server has shown a certificate that holds.
    connect(tcpClientSocket, &QTcpSocket::connected, this, [this] {
        if (!ui->tcpClient_tlsCheck->isChecked())
            connectionMade();
    });
    connect(tcpClientSocket, &QSslSocket::encrypted, this, &TcpClientTab::connectionMade);
    connect(tcpClientSocket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), this,
            &TcpClientTab::showVerificationFailures);
    connect(tcpClientSocket, &QTcpSocket::disconnected, this, &TcpClientTab::closedAsAsked);
    browseForFile(ui->tcpClient_caBrowse, ui->tcpClient_caFile, tr("选择CA证书"));

    m_disconnectWait = new QTimer(this);
    m_disconnectWait->setSingleShot(true);
    m_connectWait = new QTimer(this);
    m_connectWait->setSingleShot(true);
    m_connectWait->setInterval(kConnectWaitMs);
    connect(m_connectWait, &QTimer::timeout, this, [this] { m_log->notice(tr("连接服务器失败")); });

    new HexInputMarker(ui->tcp_client_textEdit, ui->ckHexSendClient);
    sendOnCtrlReturn(ui->tcp_client_textEdit, ui->tcp_client_send);
    const SettingsGroup s(settings, QStringLiteral("tcpClient"));
    s.add("serverAddress", static_cast<QLineEdit *>(ui->tcp_ip_c));
    s.add("serverPort", ui->tcp_port_c);
    s.add("receiveHex", ui->ckHexReceiveClient);
    m_log->view()->findBar()->remember(s, QStringLiteral("find"));
    s.add("sendHex", ui->ckHexSendClient);
    s.add("clearAfterSend", ui->client_send_clean);
    fillChecksumBox(ui->tcpClient_checksumBox);
    s.add("checksum", ui->tcpClient_checksumBox);
    s.add("sendText", ui->tcp_client_textEdit);
    s.add("tls", ui->tcpClient_tlsCheck);
    s.add("caFile", ui->tcpClient_caFile);

    m_answers = m_log->addAnswerPanel(QStringLiteral("tcpClient"), ui->tcp_client_areas, s);
    connect(m_answers, &AnswerPanel::reply, this, [this](const QByteArray &bytes) {
        if (tcpClientSocket->state() != QAbstractSocket::ConnectedState)
            return;
        const QString head = writeToServer(bytes);
        if (!head.isNull())
            m_log->sent(head, bytes, ui->ckHexReceiveClient->isChecked());
    });
}

TcpClientTab::~TcpClientTab()
{
    disconnect(tcpClientSocket, nullptr, this, nullptr);
    delete m_log;
    delete ui;
}

void TcpClientTab::on_tcp_client_link_clicked()
{
    // A connection that is still sending its last bytes before it closes counts as connected.
    const QAbstractSocket::SocketState state = tcpClientSocket->state();
    if (state == QAbstractSocket::ConnectedState || state == QAbstractSocket::ClosingState)
        disconnectFromServer();
    else
        connectToServer();
}

void TcpClientTab::disconnectFromServer()
{
    // The click already waits for this socket to close.
    if (m_disconnectWait->isActive())
        return;
    m_disconnectAsked = true;
    // With nothing left to write the socket closes at once, and closedAsAsked has run already.
    tcpClientSocket->disconnectFromHost();
    if (!m_disconnectAsked)
        return;
    if (tcpClientSocket->state() == QAbstractSocket::UnconnectedState) {
        leaveConnectedState();
        return;
    }
    // Bytes still to be written keep the socket open; the window stays live while it closes. If it
    // has not closed within the wait, the page still shows the connection, which is still there.
    m_disconnectWait->start(kDisconnectWaitMs);
}

void TcpClientTab::closedAsAsked()
{
    // Also after the click's wait is over: the page must not go on offering "断开" for a socket
    // that has closed.
    if (m_disconnectAsked)
        leaveConnectedState();
}

void TcpClientTab::leaveConnectedState()
{
    m_disconnectWait->stop();
    m_disconnectAsked = false;
    ui->tcp_client_link->setText(tr("连接"));
    m_log->notice(tr("断开连接成功"));
    ui->tcp_client_send->setEnabled(false);
}

void TcpClientTab::connectToServer()
{
    // A second click while the first one still waits would start the same attempt again.
    if (m_connectWait->isActive())
        return;
    const HostText server = parseHostText(ui->tcp_ip_c->text());
    if (server.host.isEmpty()) {
        m_log->notice(tr("连接服务器失败,原因:未填写服务器地址"));
        return;
    }
    const quint16 port = quint16(ui->tcp_port_c->value());
    m_disconnectAsked = false;
    m_host = server.host;
    // A name is looked up by the socket without holding the window.
    if (ui->tcpClient_tlsCheck->isChecked()) {
        const TlsFiles::Client files = TlsFiles::client(ui->tcpClient_caFile->text());
        if (files.configuration.isNull()) {
            m_log->notice(tr("连接服务器失败,原因:") + files.error.toHtmlEscaped());
            return;
        }
        m_connectWait->start();
        tcpClientSocket->setSslConfiguration(files.configuration);
        // The certificate must name the server as typed, an address or a name.
        tcpClientSocket->connectToHostEncrypted(server.host, port, QIODevice::ReadWrite);
    } else {
        m_connectWait->start();
        tcpClientSocket->connectToHost(server.host, port, QIODevice::ReadWrite);
    }
}

void TcpClientTab::showVerificationFailures(const QList<QSslError> &errors)
{
    // Nothing is ignored: the socket refuses the connection after this, and the user learns every
    // reason, not only the first.
    for (const QSslError &error : errors)
        m_log->notice(tr("证书验证失败:") + error.errorString().toHtmlEscaped());
}

void TcpClientTab::enterConnectedState()
{
    ui->tcp_client_link->setText(tr("断开"));
    m_log->notice(tr("连接服务器成功"));
    ui->tcp_client_send->setEnabled(true);
}

void TcpClientTab::connectionMade()
{
    // Within the click's wait or after it: an attempt that outlived the wait and has now succeeded
    // must be shown too, or the page would offer "连接" for a socket that is already connected.
    m_connectWait->stop();
    m_answers->forget(QString()); // a new connection is a new stream
    enterConnectedState();
}

void TcpClientTab::ClientReadError(QAbstractSocket::SocketError error)
{
    tcpClientSocket->disconnectFromHost();
    ui->tcp_client_link->setText(tr("连接"));
    const QString reason = error == QAbstractSocket::HostNotFoundError ? tr("找不到主机 %1").arg(m_host)
                                                                       : tcpClientSocket->errorString();
    m_log->notice(tr("连接服务器失败,原因:") + reason.toHtmlEscaped());
}

void TcpClientTab::ClientReadData()
{
    const QByteArray bytes = tcpClientSocket->readAll();
    if (bytes.isEmpty())
        return;
    m_answers->received(bytes);
    const QString head =
        NetLog::head(addressText(tcpClientSocket->peerAddress()), tcpClientSocket->peerPort());
    m_log->received(head, bytes, ui->ckHexReceiveClient->isChecked(), true);
}

void TcpClientTab::on_tcp_client_send_clicked()
{
    const NetSendArea from{ui->tcp_client_textEdit, ui->ckHexSendClient, ui->client_send_clean,
                           ui->tcpClient_checksumBox};
    m_log->sendTyped(from, ui->ckHexReceiveClient->isChecked(), true,
                     [this](const QByteArray &bytes) { return writeToServer(bytes); });
}

QString TcpClientTab::writeToServer(const QByteArray &bytes)
{
    // A socket that is neither connected nor connecting has nowhere to put the bytes.
    if (tcpClientSocket->isOpen() && !writeWithinBound(tcpClientSocket, bytes)) {
        m_log->refusedSend(
            NetLog::peerText(addressText(tcpClientSocket->peerAddress()), tcpClientSocket->peerPort()));
        return QString();
    }
    return NetLog::head(addressText(tcpClientSocket->localAddress()), tcpClientSocket->localPort());
}

void TcpClientTab::on_tcp_client_rx_clean_clicked()
{
    m_log->clear();
}

void TcpClientTab::on_tcp_client_tx_clean_clicked()
{
    ui->tcp_client_textEdit->clear();
}
