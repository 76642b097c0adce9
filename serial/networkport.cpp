// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/networkport.h"

#include <QTcpSocket>
#include <QTimer>

#include <utility>

namespace {

// The socket's own buffer; beyond it TCP holds the server back.
constexpr qint64 kSocketBufferBytes = 256 * 1024;
constexpr int kReadPiece = 64 * 1024;

// Maps the settings' parity number to the value SET-PARITY carries; takeReport() maps answers back
// the other way.
quint8 parityCode(int parity)
{
    return parity == 1 ? 2 : parity == 2 ? 3 : 1;
}

quint8 flowCode(int flow)
{
    return flow == 1   ? TelnetCodec::FlowHardware
           : flow == 2 ? TelnetCodec::FlowXonXoff
                       : TelnetCodec::FlowNone;
}

// Which line a SET-CONTROL value is about: 4-6 BREAK, 7-9 DTR, 10-12 RTS; -1 for the others.
int lineGroup(quint8 value)
{
    // Three values per line, so 8 gives (8 - 4) / 3 = 1, DTR, and 13 or 3 gives -1.
    return value >= 4 && value <= 12 ? (value - 4) / 3 : -1;
}

QString lineName(int group)
{
    static const char *const names[] = {"BREAK", "DTR", "RTS"};
    // group must be 0 to 2: callers pass only lineGroup() results that are not negative.
    return QString::fromLatin1(names[group]);
}

} // namespace

NetworkPort::NetworkPort(QObject *parent)
    : QObject(parent)
    , m_deadline(new QTimer(this))
    , m_confirmTimer(new QTimer(this))
{
    m_deadline->setSingleShot(true);
    // The one deadline timer serves both the connect and the negotiation phase; onTimeout() tells
    // them apart by m_state.
    connect(m_deadline, &QTimer::timeout, this, &NetworkPort::onTimeout);
    m_confirmTimer->setSingleShot(true);
    connect(m_confirmTimer, &QTimer::timeout, this, &NetworkPort::checkAwaited);
    // m_clock gives the due times of the awaited line changes.
    m_clock.start();
}

NetworkPort::~NetworkPort()
{
    close();
}

void NetworkPort::open(const RemotePortName &name, const PortSettings &settings)
{
    // Drops any earlier connection, then resets everything learned from it, so nothing confirmed
    // or held carries over into the new one.
    close();
    m_name = name;
    m_wanted = settings;
    m_confirmed = PortSettings{0, 0, 0, 0, 0, 0};
    m_sentAny = false;
    m_failure.clear();
    m_held.clear();
    m_early.clear();
    m_codec = TelnetCodec();
    m_awaited.clear();
    m_dtr = m_rts = false;
    m_modem = 0;
    m_linesKnown = false;

    m_socket = new QTcpSocket(this);
    m_socket->setReadBufferSize(kSocketBufferBytes);
    connect(m_socket, &QTcpSocket::connected, this, &NetworkPort::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &NetworkPort::readSocket);
    connect(m_socket, &QTcpSocket::disconnected, this, &NetworkPort::onDisconnected);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &NetworkPort::onSocketError);
    m_state = State::Connecting;
    m_deadline->start(kConnectTimeoutMs);
    m_socket->connectToHost(name.host, name.port);
}

void NetworkPort::close()
{
    m_deadline->stop();
    m_confirmTimer->stop();
    m_state = State::Closed;
    // m_socket is cleared and the socket's signals to this object cut first, so nothing from the
    // old socket reaches this port again.
    if (QTcpSocket *s = m_socket.data()) {
        m_socket.clear();
        s->disconnect(this);
        // What was written still goes out; the socket goes when the connection has ended.
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        s->disconnectFromHost();
        if (s->state() == QAbstractSocket::UnconnectedState)
            s->deleteLater();
    }
}

void NetworkPort::onConnected()
{
    // A raw TCP port has nothing to negotiate and is open as soon as the connection is made.
    if (!carriesSettings()) {
        becomeOpen();
        return;
    }
    m_state = State::Negotiating;
    m_deadline->start(kNegotiateTimeoutMs);
    send(m_codec.start());
    // Bytes may already have arrived with the connection, so they are read now instead of waiting
    // for the next readyRead.
    readSocket();
}

