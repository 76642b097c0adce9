// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/gps/gpstab.h"
#include "ui_gpstab.h"

#include "common/conversions.h"
#include "common/dialogs.h"
#include "common/filesave.h"
#include "common/findbar.h"
#include "common/foreigntext.h"
#include "common/mytcpserver.h"
#include "common/receiveview.h"
#include "common/sequencer.h"
#include "common/settingsstore.h"
#include "common/version.h"
#include "serial/serialport.h"
#include "serial/serialportgroup.h"
#include "tools/gps/mapview.h"
#include "tools/gps/nmeareplay.h"
#include "tools/gps/skyview.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFutureWatcher>
#include <QHostAddress>
#include <QProgressBar>
#include <QSaveFile>
#include <QTcpSocket>
#include <QTime>
#include <QTimer>
#include <QtConcurrent>

#include <functional>
#include <iterator>

namespace {

QString timeOfDay()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

// The most characters of data one paragraph shows: a longer chunk shows its newest part, so that
// the area never has to cut into a paragraph (and its head) to keep its bound.
constexpr int kShownChars = GpsTab::kAreaChars - 256;

// A device's repeated move: the marker is set this often, this many times, and what the device
// asked for next waits as long again after the last one.
constexpr int kRepeatedMoves = 3;
constexpr int kRepeatedMoveMs = 1000;
// The map is given this long to draw a move before a picture of it is taken.
constexpr int kSnapshotSettleMs = 10;

// The map image reply to a picture request, made on a worker thread: cutting and encoding a
// picture of 1024 x 1024 froze the window for more than 100 ms. It works on copies only, so the tab
// may go (or the device leave) while it runs.
QByteArray pictureReplyPayload(const QImage &page, const QImage &logo, int width, int height,
                               GpsImageFormat format)
{
    const QImage picture = MapView::cut(page, width, height, logo);
    if (format != GpsImageFormat::Jpg)
        return rgb565Payload(picture);
    QByteArray payload;
    QBuffer out(&payload);
    out.open(QIODevice::WriteOnly);
    picture.save(&out, "JPG");
    return payload;
}

// The form's label for each text, in the order of GpsLabel.
constexpr const char *kLabelNames[kGpsLabelCount] = {
    "label_latitude",     "label_latitude_2",   "label_longitude",     "label_longitude_2",
    "label_gps_utc_data", "label_gps_utc_time", "label_gps_utc8_data", "label_gps_utc8_time",
    "label_gps_seed",     "label_gps_seed_2",   "label_lgps_high",     "label_gps_num",
    "label_gps_num_view", "label_gps_location",
};

// The replay's speeds, in the order of gps_replaySpeed; 0 is as fast as possible.
constexpr double kReplaySpeeds[] = {1, 2, 5, 10, 0};

QString fileFailure(const QString &name, const QString &why)
{
    return GpsTab::tr("无法保存文件：%1（%2）").arg(name.toHtmlEscaped(), why.toHtmlEscaped());
}

} // namespace

