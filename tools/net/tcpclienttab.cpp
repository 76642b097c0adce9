#include "tools/net/tcpclienttab.h"
#include "ui_tcpclienttab.h"

#include "common/translate.h"
#include "common/wait.h"
#include "tools/net/netlog.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {

// The connect click waits this many steps of this many milliseconds, about a second in all.
const int kConnectChecks = 100;
const int kConnectCheckMs = 10;
const int kDisconnectWaitMs = 1000;

} // namespace

TcpClientTab::TcpClientTab(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TcpClientTab)
{
    ui->setupUi(this);
    m_log = new NetLog(ui->txtDataClient);
    ui->tcp_ip_c->setText(GetLocalIP());
    ui->tcp_port_c->setValue(6000);
    ui->tcp_client_link->setText(trMain("连接"));

    tcpClientSocket = new QTcpSocket(this);
    tcpClientSocket->abort();
    connect(tcpClientSocket, &QTcpSocket::readyRead, this, &TcpClientTab::ClientReadData);
    connect(tcpClientSocket, &QTcpSocket::errorOccurred, this, &TcpClientTab::ClientReadError);
    connect(tcpClientSocket, &QTcpSocket::connected, this, &TcpClientTab::lateConnection);
}

TcpClientTab::~TcpClientTab()
{
    disconnect(tcpClientSocket, nullptr, this, nullptr);
    delete m_log;
    delete ui;
}

void TcpClientTab::on_tcp_client_link_clicked()
{
    if (ui->tcp_client_link->text() == trMain("连接")) {
        connectToServer();
        return;
    }
    tcpClientSocket->disconnectFromHost();
    if (tcpClientSocket->state() != QAbstractSocket::UnconnectedState &&
        !tcpClientSocket->waitForDisconnected(kDisconnectWaitMs))
        return;
    ui->tcp_client_link->setText(trMain("连接"));
    m_log->notice(trMain("断开连接成功"));
    ui->tcp_client_send->setEnabled(false);
}

void TcpClientTab::connectToServer()
{
    // A second click while the first one still waits would start the same attempt again.
    if (m_waitingForConnection)
        return;
    m_waitingForConnection = true;
    tcpClientSocket->connectToHost(ui->tcp_ip_c->text(), quint16(ui->tcp_port_c->value()),
                                   QIODevice::ReadWrite);
    for (int i = 0; i < kConnectChecks; ++i) {
        if (tcpClientSocket->state() == QAbstractSocket::ConnectedState)
            break;
        waitProcessingEvents(kConnectCheckMs);
    }
    m_waitingForConnection = false;
    if (tcpClientSocket->state() == QAbstractSocket::ConnectedState)
        enterConnectedState();
    else
        m_log->notice(trMain("连接服务器失败"));
}

void TcpClientTab::enterConnectedState()
{
    ui->tcp_client_link->setText(trMain("断开"));
    m_log->notice(trMain("连接服务器成功"));
    ui->tcp_client_send->setEnabled(true);
}

void TcpClientTab::lateConnection()
{
    // The attempt outlived the click's wait and has now succeeded: the page must say so, or it
    // would offer "连接" for a socket that is already connected.
    if (!m_waitingForConnection && ui->tcp_client_link->text() == trMain("连接"))
        enterConnectedState();
}

void TcpClientTab::ClientReadError(QAbstractSocket::SocketError error)
{
    Q_UNUSED(error);
    tcpClientSocket->disconnectFromHost();
    ui->tcp_client_link->setText(trMain("连接"));
    m_log->notice(trMain("连接服务器失败,原因:") + tcpClientSocket->errorString().toHtmlEscaped());
}

void TcpClientTab::ClientReadData()
{
    const QByteArray bytes = tcpClientSocket->readAll();
    if (bytes.isEmpty())
        return;
    const QString head = NetLog::head(tcpClientSocket->peerAddress().toString(), tcpClientSocket->peerPort());
    m_log->received(head, bytes, ui->ckHexReceiveClient->isChecked(), true);
}

void TcpClientTab::on_tcp_client_send_clicked()
{
    const QString text = ui->tcp_client_textEdit->toPlainText();
    if (text.isEmpty())
        return;
    const QByteArray bytes = netSendBytes(text, ui->ckHexSendClient->isChecked());
    // A socket that is neither connected nor connecting has nowhere to put the bytes.
    if (tcpClientSocket->isOpen())
        tcpClientSocket->write(bytes);
    const QString head =
        NetLog::head(tcpClientSocket->localAddress().toString(), tcpClientSocket->localPort());
    m_log->sent(head, bytes, ui->ckHexReceiveClient->isChecked());
    if (ui->client_send_clean->isChecked())
        ui->tcp_client_textEdit->clear();
}

void TcpClientTab::on_tcp_client_rx_clean_clicked()
{
    ui->txtDataClient->clear();
}

void TcpClientTab::on_tcp_client_tx_clean_clicked()
{
    ui->tcp_client_textEdit->clear();
}