void NetworkPort::becomeOpen()
{
    m_deadline->stop();
    m_state = State::Open;
    emit opened();
    if (!m_held.isEmpty())
        emit readyRead();
}

void NetworkPort::fail(const QString &reason)
{
    // The reason is stored before close() and openFailed(), so a slot on openFailed() can read it
    // through failure().
    m_failure = reason;
    close();
    emit openFailed();
}

QString NetworkPort::serverWords() const
{
    // A server that gives up on the device says why in plain text before it hangs up (ser2net:
    // "Device open failure: ..."); only its printable words are shown.
    QString words;
    for (const char c : m_early.left(200)) {
        if (c >= 0x20 && c < 0x7F)
            words.append(QLatin1Char(c));
        else if (c == '\n' && !words.isEmpty())
            words.append(QLatin1Char(' '));
    }
    return words.trimmed();
}

void NetworkPort::onSocketError()
{
    if (!m_socket)
        return;
    if (isOpening()) {
        const QString where = QStringLiteral("%1:%2").arg(m_name.host).arg(m_name.port);
        // The server hung up during negotiation: onDisconnected() builds the failure with whatever
        // the server said first.
        if (m_state == State::Negotiating && m_socket->error() == QAbstractSocket::RemoteHostClosedError) {
            onDisconnected();
            return;
        }
        fail(tr("连接%1失败：%2").arg(where, m_socket->errorString()));
        return;
    }
    // Once open, only an error that has ended the connection counts as losing it.
    if (m_state == State::Open && m_socket->state() != QAbstractSocket::ConnectedState)
        onDisconnected();
}

void NetworkPort::onDisconnected()
{
    if (m_state == State::Open) {
        // What arrived last is still there to be read.
        readSocket();
        m_state = State::Closed;
        m_deadline->stop();
        m_confirmTimer->stop();
        emit connectionLost();
        return;
    }
    if (isOpening()) {
        readSocket();
        const QString words = serverWords();
        QString reason = tr("%1:%2在协商完成前断开了连接。").arg(m_name.host).arg(m_name.port);
        if (!words.isEmpty())
            reason += QLatin1Char('\n') + tr("服务器说：%1").arg(words);
        fail(reason);
    }
}

void NetworkPort::onTimeout()
{
    const QString where = QStringLiteral("%1:%2").arg(m_name.host).arg(m_name.port);
    if (m_state == State::Connecting)
        fail(tr("连接%1超时：%2秒内没有应答。").arg(where).arg(kConnectTimeoutMs / 1000));
    else if (m_state == State::Negotiating)
        fail(tr("%1没有按RFC 2217（Telnet的COM-PORT选项）应答，它可能不是RFC 2217服务器；"
                "只传送数据的TCP端口请用socket://。")
                 .arg(where));
}

// Reads no more than kMaxHeldBytes into m_held; Telnet commands are taken out by the codec, its
// replies collected in answer and its reports applied after the loop.
void NetworkPort::readSocket()
{
    if (!m_socket || m_state == State::Closed)
        return;
    const int before = m_held.size();
    QVector<TelnetCodec::Report> reports;
    QByteArray answer;
    char piece[kReadPiece];
    while (m_held.size() < kMaxHeldBytes && m_socket->bytesAvailable() > 0) {
        const qint64 n = m_socket->read(piece, qMin<qint64>(kReadPiece, kMaxHeldBytes - m_held.size()));
        if (n <= 0)
            break;
        if (carriesSettings())
            m_codec.feed(piece, int(n), &m_held, &answer, &reports);
        else
            m_held.append(piece, int(n));
    }
    if (!answer.isEmpty())
        send(answer);
    if (m_state == State::Negotiating) {
        // Keeps the first few kilobytes that arrived before the port opened, for serverWords().
        if (m_early.size() < 4096)
            m_early += m_held.mid(before, 4096);
        if (m_codec.comPort() == TelnetCodec::ComPortState::Refused) {
            fail(tr("%1:%2拒绝了RFC 2217（Telnet的COM-PORT选项）。").arg(m_name.host).arg(m_name.port));
            return;
        }
        // The settings go out once the server takes the option; the port is open when the server
        // has answered the first of them. ser2net takes the option before it opens the device,
        // and when the device cannot be opened it says why and hangs up instead of answering.
        if (m_codec.comPort() == TelnetCodec::ComPortState::Accepted && !m_sentAny) {
            sendSettings(m_wanted);
            // Every change of the four incoming lines is to be reported.
            send(TelnetCodec::byteCommand(TelnetCodec::SetModemStateMask, 0xFF));
        }
    }
    for (const TelnetCodec::Report &r : qAsConst(reports)) {
        takeReport(r);
        // The first rate the server reports during negotiation opens the port.
        if (m_state == State::Negotiating && r.command == TelnetCodec::SetBaudRate)
            becomeOpen();
        // A report's handler can close the port, and then nothing more is done.
        if (m_state == State::Closed)
            return;
    }
    // readyRead only follows when data was added while open; becomeOpen() has already reported
    // what came before.
    if (m_state == State::Open && m_held.size() > before)
        emit readyRead();
}

