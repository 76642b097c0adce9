#include "tools/gps/gpstab.h"
#include "ui_gpstab.h"

#include "common/receiveview.h"
#include "common/settingsstore.h"
#include "common/wait.h"
#include "serial/conversions.h"
#include "serial/serialport.h"
#include "serial/serialportgroup.h"
#include "tools/gps/mapview.h"
#include "tools/net/mytcpserver.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QHostAddress>
#include <QPointer>
#include <QTime>
#include <QTimer>

namespace {

QString timeOfDay()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

// The most characters of data one paragraph shows: a longer chunk shows its newest part, so that
// the area never has to cut into a paragraph (and its head) to keep its bound.
constexpr int kShownChars = GpsTab::kAreaChars - 256;

} // namespace

GpsTab::GpsTab(PortLists *lists, SettingsStore *store, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::GpsTab)
{
    // Before the form makes its web view.
    MapView::prepareEngine();
    ui->setupUi(this);
    SerialPortGroup::Widgets w{ui->gps_portBox,   ui->baudRateBox_gps, ui->dataBitsBox_gps,
                               ui->parityBox_gps, ui->stopBitsBox_gps, ui->openCloseButton_gps};
    m_portGroup = new SerialPortGroup(w, lists, this);
    // The source is chosen while neither source is active.
    connect(m_portGroup, &SerialPortGroup::portStateChanged, ui->gps_com,
            [this](bool open) { ui->gps_com->setEnabled(!open); });
    connect(m_portGroup, &SerialPortGroup::received, this, &GpsTab::onReadyRead_gps);

    ui->gps_tcp_port_s->setValue(6000);
    ui->gps_tcp_server_link->setText(tr("监听"));
    m_server = new myTcpServer(this);
    connect(m_server, &myTcpServer::ClientConnect, this, &GpsTab::gps_tcp_server_ClientConnect);
    connect(m_server, &myTcpServer::ClientDisConnect, this, &GpsTab::gps_tcp_server_ClientDisConnect);
    connect(m_server, &myTcpServer::ClientReadData, this, &GpsTab::gps_tcp_server_readdata);

    m_area = new ReceiveView(ui->recvEdit_gps, kAreaChars, kAreaParagraphs);
    m_fileStall = new QTimer(this);
    m_fileStall->setSingleShot(true);
    m_fileStall->setInterval(GpsParser::kFileStallMs);
    connect(m_fileStall, &QTimer::timeout, this, &GpsTab::fileStalled);

    m_map = new MapView(ui->webView_gps);
    m_map->load();

    const SettingsGroup s(store, QStringLiteral("gps"));
    s.add("source", ui->gps_com);
    m_portGroup->remember(s);
    s.add("tcpPort", ui->gps_tcp_port_s);
    s.add("maxConnections", ui->gps_tcp_link_maxnum);
    s.add("receiveHex", ui->checkBox_gps_re16);
}

GpsTab::~GpsTab()
{
    // Clients still connected must not report into a tab that is going away.
    disconnect(m_server, nullptr, this, nullptr);
    if (m_file.isOpen()) {
        m_file.close();
        m_file.remove();
    }
    delete ui;
}

// ---- the link ----

bool GpsTab::gps_link_active() const
{
    return m_portGroup->isOpen() || m_server->isListening();
}

QByteArray GpsTab::gps_link_read()
{
    if (m_portGroup->isOpen() && m_portGroup->port()->bytesAvailable() > 0)
        return m_portGroup->port()->readAll();
    if (m_server->isListening())
        return m_server->ReadAll(m_clientId);
    return QByteArray();
}

void GpsTab::gps_link_send(const QByteArray &bytes)
{
    if (m_portGroup->isOpen())
        m_portGroup->port()->write(bytes);
    if (m_server->isListening())
        m_server->SendData(m_clientId, bytes);
}

// ---- sources ----

void GpsTab::onReadyRead_gps(const QByteArray &chunk)
{
    gps_process(plainParagraph(newest_shown_text(chunk, ui->checkBox_gps_re16->isChecked(), kShownChars)),
                chunk);
}

void GpsTab::gps_tcp_server_readdata(int clientID, QString IP, int Port)
{
    if (clientID != m_clientId) {
        qDebug() << "gps_tcpServer_clientID == clientID"
                 << "\"断言失败\"";
        return;
    }
    const QByteArray bytes = m_server->ReadAll(m_clientId);
    if (bytes.isEmpty())
        return;
    // Received text is shown as text, whatever markup it holds.
    const QString html = QStringLiteral("<font color=\"Blue \">[") + IP.toHtmlEscaped() + QLatin1Char(':') +
                         QString::number(Port) + QStringLiteral("]  ") + timeOfDay() +
                         QStringLiteral("</font><br>") +
                         plainParagraph(newest_shown_text(bytes, false, kShownChars));
    gps_process(html, bytes);
}

void GpsTab::gps_process(const QString &displayHtml, const QByteArray &bytes)
{
    m_queue.append({displayHtml, bytes});
    // A chunk that comes while an earlier one still waits (a map move, a picture) goes after it.
    if (m_handling)
        return;
    m_handling = true;
    QPointer<GpsTab> alive(this);
    while (!m_queue.isEmpty()) {
        const QPair<QString, QByteArray> next = m_queue.takeFirst();
        m_area->appendParagraph(next.first);
        const qint64 fileBefore = m_parser.fileReceived();
        handle(m_parser.feed(next.second));
        if (!alive)
            return;
        // A file's bytes keep its time-out away.
        if (m_parser.collectingFile() && m_parser.fileReceived() != fileBefore)
            m_fileStall->start();
    }
    m_handling = false;
}