GpsTab::GpsTab(PortLists *lists, SettingsStore *store, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::GpsTab)
{
    ui->setupUi(this);
    SerialPortGroup::Widgets w{ui->gps_portBox,   ui->baudRateBox_gps, ui->dataBitsBox_gps,
                               ui->parityBox_gps, ui->stopBitsBox_gps, ui->openCloseButton_gps};
    m_portGroup = new SerialPortGroup(w, lists, this);
    // The source is chosen while neither source is active.
    connect(m_portGroup, &SerialPortGroup::portStateChanged, this, [this](bool open) {
        ui->gps_com->setEnabled(!open);
        // A device's map requests are served whether or not the tab has been looked at.
        if (open)
            m_map->start();
        else
            dropLink();
    });
    connect(m_portGroup, &SerialPortGroup::received, this, &GpsTab::onReadyRead_gps);

    ui->gps_tcp_port_s->setValue(6000);
    ui->gps_tcp_server_link->setText(tr("监听"));
    m_server = new myTcpServer(this);
    m_server->SetMaxPendingBytes(kMaxUnsentReplyBytes);
    connect(m_server, &myTcpServer::ClientConnect, this, &GpsTab::gps_tcp_server_ClientConnect);
    connect(m_server, &myTcpServer::ClientDisConnect, this, &GpsTab::gps_tcp_server_ClientDisConnect);
    connect(m_server, &myTcpServer::ClientReadData, this, &GpsTab::gps_tcp_server_readdata);

    m_client = new QTcpSocket(this);
    connect(m_client, &QTcpSocket::connected, this, &GpsTab::clientConnected);
    connect(m_client, &QTcpSocket::readyRead, this, &GpsTab::clientRead);
    connect(m_client, &QAbstractSocket::errorOccurred, this, &GpsTab::clientError);
    connect(m_client, &QTcpSocket::disconnected, this, &GpsTab::clientEnded);

    m_replay = new NmeaReplay(this);
    // Shown and read like the bytes of a receiver on the serial port.
    connect(m_replay, &NmeaReplay::sentences, this, &GpsTab::onReadyRead_gps);
    connect(m_replay, &NmeaReplay::progressChanged, ui->gps_replayProgress, &QProgressBar::setValue);
    connect(m_replay, &NmeaReplay::finished, this, &GpsTab::replayEnded);

    m_area = new ReceiveView(ui->recvEdit_gps, kAreaChars, kAreaParagraphs);
    for (int i = 0; i < kGpsLabelCount; ++i)
        ForeignText::prepareLabel(infoLabel(GpsLabel(i)));
    m_requestSteps = new Sequencer(this);
    m_fileStall = new QTimer(this);
    m_fileStall->setSingleShot(true);
    m_fileStall->setInterval(DeviceProtocol::kFileStallMs);
    connect(m_fileStall, &QTimer::timeout, this, &GpsTab::fileStalled);

    // The web engine starts when the tab is first shown or a source opens.
    m_map = new MapView(ui->gps_mapPlace);
    // Laid over the map in the same cell, which stays where it is: it keeps its size and its page,
    // and a device's pictures of it are taken as before.
    m_sky = new GpsSkyView(this);
    m_sky->setObjectName(QStringLiteral("gps_skyView"));
    m_sky->hide();
    ui->gps_views->addWidget(m_sky, 0, 0);
    connect(m_map, &MapView::loaded, this, [this](bool ok) {
        if (ok)
            sendTrail();
    });

    const SettingsGroup s(store, QStringLiteral("gps"));
    s.add("source", ui->gps_com);
    m_portGroup->remember(s);
    s.add("tcpPort", ui->gps_tcp_port_s);
    s.add("maxConnections", ui->gps_tcp_link_maxnum);
    s.add("clientHost", ui->gps_client_host);
    s.add("clientPort", ui->gps_client_port);
    s.add("replayFile", ui->gps_replayFile);
    s.add("replaySpeed", ui->gps_replaySpeed);
    s.add("receiveHex", ui->checkBox_gps_re16);
    m_area->findBar()->remember(s, QStringLiteral("find"));
}

GpsTab::~GpsTab()
{
    // Clients still connected must not report into a tab that is going away.
    disconnect(m_server, nullptr, this, nullptr);
    disconnect(m_client, nullptr, this, nullptr);
    delete ui;
}

const char *GpsTab::labelName(GpsLabel label)
{
    return kLabelNames[int(label)];
}

QLabel *GpsTab::infoLabel(GpsLabel label) const
{
    return findChild<QLabel *>(QLatin1String(labelName(label)));
}

// ---- the link ----

bool GpsTab::gps_link_active() const
{
    return m_portGroup->isOpen() || m_server->isListening() ||
           m_client->state() == QAbstractSocket::ConnectedState;
}

