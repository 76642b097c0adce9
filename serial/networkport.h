// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serial/portsettings.h"
#include "serial/remoteportname.h"
#include "serial/telnetcodec.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QVector>

class QTcpSocket;
class QTimer;

// A serial port on another machine, reached over TCP: through a Telnet server with the COM-PORT
// option (RFC 2217, as ser2net serves it) or as raw bytes. Opening takes time (the name is looked
// up, the connection made and, for RFC 2217, the option negotiated), so open() only starts it and
// opened() or openFailed() follows; nothing waits meanwhile.
//
// Over RFC 2217 the settings are sent as soon as the server takes the COM-PORT option, and the port
// is open once the server has confirmed the rate; they are sent again when one changes; DTR, RTS and
// BREAK go out with SET-CONTROL, and the server's answer is checked: a change the server does not
// confirm within kConfirmMs (ser2net over a device without modem lines says nothing) is reported
// with notConfirmed(), and the port goes on. The incoming lines come from NOTIFY-MODEMSTATE. A raw
// TCP port carries the bytes alone.
//
// What arrives is held until read, up to kMaxHeldBytes; past that the socket is not read until
// the owner reads, so a fast server is slowed by TCP itself instead of filling memory.
class NetworkPort : public QObject
{
    Q_OBJECT
public:
    static constexpr int kConnectTimeoutMs = 5000;
    static constexpr int kNegotiateTimeoutMs = 3000;
    static constexpr int kConfirmMs = 1000;
    static constexpr int kMaxHeldBytes = 1 << 20;

    explicit NetworkPort(QObject *parent = nullptr);
    ~NetworkPort() override;

    void open(const RemotePortName &name, const PortSettings &settings);
    // Ends the connection or the attempt; no signal follows.
    void close();
    bool isOpen() const { return m_state == State::Open; }
    bool isOpening() const { return m_state == State::Connecting || m_state == State::Negotiating; }
    // Whether settings and lines go to the far end (RFC 2217) or not (raw TCP).
    bool carriesSettings() const { return m_name.kind == RemotePortName::Rfc2217; }
    // Why the last open failed, in words for the user.
    QString failure() const { return m_failure; }

    qint64 bytesAvailable() const { return m_held.size(); }
    QByteArray readAll();
    qint64 write(const QByteArray &data);
    qint64 bytesToWrite() const;

    // Sends what differs from the settings last sent (all of them at open).
    void setSettings(const PortSettings &settings);
    // DTR, RTS or BREAK; false over raw TCP. The server's answer is checked later.
    bool setControl(TelnetCodec::Control value);
    // The lines as the server last reported them; false before it has.
    bool lines(ModemLines *out) const;
    // The settings the server confirmed (0 where it has not answered yet).
    PortSettings confirmedSettings() const { return m_confirmed; }

signals:
    void opened();
    void openFailed();
    void readyRead();
    // The open connection ended from the far side.
    void connectionLost();
    void linesChanged();
    // "DTR", "RTS" or "BREAK": the server did not confirm the change asked for.
    void notConfirmed(const QString &line);

private:
    enum class State { Closed, Connecting, Negotiating, Open };
    struct Awaited
    {
        quint8 asked;
        qint64 due;
    };

    void onConnected();
    void onSocketError();
    void onDisconnected();
    void onTimeout();
    void readSocket();
    void becomeOpen();
    // Sends what differs from the settings last sent (all of them the first time).
    void sendSettings(const PortSettings &settings);
    void fail(const QString &reason);
    void takeReport(const TelnetCodec::Report &report);
    void takeControlAnswer(quint8 value);
    void checkAwaited();
    void send(const QByteArray &bytes);
    QString serverWords() const;

    QPointer<QTcpSocket> m_socket;
    State m_state = State::Closed;
    RemotePortName m_name;
    TelnetCodec m_codec;
    QByteArray m_held;
    QByteArray m_early; // what the server said before the port was open, for a failure's reason
    QString m_failure;
    PortSettings m_wanted;
    PortSettings m_sent;
    PortSettings m_confirmed;
    bool m_sentAny = false;
    QTimer *m_deadline;
    QTimer *m_confirmTimer;
    QElapsedTimer m_clock;
    QVector<Awaited> m_awaited;
    bool m_dtr = false, m_rts = false;
    quint8 m_modem = 0;
    bool m_linesKnown = false;
};
