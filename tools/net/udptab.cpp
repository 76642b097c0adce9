// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/net/udptab.h"
#include "ui_udptab.h"

#include "common/answerpanel.h"
#include "common/checksumbox.h"
#include "common/findbar.h"
#include "common/hexinputmarker.h"
#include "common/netaddress.h"
#include "common/receiveview.h"
#include "common/sendkey.h"
#include "common/settingsstore.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QSignalBlocker>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>

UdpTab::UdpTab(SettingsStore *settings, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::UdpTab)
{
    ui->setupUi(this);
    m_log = new NetLog(ui->txtDataUdp);
    const QString localIP = GetLocalIP();
    ui->udp_ip_c->setText(localIP);
    ui->udp_port_c->setValue(6000);
    ui->udp_link->setText(tr("打开"));
    ui->udp_listenAddresses->setText(tr("未打开"));

    udpSocket = new QUdpSocket(this);
    ui->udp_send->setEnabled(false);
    connect(udpSocket, &QUdpSocket::readyRead, this, &UdpTab::UdpReadData);
    connect(udpSocket, &QUdpSocket::errorOccurred, this, &UdpTab::UdpReadError);
    m_nextPass = new QTimer(this);
    m_nextPass->setSingleShot(true);
    m_nextPass->setInterval(0);
    connect(m_nextPass, &QTimer::timeout, this, &UdpTab::readPass);
    connect(m_log->view(), &ReceiveView::inserted, this, &UdpTab::showWaiting);
    showCounts();

    ui->udp_ip_d->setText(localIP);
    ui->udp_port_d->setValue(6001);
    connect(ui->udp_send_obj, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (index >= 0)
            on_udp_send_obj_currentIndexChanged(ui->udp_send_obj->itemText(index));
    });

    new HexInputMarker(ui->udp_textEdit, ui->ckHexSendUdp);
    sendOnCtrlReturn(ui->udp_textEdit, ui->udp_send);
    const SettingsGroup s(settings, QStringLiteral("udp"));
    ui->udp_ip_c->remember(s, QStringLiteral("localAddress"));
    s.add("multicastGroup", ui->udp_multicastGroup);
    s.add("localPort", ui->udp_port_c);
    s.add("targetAddress", static_cast<QLineEdit *>(ui->udp_ip_d));
    s.add("targetPort", ui->udp_port_d);
    s.add("receiveHex", ui->ckHexReceiveUdp);
    m_log->view()->findBar()->remember(s, QStringLiteral("find"));
    s.add("sendHex", ui->ckHexSendUdp);
    s.add("clearAfterSend", ui->udp_send_clean);
    fillChecksumBox(ui->udp_checksumBox);
    s.add("checksum", ui->udp_checksumBox);
    s.add("sendText", ui->udp_textEdit);

    // Each sender is a stream of its own, and a rule answers the sender of the datagram that matched.
    m_answers = m_log->addAnswerPanel(QStringLiteral("udp"), ui->udp_areas, s);
    connect(m_answers, &AnswerPanel::reply, this, [this](const QByteArray &bytes, const QString &source) {
        const int space = source.indexOf(QLatin1Char(' '));
        const QString head =
            writeDatagram(bytes, QHostAddress(source.mid(space + 1)), quint16(source.left(space).toUInt()));
        if (!head.isNull())
            m_log->sent(head, bytes, ui->ckHexReceiveUdp->isChecked(), false);
    });
}

UdpTab::~UdpTab()
{
    disconnect(udpSocket, nullptr, this, nullptr);
    delete m_log;
    delete ui;
}

void UdpTab::on_udp_link_clicked()
{
    if (udpSocket->state() != QAbstractSocket::BoundState) {
        if (!openPort())
            return;
        ui->udp_link->setText(tr("断开"));
        m_receivedDatagrams = 0;
        m_receivedBytes = 0;
        showCounts();
        m_log->notice(tr("打开端口成功"));
        joinGroup();
        ui->udp_send->setEnabled(true);
    } else {
        closePort();
        ui->udp_link->setText(tr("打开"));
        m_log->notice(tr("断开端口成功"));
        ui->udp_send->setEnabled(false);
    }
}