QByteArray GpsTab::gps_link_read()
{
    if (m_portGroup->isOpen() && m_portGroup->port()->bytesAvailable() > 0)
        return m_portGroup->port()->readAll();
    if (m_server->isListening())
        return m_server->ReadAll(m_clientId);
    if (m_client->state() == QAbstractSocket::ConnectedState)
        return m_clientStream.feed(m_client->readAll()).nmea;
    return QByteArray();
}

bool GpsTab::gps_link_send(const QByteArray &bytes)
{
    bool taken = true;
    if (m_portGroup->isOpen()) {
        if (m_portGroup->port()->bytesToWrite() + bytes.size() > kMaxUnsentReplyBytes)
            taken = false;
        else
            m_portGroup->port()->write(bytes);
    }
    // The server refuses by itself past the same bound; a device that has gone is no refusal.
    if (m_server->isListening() && m_server->clientIDs().contains(m_clientId) &&
        !m_server->SendData(m_clientId, bytes))
        taken = false;
    if (m_client->state() == QAbstractSocket::ConnectedState) {
        if (m_client->bytesToWrite() + bytes.size() > kMaxUnsentReplyBytes)
            taken = false;
        else
            m_client->write(bytes);
    }
    return taken;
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
    // A chunk that comes while a request still runs (a map move, a picture) goes after it.
    m_queue.append({displayHtml, bytes});
    pump();
}

// ---- what the sentences ask for ----

void GpsTab::dropLink()
{
    m_queue.clear();
    m_events.clear();
    m_requestSteps->clear();
    // A picture still being made is let go: its answer would belong to a device that has gone.
    if (m_picture) {
        m_picture->disconnect(this);
        m_picture->deleteLater();
        m_picture = nullptr;
    }
    m_requestRunning = false;
    m_replyDropped = false;
    m_saveFailed = false;
}

void GpsTab::take(const QList<GpsEvent> &events)
{
    for (const GpsEvent &e : events)
        m_events << std::visit([](const auto &v) { return Step(v); }, e);
}

void GpsTab::handle(const QList<GpsEvent> &events)
{
    take(events);
    pump();
}

void GpsTab::pump()
{
    // One thing at a time, in the order it came: what a device asked for before, then the chunks
    // that came meanwhile. A request that takes time (steps of the sequencer, a picture made on a
    // worker) holds the rest until it has finished.
    while (!m_requestRunning) {
        if (!m_events.isEmpty()) {
            std::visit([this](const auto &e) { apply(e); }, m_events.takeFirst());
            continue;
        }
        if (m_queue.isEmpty())
            return;
        const QPair<QString, QByteArray> next = m_queue.takeFirst();
        m_area->appendParagraph(next.first);
        const qint64 fileBefore = m_reader.fileReceived();
        take(m_reader.feed(next.second));
        // A file's bytes keep its time-out away.
        if (m_reader.collectingFile() && m_reader.fileReceived() != fileBefore)
            m_fileStall->start();
    }
}

void GpsTab::requestDone()
{
    m_requestRunning = false;
    pump();
}

void GpsTab::apply(const GpsFact &fact)
{
    const GpsLabelTexts texts = m_presenter.present(fact);
    for (int i = 0; i < kGpsLabelCount; ++i) {
        if (const auto &text = texts[GpsLabel(i)])
            infoLabel(GpsLabel(i))->setText(*text);
    }
    switch (fact.kind) {
    case GpsFact::Position:
        m_map->moveTo(fact.lonText, fact.latText);
        m_track.add(fact.fix);
        // A page still loading gets the whole trail once it has (sendTrail).
        if (m_map->isLoaded())
            m_map->addTrackPoint(fact.latText, fact.lonText);
        break;
    case GpsFact::FixAltitude:
        m_track.setAltitude(fact.fix.utc, *fact.fix.altitude);
        break;
    case GpsFact::Satellites:
        m_sky->setCycle(fact.talker, fact.signal, fact.satellites);
        break;
    default:
        break; // labels only
    }
}

