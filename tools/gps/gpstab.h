// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/toolpage.h"
#include "tools/gps/gpsdstream.h"
#include "tools/gps/gpspresenter.h"
#include "tools/gps/gpsreader.h"
#include "tools/gps/gpstrack.h"
#include "tools/gps/pushedfile.h"

#include <QAbstractSocket>
#include <QFutureWatcher>
#include <QList>
#include <QPair>
#include <QWidget>

#include <variant>

class GpsSkyView;
class Sequencer;
class MapView;
class NmeaReplay;
class PortLists;
class QLabel;
class QTcpSocket;
class QTimer;
class ReceiveView;
class SerialPortGroup;
class SettingsStore;
class myTcpServer;

namespace Ui {
class GpsTab;
}

// The GPS tool: sentences from a receiver on the serial port, from one device connected to the
// tab's TCP server, from a server the tab connects to (gpsd or any that sends NMEA), or from a
// recorded log played again, fill the position and time labels and move a marker on the web map; a
// device's own sentences (on the three live sources) move and set up the map, ask for a picture of
// it and push files.
class GpsTab : public QWidget, public ToolPage
{
    Q_OBJECT
public:
    // With a store, what the user sets in the tab is kept between runs.
    explicit GpsTab(PortLists *lists, SettingsStore *store = nullptr, QWidget *parent = nullptr);
    ~GpsTab() override;

    SerialPortGroup *portGroup() const { return m_portGroup; }
    myTcpServer *server() const { return m_server; }
    QTcpSocket *client() const { return m_client; }
    NmeaReplay *replay() const { return m_replay; }
    MapView *map() const { return m_map; }
    const GpsReader &reader() const { return m_reader; }
    // The object name of the label that shows a text.
    static const char *labelName(GpsLabel label);
    // The valid fixes of the session, as the GPX export writes them.
    const GpsTrack &track() const { return m_track; }

    // The receive area keeps at most this many characters (whole paragraphs go first).
    static constexpr int kAreaChars = 30720;
    static constexpr int kAreaParagraphs = 2000;
    // The most replies may wait unsent for one device, on either source. A device that asks for map
    // pictures and never reads them would otherwise grow the program without end; beyond this,
    // further replies are dropped (and said so once per run of drops).
    static constexpr qint64 kMaxUnsentReplyBytes = 16 * 1024 * 1024;

    // The link to the device, whichever source is active.
    bool gps_link_active() const;
    QByteArray gps_link_read();
    // False when the device has left more than kMaxUnsentReplyBytes unread: the bytes are dropped.
    bool gps_link_send(const QByteArray &bytes);

    // Shows a chunk and parses its bytes.
    void gps_process(const QString &displayHtml, const QByteArray &bytes);

public slots:
    void gps_updata_location();
    void onReadyRead_gps(const QByteArray &chunk);
    void gps_tcp_server_readdata(int clientID, QString IP, int Port);
    void gps_tcp_server_ClientConnect(int clientID, QString IP, int Port);
    void gps_tcp_server_ClientDisConnect(int clientID, QString IP, int Port);

private slots:
    void on_gps_tcp_server_link_clicked();
    void on_gps_com_currentIndexChanged(int index);
    void on_gps_client_link_clicked();
    void on_gps_replayButton_clicked();
    void on_gps_replayBrowse_clicked();
    void on_gps_cleanButton_clicked();
    void on_gps_clearTrackButton_clicked();
    void on_gps_skyButton_toggled(bool on);
    void on_gps_exportTrackButton_clicked();

private:
    // Takes what the reader made, after what is still waiting, and does what it can of it.
    void handle(const QList<GpsEvent> &events);
    void take(const QList<GpsEvent> &events);
    // Does what waits, in order, until a request that takes time holds the rest.
    void pump();
    // The map back to the receiver's last position (gps_updata_location), in turn like the rest.
    struct MoveToPosition
    {
    };
    using Step = std::variant<GpsFact, DeviceRequest, MoveToPosition>;
    void apply(const GpsFact &fact);
    void apply(const DeviceRequest &request);
    void apply(MoveToPosition);
    // The request that held the rest has finished.
    void requestDone();
    // The label that shows one of the presenter's texts (fields of the device among them).
    QLabel *infoLabel(GpsLabel label) const;
    // The page's whole trail from the recorded track, for a page that has just loaded.
    void sendTrail();
    // The picture a device asked for, made on a worker thread, then sent.
    void makeSnapshot(const DeviceRequest &request);
    void sendSnapshot(const DeviceRequest &request, const QByteArray &payload);
    // Keeps a JPG reply as save.jpg in the working folder; a failure is said once per run of them.
    void keepPicture(const QByteArray &jpeg);
    void notice(const QString &html);
    void clearReader();
    void resetClient();
    void fileStalled();
    // The TCP client source.
    void clientConnected();
    void clientRead();
    void clientError(QAbstractSocket::SocketError error);
    // The connection has ended, whichever way; the page is ready to connect again.
    void clientEnded();
    QString serverName() const;
    // The replay source.
    void replayEnded();
    void setReplayRunning(bool running);
    // The device went away (it disconnected, the server or the port closed): what it asked for and
    // has not been done yet goes with it, so the next device is served at once.
    void dropLink();

    Ui::GpsTab *ui;
    SerialPortGroup *m_portGroup;
    myTcpServer *m_server;
    MapView *m_map;
    ReceiveView *m_area;
    GpsReader m_reader;
    GpsPresenter m_presenter;
    GpsTrack m_track;
    GpsSkyView *m_sky;
    PushedFile m_push;           // a file a device is pushing
    QTimer *m_fileStall;         // gives up on it when its bytes stop coming
    bool m_replyDropped = false; // a map picture was dropped since the last that went out
    bool m_saveFailed = false;   // save.jpg could not be written since it last was

    QTcpSocket *m_client;
    GpsdStream m_clientStream;
    bool m_clientUp = false; // connected, or connecting
    NmeaReplay *m_replay;

    int m_clientId = 0;
    QString m_clientIp;
    int m_clientPort = 0;

    // Chunks and the reader's events wait here, in order, while a device's request runs (a map
    // move repeated, a picture being made).
    QList<QPair<QString, QByteArray>> m_queue;
    QList<Step> m_events;
    bool m_requestRunning = false;
    Sequencer *m_requestSteps;                       // the request's timed steps
    QFutureWatcher<QByteArray> *m_picture = nullptr; // the picture being made
};