QByteArray NetworkPort::readAll()
{
    // readSocket() may have left bytes in the socket when m_held was full; the queued call reads
    // them after the caller has finished with these.
    QByteArray out = std::exchange(m_held, QByteArray());
    // What the socket held back while the buffer was full comes in on the next turn.
    if (m_socket && m_socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &NetworkPort::readSocket);
    return out;
}

void NetworkPort::send(const QByteArray &bytes)
{
    if (m_socket && !bytes.isEmpty())
        m_socket->write(bytes);
}

qint64 NetworkPort::write(const QByteArray &data)
{
    // Returns the caller's byte count, not the escaped count that goes to the socket.
    if (!isOpen())
        return -1;
    send(carriesSettings() ? TelnetCodec::escape(data) : data);
    return data.size();
}

qint64 NetworkPort::bytesToWrite() const
{
    return m_socket ? m_socket->bytesToWrite() : 0;
}

void NetworkPort::setSettings(const PortSettings &s)
{
    // m_wanted is kept even while not open; the negotiation sends it once the server takes the
    // option.
    m_wanted = s;
    if (isOpen() && carriesSettings())
        sendSettings(s);
}

void NetworkPort::sendSettings(const PortSettings &s)
{
    // Only changes go out after the first send: going from 115200 to 9600 at 8 bits sends the rate
    // command alone.
    const bool all = !m_sentAny;
    QByteArray out;
    if (all || s.baudRate != m_sent.baudRate)
        out += TelnetCodec::baudRate(quint32(s.baudRate));
    if (all || s.dataBits != m_sent.dataBits)
        out += TelnetCodec::byteCommand(TelnetCodec::SetDataSize, quint8(qBound(5, s.dataBits, 8)));
    if (all || s.parity != m_sent.parity)
        out += TelnetCodec::byteCommand(TelnetCodec::SetParity, parityCode(s.parity));
    if (all || s.stopBits != m_sent.stopBits)
        out += TelnetCodec::byteCommand(TelnetCodec::SetStopSize, s.stopBits == 2 ? 2 : 1);
    if (all || s.flowControl != m_sent.flowControl)
        out += TelnetCodec::byteCommand(TelnetCodec::SetControl, flowCode(s.flowControl));
    m_sent = s;
    m_sentAny = true;
    send(out);
}

bool NetworkPort::setControl(TelnetCodec::Control value)
{
    if (!isOpen() || !carriesSettings())
        return false;
    send(TelnetCodec::byteCommand(TelnetCodec::SetControl, value));
    // BREAK, DTR and RTS changes are awaited; entries are appended in due order, so a running
    // timer already covers an earlier entry.
    if (lineGroup(value) >= 0) {
        m_awaited.append({value, m_clock.elapsed() + kConfirmMs});
        if (!m_confirmTimer->isActive())
            m_confirmTimer->start(kConfirmMs);
    }
    return true;
}