void GpsTab::apply(const DeviceRequest &e)
{
    switch (e.kind) {
    case DeviceRequest::SetZoom:
        m_map->setZoom(e.zoom);
        break;
    case DeviceRequest::SetMapType:
        m_map->setMapType(e.mapType);
        break;
    case DeviceRequest::MoveMapRepeated: {
        // The first move at once, also when the request before this one has just ended.
        m_requestRunning = true;
        QList<Sequencer::Step> moves;
        for (int i = 0; i < kRepeatedMoves; ++i)
            moves << Sequencer::Step{i == 0 ? 0 : kRepeatedMoveMs,
                                     [this, lon = e.lonText, lat = e.latText] { m_map->moveTo(lon, lat); }};
        moves << Sequencer::Step{kRepeatedMoveMs, [this] { requestDone(); }};
        m_requestSteps->append(moves);
        break;
    }
    case DeviceRequest::Snapshot:
        m_requestRunning = true;
        m_requestSteps->append({Sequencer::Step{0, [this, e] { m_map->moveTo(e.lonText, e.latText); }},
                                Sequencer::Step{kSnapshotSettleMs, [this, e] { makeSnapshot(e); }}});
        break;
    case DeviceRequest::FileStarted:
        if (!m_push.begin(QDir::currentPath(), e.fileName))
            notice(fileFailure(e.fileName, m_push.errorString()));
        m_fileStall->start();
        break;
    case DeviceRequest::FileComplete:
        m_fileStall->stop();
        if (m_push.isActive() && !m_push.finish(e.data))
            notice(fileFailure(e.fileName, m_push.errorString()));
        break;
    case DeviceRequest::FileAborted:
        m_fileStall->stop();
        m_push.discard();
        notice(tr("文件接收中断，已删除未收完的文件：%1（收到%2/%3字节）")
                   .arg(e.fileName.toHtmlEscaped())
                   .arg(e.received)
                   .arg(e.fileSize));
        break;
    case DeviceRequest::FileRefused:
        notice(tr("拒绝接收文件：%1").arg(e.fileName.toHtmlEscaped()));
        // Its announced bytes may never come: without a time-out every later byte is swallowed.
        m_fileStall->start();
        break;
    case DeviceRequest::SizeRefused:
        notice(tr("拒绝地图图片尺寸%1×%2：宽和高最多%3像素")
                   .arg(e.askedWidth)
                   .arg(e.askedHeight)
                   .arg(DeviceProtocol::kMaxSnapSide));
        break;
    }
}

void GpsTab::makeSnapshot(const DeviceRequest &request)
{
    // The window goes on meanwhile; replies still leave in the order they were asked for.
    m_picture = new QFutureWatcher<QByteArray>(this);
    connect(m_picture, &QFutureWatcher<QByteArray>::finished, this, [this, request] {
        const QByteArray payload = m_picture->result();
        m_picture->deleteLater();
        m_picture = nullptr;
        sendSnapshot(request, payload);
        requestDone();
    });
    m_picture->setFuture(QtConcurrent::run(pictureReplyPayload, m_map->grabPage(), MapView::logo().copy(),
                                           request.width, request.height, request.format));
}

void GpsTab::sendSnapshot(const DeviceRequest &request, const QByteArray &payload)
{
    if (request.format == GpsImageFormat::Jpg)
        keepPicture(payload);
    if (!gps_link_active())
        return;
    if (gps_link_send(mapImageReply(payload))) {
        m_replyDropped = false;
    } else if (!m_replyDropped) {
        m_replyDropped = true;
        // Once per run of drops: a device that keeps asking would flood the area otherwise.
        notice(tr("设备未取走回复，地图图片已丢弃（待发送数据已达%1 MiB）").arg(kMaxUnsentReplyBytes >> 20));
    }
}

void GpsTab::keepPicture(const QByteArray &jpeg)
{
    // Kept in the working folder, as it always was; but as a new file put in place, like a pushed
    // one: a link planted under the name is replaced, not written through.
    const QString name = QStringLiteral("save.jpg");
    PushedFile saved;
    if (saved.begin(QDir::currentPath(), name) && saved.finish(jpeg)) {
        m_saveFailed = false;
    } else if (!m_saveFailed) {
        // Once per run of failures: the device still gets its picture, from memory.
        m_saveFailed = true;
        notice(fileFailure(name, saved.errorString()));
    }
}