// ---- what the sentences ask for ----

bool GpsTab::pause(int ms)
{
    QPointer<GpsTab> alive(this);
    const QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    while (!deadline.hasExpired()) {
        waitProcessingEvents(int(qMax<qint64>(1, deadline.remainingTime())));
        if (!alive)
            return false;
    }
    return true;
}

void GpsTab::handle(const QList<GpsEvent> &events)
{
    for (const GpsEvent &e : events) {
        switch (e.kind) {
        case GpsEvent::SetLabels:
            for (const GpsLabels::Member &m : GpsLabels::members()) {
                if (const auto &text = e.labels.*m.text)
                    findChild<QLabel *>(QLatin1String(m.objectName))->setText(*text);
            }
            break;
        case GpsEvent::MoveMap:
        case GpsEvent::SetZoom:
        case GpsEvent::SetMapType:
            m_map->run(e.script());
            break;
        case GpsEvent::MoveMapRepeated:
            for (int i = 0; i < 3; ++i) {
                m_map->run(e.script());
                if (!pause(1000))
                    return;
            }
            break;
        case GpsEvent::SnapshotRequest:
            m_map->run(e.script());
            if (!pause(10))
                return;
            sendSnapshot(e);
            break;
        case GpsEvent::FileStarted:
            m_file.close();
            m_file.setFileName(QDir::current().filePath(e.fileName));
            m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            m_fileStall->start();
            break;
        case GpsEvent::FileComplete:
            m_fileStall->stop();
            if (m_file.isOpen()) {
                m_file.write(e.data);
                m_file.close();
            }
            break;
        case GpsEvent::FileAborted:
            m_fileStall->stop();
            if (m_file.isOpen()) {
                m_file.close();
                m_file.remove();
            }
            notice(tr("文件接收中断，已删除未收完的文件：%1（收到%2/%3字节）")
                       .arg(e.fileName.toHtmlEscaped())
                       .arg(e.received)
                       .arg(e.fileSize));
            break;
        case GpsEvent::FileRefused:
            notice(tr("拒绝接收文件：%1").arg(e.fileName.toHtmlEscaped()));
            break;
        }
    }
}

void GpsTab::sendSnapshot(const GpsEvent &request)
{
    const QImage picture = m_map->snapshot(request.width, request.height);
    QByteArray payload;
    if (request.format == GpsImageFormat::Jpg) {
        const QString path = QDir::current().filePath(QStringLiteral("save.jpg"));
        picture.save(path, "JPG");
        QFile saved(path);
        if (!saved.open(QIODevice::ReadOnly)) {
            qDebug() << "open error";
            return;
        }
        payload = saved.readAll();
    } else {
        payload = rgb565Payload(picture);
    }
    if (gps_link_active())
        gps_link_send(mapImageReply(payload));
}

void GpsTab::gps_updata_location()
{
    handle(m_parser.updateLocation());
}

void GpsTab::fileStalled()
{
    if (m_parser.collectingFile())
        handle(m_parser.abortFile());
}

// ---- the TCP server ----

void GpsTab::notice(const QString &html)
{
    m_area->appendParagraph(QStringLiteral("<font color=\"SteelBlue \">") + html + QStringLiteral("</font>"));
}

void GpsTab::clearParser()
{
    handle(m_parser.clear());
}

void GpsTab::resetClient()
{
    m_clientId = 0;
    m_clientIp.clear();
    m_clientPort = 0;
}

void GpsTab::on_gps_tcp_server_link_clicked()
{
    if (!m_server->isListening()) {
        m_server->SetMaxConnections(1);
        if (m_server->listen(QHostAddress::AnyIPv4, quint16(ui->gps_tcp_port_s->value()))) {
            ui->gps_tcp_server_link->setText(tr("停止"));
            notice(tr("监听成功"));
            ui->gps_com->setEnabled(false);
        } else {
            // The source stays selectable, and the user learns why.
            notice(tr("监听失败,原因:") + m_server->errorString().toHtmlEscaped());
        }
    } else {
        m_server->CloseAllClient();
        m_server->close();
        ui->gps_tcp_server_link->setText(tr("监听"));
        notice(tr("停止监听成功"));
        ui->gps_com->setEnabled(true);
    }
    clearParser();
    resetClient();
}

void GpsTab::gps_tcp_server_ClientConnect(int clientID, QString IP, int Port)
{
    notice(tr("上线通知:[%1:%2]  %3").arg(IP.toHtmlEscaped()).arg(Port).arg(timeOfDay()));
    m_clientId = clientID;
    m_clientIp = IP;
    m_clientPort = Port;
}

void GpsTab::gps_tcp_server_ClientDisConnect(int clientID, QString IP, int Port)
{
    Q_UNUSED(clientID);
    notice(tr("下线通知:[%1:%2]  %3").arg(IP.toHtmlEscaped()).arg(Port).arg(timeOfDay()));
    clearParser();
    resetClient();
}

// ---- the rest of the page ----

void GpsTab::on_gps_com_currentIndexChanged(int index)
{
    ui->gps_com_stacked->setCurrentIndex(index);
}

void GpsTab::on_gps_cleanButton_clicked()
{
    m_area->clear();
}