bool UdpTab::openPort()
{
    m_group.clear();
    const HostText group = parseHostText(ui->udp_multicastGroup->text());
    if (!group.host.isEmpty()) {
        if (!group.address.isMulticast()) {
            m_log->notice(tr("打开端口失败,原因:%1 不是组播地址").arg(group.host.toHtmlEscaped()));
            return false;
        }
        m_group = group.address;
    }
    // Every IPv4 and IPv6 address at once. The system joins an IPv4 group only for a socket of
    // IPv4 alone, so with such a group the port takes IPv4 only.
    const QHostAddress any = m_group.protocol() == QAbstractSocket::IPv4Protocol
                                 ? QHostAddress(QHostAddress::AnyIPv4)
                                 : QHostAddress(QHostAddress::Any);
    // Exclusive: a port another program (or another copy of this one) holds must fail to open rather
    // than quietly share the datagrams. Members of a group share its port, as group members do.
    const QAbstractSocket::BindMode mode =
        m_group.isNull() ? QAbstractSocket::DontShareAddress
                         : QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;
    if (!udpSocket->bind(any, quint16(ui->udp_port_c->value()), mode)) {
        m_log->notice(tr("打开端口失败"));
        m_group.clear();
        return false;
    }
    ui->udp_listenAddresses->setText(listeningText(any, udpSocket->localPort()));
    return true;
}

void UdpTab::joinGroup()
{
    m_joinedOn.clear();
    if (m_group.isNull())
        return;
    // An interface that refuses is passed over: its error must not close the port.
    const QSignalBlocker quiet(udpSocket);
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::CanMulticast))
            continue;
        const auto entries = iface.addressEntries();
        const bool hasProtocol =
            std::any_of(entries.begin(), entries.end(), [this](const QNetworkAddressEntry &e) {
                return e.ip().protocol() == m_group.protocol();
            });
        if (hasProtocol && udpSocket->joinMulticastGroup(m_group, iface))
            m_joinedOn << iface;
    }
    // Without an interface that says it can, the system picks one by its routes.
    if (m_joinedOn.isEmpty() && udpSocket->joinMulticastGroup(m_group))
        m_joinedOn << QNetworkInterface();
    if (m_joinedOn.isEmpty()) {
        m_log->notice(tr("加入组播组 %1 失败,原因:%2")
                          .arg(m_group.toString(), udpSocket->errorString().toHtmlEscaped()));
        return;
    }
    QStringList names;
    for (const QNetworkInterface &iface : qAsConst(m_joinedOn))
        names << (iface.isValid() ? iface.humanReadableName() : tr("默认接口"));
    m_log->notice(
        tr("已加入组播组 %1 (%2)").arg(m_group.toString(), names.join(QStringLiteral(", ")).toHtmlEscaped()));
}

void UdpTab::closePort()
{
    const QSignalBlocker quiet(udpSocket); // the socket closes whatever leaving says
    for (const QNetworkInterface &iface : qAsConst(m_joinedOn)) {
        if (iface.isValid())
            udpSocket->leaveMulticastGroup(m_group, iface);
        else
            udpSocket->leaveMulticastGroup(m_group);
    }
    m_joinedOn.clear();
    m_group.clear();
    udpSocket->close();
    ui->udp_listenAddresses->setText(tr("未打开"));
}

void UdpTab::UdpReadError(QAbstractSocket::SocketError error)
{
    Q_UNUSED(error);
    const QString reason = udpSocket->errorString();
    closePort();
    m_log->notice(tr("错误,原因:") + reason.toHtmlEscaped());
    // The port is closed now: the page offers to open it again.
    ui->udp_link->setText(tr("打开"));
    ui->udp_send->setEnabled(false);
}

void UdpTab::UdpReadData()
{
    // A pass is due already and takes these datagrams with the others.
    if (!m_nextPass->isActive())
        readPass();
}

void UdpTab::readPass()
{
    const bool hex = ui->ckHexReceiveUdp->isChecked();
    int datagrams = 0;
    qint64 bytes = 0;
    // A flood of datagrams from one sender would format the same head thousands of times.
    QHostAddress lastSender;
    int lastPort = -1;
    QString head;
    while (datagrams < kMaxDatagramsPerPass && bytes < kMaxBytesPerPass && udpSocket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = udpSocket->receiveDatagram();
        const QByteArray data = datagram.data();
        ++datagrams;
        bytes += data.size();
        if (data.isEmpty())
            continue;
        m_answers->received(data, QString::number(datagram.senderPort()) + QLatin1Char(' ') +
                                      datagram.senderAddress().toString());
        if (datagram.senderPort() != lastPort || datagram.senderAddress() != lastSender) {
            lastSender = datagram.senderAddress();
            lastPort = datagram.senderPort();
            head = NetLog::head(addressText(lastSender), lastPort);
        }
        m_waiting.add(NetLog::receivedParagraph(head, data, hex, true), data.size());
    }
    m_receivedDatagrams += datagrams;
    m_receivedBytes += bytes;
    showCounts();
    showWaiting();
    // Stopped by the bound: the rest is read once the window has been served. (Otherwise the
    // socket is empty and announces the next datagram itself.)
    if ((datagrams == kMaxDatagramsPerPass || bytes >= kMaxBytesPerPass) && udpSocket->hasPendingDatagrams())
        m_nextPass->start();
}