void GpsTab::sendTrail()
{
    m_map->setTrack(m_track.fixes());
}

void GpsTab::on_gps_skyButton_toggled(bool on)
{
    m_sky->setVisible(on);
    if (on)
        m_sky->raise();
}

void GpsTab::on_gps_clearTrackButton_clicked()
{
    m_track.clear();
    if (m_map->isLoaded())
        m_map->clearTrack();
}

void GpsTab::on_gps_exportTrackButton_clicked()
{
    const QString suggested =
        m_track.isEmpty() || !m_track.fixes().front().utc.isValid()
            ? QStringLiteral("track.gpx")
            : m_track.fixes().front().utc.toString(QStringLiteral("'track-'yyyyMMdd-HHmmss'.gpx'"));
    const QString path = Dialogs::getSaveFileName(this, tr("导出轨迹"), QDir::current().filePath(suggested),
                                                  tr("GPX 轨迹 (*.gpx)"));
    if (path.isEmpty())
        return;
    FileSave::save(this, path,
                   [this](QIODevice *out) { return writeGpx(out, m_track.fixes(), versionText()); });
}

void GpsTab::gps_updata_location()
{
    m_events << MoveToPosition();
    pump();
}

void GpsTab::apply(MoveToPosition)
{
    const NmeaDecoder &d = m_reader.decoder();
    if (d.hasPosition())
        m_map->moveTo(d.longitudeText(), d.latitudeText());
}

void GpsTab::fileStalled()
{
    if (m_reader.collectingFile())
        handle(m_reader.abortFile());
}

// ---- the TCP server ----

void GpsTab::notice(const QString &html)
{
    m_area->appendParagraph(QStringLiteral("<font color=\"SteelBlue \">") + html + QStringLiteral("</font>"));
}

void GpsTab::clearReader()
{
    handle(m_reader.clear());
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
            m_map->start();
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
    dropLink();
    clearReader();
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
    dropLink();
    clearReader();
    resetClient();
}

// ---- the TCP client ----

QString GpsTab::serverName() const
{
    const QString host = ui->gps_client_host->text().trimmed();
    // An IPv6 address in brackets, so that its port stands apart.
    return (host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host) +
           QLatin1Char(':') + QString::number(ui->gps_client_port->value());
}

void GpsTab::on_gps_client_link_clicked()
{
    if (m_clientUp) {
        // First, so that the socket's own report of the end is not taken for the server's doing.
        m_clientUp = false;
        m_client->abort();
        notice(tr("已断开连接:[%1]  %2").arg(serverName().toHtmlEscaped(), timeOfDay()));
        clientEnded();
        return;
    }
    const QString host = ui->gps_client_host->text().trimmed();
    if (host.isEmpty()) {
        notice(tr("连接失败：请填写服务器地址"));
        return;
    }
    m_clientUp = true;
    m_clientStream.reset();
    dropLink();
    clearReader();
    ui->gps_client_link->setText(tr("断开"));
    ui->gps_com->setEnabled(false);
    ui->gps_client_host->setEnabled(false);
    ui->gps_client_port->setEnabled(false);
    notice(tr("正在连接:[%1]").arg(serverName().toHtmlEscaped()));
    // The name is looked up and the connection made in the background; the socket reports back.
    m_client->connectToHost(host, quint16(ui->gps_client_port->value()));
}

void GpsTab::clientConnected()
{
    notice(tr("已连接:[%1]  %2").arg(serverName().toHtmlEscaped(), timeOfDay()));
    m_map->start();
}