void NetworkPort::takeReport(const TelnetCodec::Report &r)
{
    const QByteArray &v = r.value;
    switch (r.command) {
    case TelnetCodec::SetBaudRate:
        // A rate answer is four bytes, most significant first; an answer of another length is
        // ignored.
        if (v.size() == 4)
            m_confirmed.baudRate = qint32(quint32(quint8(v[0])) << 24 | quint32(quint8(v[1])) << 16 |
                                          quint32(quint8(v[2])) << 8 | quint8(v[3]));
        break;
    case TelnetCodec::SetDataSize:
        if (v.size() == 1)
            m_confirmed.dataBits = quint8(v[0]);
        break;
    case TelnetCodec::SetParity:
        if (v.size() == 1)
            m_confirmed.parity = quint8(v[0]) == 2 ? 1 : quint8(v[0]) == 3 ? 2 : 0;
        break;
    case TelnetCodec::SetStopSize:
        if (v.size() == 1)
            m_confirmed.stopBits = quint8(v[0]) == 2 ? 2 : 0;
        break;
    case TelnetCodec::SetControl:
        if (v.size() == 1)
            takeControlAnswer(quint8(v[0]));
        break;
    case TelnetCodec::NotifyModemState:
        if (v.size() == 1) {
            // Only the upper four bits are kept; linesChanged() follows only the first report and
            // real changes.
            const quint8 modem = quint8(v[0]) & 0xF0;
            if (m_linesKnown && modem == m_modem)
                break;
            m_modem = modem;
            m_linesKnown = true;
            emit linesChanged();
        }
        break;
    default:
        break;
    }
}

void NetworkPort::takeControlAnswer(quint8 value)
{
    // A flow-control answer maps back to the settings' numbers as flowCode() maps them out.
    if (value >= TelnetCodec::FlowNone && value <= TelnetCodec::FlowHardware) {
        m_confirmed.flowControl = value == TelnetCodec::FlowHardware  ? 1
                                  : value == TelnetCodec::FlowXonXoff ? 2
                                                                      : 0;
        return;
    }
    const int group = lineGroup(value);
    if (group < 0)
        return;
    // The oldest awaited change of the same line is matched; an answer for a line with nothing
    // awaited is ignored.
    for (int i = 0; i < m_awaited.size(); ++i) {
        if (lineGroup(m_awaited[i].asked) != group)
            continue;
        const quint8 asked = m_awaited.takeAt(i).asked;
        // The server answered with another value for this line, so the asked-for change did not
        // happen.
        if (asked != value) {
            emit notConfirmed(lineName(group));
            return;
        }
        // Group 1 is DTR and group 2 is RTS; a BREAK answer is only matched, with no line state to
        // record.
        if (group == 1 || group == 2) {
            (group == 1 ? m_dtr : m_rts) = value == TelnetCodec::DtrOn || value == TelnetCodec::RtsOn;
            m_linesKnown = true;
            emit linesChanged();
        }
        return;
    }
}

void NetworkPort::checkAwaited()
{
    const qint64 now = m_clock.elapsed();
    QStringList late;
    // Walks backwards so takeAt() leaves the indices still to visit unchanged; prepend() keeps the
    // late lines in their original order.
    for (int i = m_awaited.size() - 1; i >= 0; --i) {
        if (m_awaited[i].due <= now)
            late.prepend(lineName(lineGroup(m_awaited.takeAt(i).asked)));
    }
    if (!m_awaited.isEmpty())
        m_confirmTimer->start(int(qMax<qint64>(1, m_awaited.first().due - now)));
    // Signals go out after the list is updated, so a slot may call setControl() again.
    for (const QString &line : qAsConst(late))
        emit notConfirmed(line);
}

bool NetworkPort::lines(ModemLines *out) const
{
    if (!m_linesKnown)
        return false;
    out->dtr = m_dtr;
    out->rts = m_rts;
    out->cts = m_modem & TelnetCodec::Cts;
    out->dsr = m_modem & TelnetCodec::Dsr;
    out->ri = m_modem & TelnetCodec::Ri;
    out->dcd = m_modem & TelnetCodec::Dcd;
    return true;
}