void UdpTab::showWaiting()
{
    // The area takes one batch at a time. While it holds one back, newer datagrams wait here, where
    // those that no longer fit are dropped and counted, rather than in the area, which would drop
    // them without a word.
    if (m_waiting.isEmpty() || m_log->view()->holdsBack())
        return;
    const NewestParagraphs::Dropped dropped = m_waiting.takeDropped();
    QStringList batch;
    if (dropped.paragraphs > 0)
        batch << NetLog::noticeParagraph(
            tr("来得太快：%1 个数据报（%2 字节）未显示").arg(dropped.paragraphs).arg(dropped.bytes));
    batch << m_waiting.take();
    m_log->appendParagraphs(batch);
}

void UdpTab::showCounts()
{
    ui->udp_rx_count->setText(
        tr("已收 %1 个数据报\n共 %2 字节").arg(m_receivedDatagrams).arg(m_receivedBytes));
}

void UdpTab::on_udp_send_obj_currentIndexChanged(const QString &text)
{
    // "address:port", "name:port" or "[IPv6 address]:port".
    QString host = text;
    QString port;
    if (text.startsWith(QLatin1Char('['))) {
        const int close = text.indexOf(QLatin1Char(']'));
        host = text.mid(1, close - 1);
        if (close > 0 && text.mid(close + 1).startsWith(QLatin1Char(':')))
            port = text.mid(close + 2);
    } else if (text.count(QLatin1Char(':')) == 1) {
        host = text.section(QLatin1Char(':'), 0, 0);
        port = text.section(QLatin1Char(':'), 1);
    }
    ui->udp_ip_d->setText(host);
    if (!port.isNull())
        ui->udp_port_d->setValue(port.toInt());
}

void UdpTab::on_udp_send_clicked()
{
    const HostText target = parseHostText(ui->udp_ip_d->text());
    const quint16 port = quint16(ui->udp_port_d->value());
    const QString targetText = endpointText(target.host, port);
    if (ui->udp_send_obj->findText(targetText, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        ui->udp_send_obj->addItem(targetText);
    if (ui->udp_textEdit->toPlainText().isEmpty())
        return;
    if (target.host.isEmpty()) {
        m_log->notice(tr("发送失败,原因:未填写目标地址"));
        return;
    }
    if (!target.isName()) {
        sendTo(target.address, port);
        return;
    }
    // A name is looked up without holding the window; the datagram goes once it is known.
    const QString name = target.host;
    QHostInfo::lookupHost(name, this, [this, name, port](const QHostInfo &info) {
        // An IPv4-only port cannot reach an IPv6 address.
        const bool v4Only = udpSocket->localAddress() == QHostAddress(QHostAddress::AnyIPv4);
        for (const QHostAddress &address : info.addresses()) {
            if (!v4Only || address.protocol() == QAbstractSocket::IPv4Protocol) {
                sendTo(address, port);
                return;
            }
        }
        m_log->notice(tr("发送失败,原因:找不到主机 %1").arg(name.toHtmlEscaped()));
    });
}

void UdpTab::sendTo(const QHostAddress &address, quint16 port)
{
    const NetSendArea from{ui->udp_textEdit, ui->ckHexSendUdp, ui->udp_send_clean, ui->udp_checksumBox};
    // The echo never carries the HEX marker, even when it shows hex.
    m_log->sendTyped(from, ui->ckHexReceiveUdp->isChecked(), false,
                     [&](const QByteArray &bytes) { return writeDatagram(bytes, address, port); });
}

QString UdpTab::writeDatagram(const QByteArray &bytes, const QHostAddress &address, quint16 port)
{
    // A datagram the system refused is reported as the socket's error.
    if (udpSocket->writeDatagram(bytes, address, port) < 0)
        return QString();
    return NetLog::head(GetLocalIP(), udpSocket->localPort());
}

void UdpTab::on_udp_rx_clean_clicked()
{
    m_log->clear();
    m_waiting.clear();
}

void UdpTab::on_udp_tx_clean_clicked()
{
    ui->udp_textEdit->clear();
}