void GpsTab::clientRead()
{
    const GpsdStream::Result r = m_clientStream.feed(m_client->readAll());
    if (r.askWatch) {
        m_client->write(GpsdStream::watchRequest());
        notice(tr("服务器是gpsd：已请求NMEA语句"));
    }
    if (r.nmea.isEmpty())
        return;
    const QString html = QStringLiteral("<font color=\"Blue \">[") + serverName().toHtmlEscaped() +
                         QStringLiteral("]  ") + timeOfDay() + QStringLiteral("</font><br>") +
                         plainParagraph(newest_shown_text(r.nmea, false, kShownChars));
    gps_process(html, r.nmea);
}

void GpsTab::clientError(QAbstractSocket::SocketError error)
{
    if (!m_clientUp)
        return;
    const bool wasConnected = m_client->state() == QAbstractSocket::ConnectedState ||
                              error == QAbstractSocket::RemoteHostClosedError;
    QString why;
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
        why = tr("找不到主机 %1").arg(ui->gps_client_host->text().trimmed());
        break;
    case QAbstractSocket::ConnectionRefusedError:
        why = tr("连接被拒绝（该端口无服务）");
        break;
    case QAbstractSocket::RemoteHostClosedError:
        why = tr("服务器关闭了连接");
        break;
    default:
        why = m_client->errorString();
        break;
    }
    if (wasConnected)
        notice(tr("服务器已断开:[%1]  %2，原因:%3")
                   .arg(serverName().toHtmlEscaped(), timeOfDay(), why.toHtmlEscaped()));
    else
        notice(tr("连接失败:[%1]，原因:%2").arg(serverName().toHtmlEscaped(), why.toHtmlEscaped()));
    if (m_client->state() == QAbstractSocket::UnconnectedState)
        clientEnded();
}

void GpsTab::clientEnded()
{
    m_clientUp = false;
    ui->gps_client_link->setText(tr("连接"));
    ui->gps_com->setEnabled(true);
    ui->gps_client_host->setEnabled(true);
    ui->gps_client_port->setEnabled(true);
    m_clientStream.reset();
    dropLink();
    clearReader();
}

// ---- the replay ----

void GpsTab::on_gps_replayBrowse_clicked()
{
    const QString path = Dialogs::getOpenFileName(this, tr("选择回放文件"), ui->gps_replayFile->text(),
                                                  tr("NMEA 记录 (*.log *.nmea *.txt);;所有文件 (*)"));
    if (!path.isEmpty())
        ui->gps_replayFile->setText(QDir::toNativeSeparators(path));
}

void GpsTab::setReplayRunning(bool running)
{
    ui->gps_replayButton->setText(running ? tr("停止回放") : tr("开始回放"));
    ui->gps_com->setEnabled(!running);
    ui->gps_replayFile->setEnabled(!running);
    ui->gps_replayBrowse->setEnabled(!running);
    ui->gps_replaySpeed->setEnabled(!running);
}

void GpsTab::on_gps_replayButton_clicked()
{
    if (m_replay->isRunning()) {
        m_replay->stop();
        setReplayRunning(false);
        notice(tr("回放已停止"));
        return;
    }
    const QString path = ui->gps_replayFile->text().trimmed();
    // From the beginning, with nothing half read from the run before.
    dropLink();
    clearReader();
    const int speed = qBound(0, ui->gps_replaySpeed->currentIndex(), int(std::size(kReplaySpeeds)) - 1);
    if (path.isEmpty() || !m_replay->start(path, kReplaySpeeds[speed])) {
        notice(tr("无法打开回放文件：%1（%2）")
                   .arg(path.toHtmlEscaped(),
                        path.isEmpty() ? tr("未选择文件") : m_replay->errorString().toHtmlEscaped()));
        return;
    }
    setReplayRunning(true);
    notice(tr("开始回放：%1").arg(path.toHtmlEscaped()));
    m_map->start();
}

void GpsTab::replayEnded()
{
    setReplayRunning(false);
    if (!m_replay->errorString().isEmpty())
        notice(tr("回放中断，读取文件出错：%1").arg(m_replay->errorString().toHtmlEscaped()));
    else
        notice(tr("回放结束"));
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
