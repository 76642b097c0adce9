// SPDX-License-Identifier: GPL-3.0-or-later
// Ports on another machine (rfc2217:// and socket://) against a real ser2net, whose device is the
// slave side of a pty board of the test: what the program sends and asks for is seen on the line.
#include "common/settingsstore.h"
#include "ptyboard.h"
#include "scripteddialogs.h"
#include "ser2netserver.h"
#include "serial/networkport.h"
#include "serial/portlists.h"
#include "serial/serialport.h"
#include "serial/serialportgroup.h"
#include "tools/gsm/gsmtab.h"
#include "tools/uart/uarttab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

QByteArray everyByte(int rounds)
{
    QByteArray out;
    for (int r = 0; r < rounds; ++r) {
        for (int b = 0; b < 256; ++b)
            out.append(char(b));
        // Runs of IAC, as a Telnet peer would double them itself.
        out.append("\xFF\xFF\xFF\xFA\x2C\x01\xFF\xF0", 8);
    }
    return out;
}

// Opens the port and waits for the remote opening to end; true when it is open.
bool openAndWait(SerialPort &port, const QString &name, int timeoutMs = 10000)
{
    port.setPortName(name);
    if (port.open())
        return true;
    if (!port.isOpening())
        return false;
    QSignalSpy finished(&port, &SerialPort::openFinished);
    if (!finished.wait(timeoutMs))
        return false;
    return finished.at(0).at(0).toBool();
}

QByteArray drain(SerialPort &port)
{
    return port.bytesAvailable() > 0 ? port.readAll() : QByteArray();
}

termios lineOf(const PtyBoard &board)
{
    termios t = {};
    tcgetattr(board.slaveFd(), &t);
    return t;
}

speed_t speedOf(const PtyBoard &board)
{
    const termios t = lineOf(board);
    return cfgetospeed(&t);
}

// A listener whose queue of connections is full and never taken: a new connection is left without
// an answer, as with a host that does not answer at all.
class SilentListener
{
public:
    SilentListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), len);
        ::listen(m_fd, 0);
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        for (int i = 0; i < 3; ++i) {
            const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(c, reinterpret_cast<sockaddr *>(&a), len);
            m_fillers << c;
        }
    }
    ~SilentListener()
    {
        for (int c : qAsConst(m_fillers))
            ::close(c);
        ::close(m_fd);
    }
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
    QList<int> m_fillers;
};

} // namespace

class TestNetworkPort : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void carriesEveryByteBothWays_data();
    void carriesEveryByteBothWays();
    void settingsReachTheLine_data();
    void settingsReachTheLine();
    void unconfirmedLineChangeKeepsThePort();
    void rawPortHasNoSettingsOrLines();
    void failuresSayWhy_data();
    void failuresSayWhy();
    void serialAssistantWorksThroughARemotePort();
    void droppedConnectionIsARemovalAndReopens();
    void typedNamesAreRememberedAndOfferedAgain();
    void connectingCanBeCancelled();

private:
    QTemporaryDir m_dir;
    PtyBoard *m_board = nullptr;
    Ser2NetServer *m_server = nullptr;
    ScriptedDialogs *m_dialogs = nullptr;
};

void TestNetworkPort::init()
{
    m_board = new PtyBoard(m_dir.filePath(QStringLiteral("board")));
    QVERIFY(m_board->plug());
    m_server = new Ser2NetServer;
    // Line 0 over RFC 2217, line 1 raw, both to the same board; line 2 to a device that is not there.
    QVERIFY2(m_server->start({{m_board->path(), true},
                              {m_board->path(), false},
                              {m_dir.filePath(QStringLiteral("absent")), true}}),
             qPrintable(m_server->error()));
    m_dialogs = new ScriptedDialogs;
}

void TestNetworkPort::cleanup()
{
    delete m_dialogs;
    delete m_server;
    delete m_board;
    m_dialogs = nullptr;
    m_server = nullptr;
    m_board = nullptr;
}

void TestNetworkPort::carriesEveryByteBothWays_data()
{
    QTest::addColumn<int>("line");
    QTest::newRow("rfc2217") << 0;
    QTest::newRow("socket") << 1;
}

void TestNetworkPort::carriesEveryByteBothWays()
{
    QFETCH(int, line);
    SerialPort port;
    QVERIFY2(openAndWait(port, m_server->url(line)), qPrintable(port.lastOpenFailure().reason));
    QVERIFY(port.isOpen() && !port.isOpening());

    const QByteArray sent = everyByte(8);
    QCOMPARE(port.write(sent), qint64(sent.size()));
    QCOMPARE(m_board->read(sent.size(), 5000), sent);

    QVERIFY(m_board->write(sent));
    QByteArray got;
    QTRY_VERIFY_WITH_TIMEOUT((got += drain(port)).size() >= sent.size(), 5000);
    QCOMPARE(got, sent);
    port.close();
    QVERIFY(!port.isOpen());
}

void TestNetworkPort::settingsReachTheLine_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<speed_t>("speed");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("stopBits");
    QTest::newRow("57600 7E2") << 57600 << speed_t(B57600) << 7 << 2 << 2;
    QTest::newRow("9600 8O1") << 9600 << speed_t(B9600) << 8 << 1 << 0;
    QTest::newRow("230400 5N1") << 230400 << speed_t(B230400) << 5 << 0 << 0;
}

void TestNetworkPort::settingsReachTheLine()
{
    QFETCH(int, baud);
    QFETCH(speed_t, speed);
    QFETCH(int, dataBits);
    QFETCH(int, parity);
    QFETCH(int, stopBits);
    SerialPort port;
    port.setBaudRate(baud);
    port.setDataBits(dataBits);
    port.setParity(parity);
    port.setStopBits(stopBits);
    QVERIFY2(openAndWait(port, m_server->url(0)), qPrintable(port.lastOpenFailure().reason));

    // The rate and the stop bits show on the pty; Linux's pty driver keeps every pty at 8 bits
    // without parity, so those two are checked in what ser2net confirms it set.
    QTRY_COMPARE_WITH_TIMEOUT(speedOf(*m_board), speed, 3000);
    QCOMPARE(bool(lineOf(*m_board).c_cflag & CSTOPB), stopBits == 2);
    QTRY_COMPARE(port.networkPort()->confirmedSettings().baudRate, baud);
    QTRY_COMPARE(port.networkPort()->confirmedSettings().dataBits, dataBits);
    QTRY_COMPARE(port.networkPort()->confirmedSettings().parity, parity);
    QTRY_COMPARE(port.networkPort()->confirmedSettings().stopBits, stopBits);

    // A change while open goes out at once.
    port.setBaudRate(19200);
    port.setStopBits(stopBits == 2 ? 0 : 2);
    QTRY_COMPARE_WITH_TIMEOUT(speedOf(*m_board), speed_t(B19200), 3000);
    QTRY_COMPARE(bool(lineOf(*m_board).c_cflag & CSTOPB), stopBits != 2);
}

void TestNetworkPort::unconfirmedLineChangeKeepsThePort()
{
    SerialPort port;
    QVERIFY(openAndWait(port, m_server->url(0)));
    QSignalSpy unconfirmed(&port, &SerialPort::lineNotConfirmed);
    // ser2net over a pty cannot set DTR and does not answer.
    QVERIFY(port.setOutputLine(OutputLine::Dtr, true));
    QVERIFY(unconfirmed.wait(NetworkPort::kConfirmMs * 3));
    QCOMPARE(unconfirmed.at(0).at(0).toString(), QStringLiteral("DTR"));
    QVERIFY(port.isOpen());
    // Data and settings still pass.
    port.setBaudRate(38400);
    QTRY_COMPARE_WITH_TIMEOUT(speedOf(*m_board), speed_t(B38400), 3000);
    QCOMPARE(port.write("still here"), qint64(10));
    QCOMPARE(m_board->read(10), QByteArray("still here"));
}

void TestNetworkPort::rawPortHasNoSettingsOrLines()
{
    SerialPort port;
    QVERIFY(openAndWait(port, m_server->url(1)));
    QVERIFY(!port.setOutputLine(OutputLine::Rts, true));
    QVERIFY(port.lastLineError().contains(QLatin1String("socket://")));
    QVERIFY(!port.setFlowControl(1));
    QSignalSpy unreadable(&port, &SerialPort::linesUnreadable);
    port.pollLines();
    QCOMPARE(unreadable.count(), 1);
    QVERIFY(unreadable.at(0).at(0).toString().contains(QLatin1String("socket://")));
    // No Telnet: a 0xFF goes out as it is.
    QCOMPARE(port.write("\xFF\x01"), qint64(2));
    QCOMPARE(m_board->read(2), QByteArray("\xFF\x01"));
}

void TestNetworkPort::failuresSayWhy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason"); // a part of what the user is told
    const quint16 closed = Ser2NetServer::freePort();
    QTest::newRow("refused") << QStringLiteral("rfc2217://127.0.0.1:%1").arg(closed)
                             << QStringLiteral("refused");
    QTest::newRow("refused, IPv6") << QStringLiteral("socket://[::1]:%1").arg(closed)
                                   << QStringLiteral("refused");
    // A name the resolver turns down itself (a label longer than 63 characters): no query leaves
    // the machine.
    QTest::newRow("unresolvable")
        << QStringLiteral("rfc2217://%1.invalid:4000").arg(QString(64, QLatin1Char('a')))
        << QStringLiteral("host not found");
    QTest::newRow("no answer") << QStringLiteral("rfc2217://127.0.0.1:%1") << QStringLiteral("超时");
    // ser2net's raw port: no Telnet answer ever comes.
    QTest::newRow("not RFC 2217") << QStringLiteral("rfc2217://127.0.0.1:%2") << QStringLiteral("RFC 2217");
    // ser2net takes the option, cannot open its device, says why and hangs up.
    QTest::newRow("device missing on the server")
        << QStringLiteral("rfc2217://127.0.0.1:%3") << QStringLiteral("Device open failure");
    QTest::newRow("no port") << QStringLiteral("rfc2217://127.0.0.1")
                             << QStringLiteral("rfc2217://主机:端口");
    QTest::newRow("bad IPv6") << QStringLiteral("socket://[::zz]:4000") << QStringLiteral("[::1]");
}

void TestNetworkPort::failuresSayWhy()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    SilentListener silent;
    name = name.replace(QLatin1String("%1"), QString::number(silent.port()))
               .replace(QLatin1String("%2"), QString::number(m_server->port(1)))
               .replace(QLatin1String("%3"), QString::number(m_server->port(2)));
    SerialPort port;
    QVERIFY(!openAndWait(port, name, NetworkPort::kConnectTimeoutMs + 3000));
    QVERIFY(!port.isOpen() && !port.isOpening());
    const QString said = port.lastOpenFailure().reason;
    QVERIFY2(said.contains(reason, Qt::CaseInsensitive), qPrintable(said));
}

void TestNetworkPort::serialAssistantWorksThroughARemotePort()
{
    PortLists lists;
    UartTab tab(&lists);
    tab.show();
    auto *box = tab.findChild<QComboBox *>(QStringLiteral("uart_portBox"));
    auto *button = tab.findChild<QPushButton *>(QStringLiteral("uart_OpenCloseButton"));
    QVERIFY(box->isEditable());

    // A refused connection says so, with the reason.
    box->setEditText(QStringLiteral("rfc2217://127.0.0.1:%1").arg(Ser2NetServer::freePort()));
    button->click();
    QTRY_COMPARE(m_dialogs->messages().size(), 1);
    QVERIFY(m_dialogs->messages().at(0).startsWith(QStringLiteral("打开端口失败")));
    QVERIFY(m_dialogs->messages().at(0).contains(QLatin1String("refused"), Qt::CaseInsensitive));
    QCOMPARE(button->text(), QStringLiteral("打开串口"));
    QVERIFY(box->isEnabled());

    box->setEditText(m_server->url(0));
    button->click();
    QTRY_VERIFY(tab.portGroup()->isOpen());
    QCOMPARE(button->text(), QStringLiteral("关闭串口"));
    // The typed name is offered from now on, and stays through a refresh of the lists.
    lists.refresh();
    QVERIFY(box->findText(m_server->url(0)) >= 0);
    QCOMPARE(box->currentText(), m_server->url(0));

    QVERIFY(m_board->write("hello from the board\r\n"));
    auto *area = tab.findChild<QPlainTextEdit *>(QStringLiteral("uart_recvEdit"));
    QTRY_VERIFY(area->toPlainText().contains(QLatin1String("hello from the board")));

    tab.findChild<QPlainTextEdit *>(QStringLiteral("uart_sendEdit"))->setPlainText(QStringLiteral("AT"));
    tab.findChild<QPushButton *>(QStringLiteral("uart_sendButton"))->click();
    QVERIFY(m_board->read(2).startsWith("AT"));

    // The far end cannot set DTR: the line controls say so and the port goes on.
    auto *status = tab.findChild<QLabel *>(QStringLiteral("uart_linesStatus"));
    tab.findChild<QCheckBox *>(QStringLiteral("uart_dtrCheck"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(status->isVisible() && status->text().contains(QLatin1String("DTR")), 3000);
    QVERIFY(tab.portGroup()->isOpen());
    QCOMPARE(m_dialogs->messages().size(), 1);

    button->click();
    QVERIFY(!tab.portGroup()->isOpen());
    QCOMPARE(button->text(), QStringLiteral("打开串口"));
}

void TestNetworkPort::droppedConnectionIsARemovalAndReopens()
{
    PortLists lists;
    UartTab tab(&lists);
    tab.show();
    auto *box = tab.findChild<QComboBox *>(QStringLiteral("uart_portBox"));
    tab.findChild<QCheckBox *>(QStringLiteral("uart_iserror_check"))->setChecked(false);
    tab.findChild<QCheckBox *>(QStringLiteral("uart_is_relink_check"))->setChecked(true);
    box->setEditText(m_server->url(0));
    tab.findChild<QPushButton *>(QStringLiteral("uart_OpenCloseButton"))->click();
    QTRY_VERIFY(tab.portGroup()->isOpen());

    const quint16 port = m_server->port(0);
    m_server->stop();
    QTRY_VERIFY(!tab.portGroup()->isOpen());
    QVERIFY(tab.portGroup()->portLost());
    QCOMPARE(m_dialogs->messages(), QStringList{QStringLiteral("端口已卸载！")});

    // While the server is away the one-second step tries quietly; once it is back, it reopens.
    tab.tick();
    QTRY_VERIFY(!tab.portGroup()->port()->isOpening());
    QVERIFY(!tab.portGroup()->isOpen());
    QVERIFY2(m_server->start({{m_board->path(), true, port}}), qPrintable(m_server->error()));
    QTRY_VERIFY_WITH_TIMEOUT((tab.tick(), tab.portGroup()->isOpen()), 10000);
    QCOMPARE(m_dialogs->messages().size(), 1);
    QVERIFY(m_board->write("back"));
    auto *area = tab.findChild<QPlainTextEdit *>(QStringLiteral("uart_recvEdit"));
    QTRY_VERIFY(area->toPlainText().contains(QLatin1String("back")));
}

void TestNetworkPort::typedNamesAreRememberedAndOfferedAgain()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pelmora.conf"));
    const QString typo = QStringLiteral("rfc2217://127.0.0.1:%1").arg(Ser2NetServer::freePort());
    // A board for each port opened: ser2net lets a device go a moment after its client has gone.
    PtyBoard b0(dir.filePath(QStringLiteral("b0"))), b1(dir.filePath(QStringLiteral("b1"))),
        b2(dir.filePath(QStringLiteral("b2")));
    QVERIFY(b0.plug() && b1.plug() && b2.plug());
    Ser2NetServer server;
    QVERIFY2(server.start({{b0.path(), true}, {b1.path(), false}, {b2.path(), true}}),
             qPrintable(server.error()));
    {
        SettingsStore store(file);
        PortLists lists;
        UartTab uart(&lists, &store);
        GsmTab gsm(&lists, &store);
        auto *uartBox = uart.findChild<QComboBox *>(QStringLiteral("uart_portBox"));
        auto *gsmBox = gsm.findChild<QComboBox *>(QStringLiteral("gsm_portBox"));
        QVERIFY(gsmBox->isEditable());
        // A name that did not open is not offered.
        uartBox->setEditText(typo);
        uart.findChild<QPushButton *>(QStringLiteral("uart_OpenCloseButton"))->click();
        QTRY_COMPARE(m_dialogs->messages().size(), 1);
        QCOMPARE(uartBox->findText(typo), -1);
        for (int line : {1, 0}) {
            uartBox->setEditText(server.url(line));
            uart.findChild<QPushButton *>(QStringLiteral("uart_OpenCloseButton"))->click();
            QTRY_VERIFY(uart.portGroup()->isOpen());
            uart.portGroup()->toggle();
        }
        gsmBox->setEditText(server.url(2));
        gsm.findChild<QPushButton *>(QStringLiteral("gsm_OpenCloseButton"))->click();
        QTRY_VERIFY(gsm.portGroup()->isOpen());
        QVERIFY(store.save());
    }
    SettingsStore store(file);
    PortLists lists;
    UartTab uart(&lists, &store);
    GsmTab gsm(&lists, &store);
    auto *uartBox = uart.findChild<QComboBox *>(QStringLiteral("uart_portBox"));
    auto *gsmBox = gsm.findChild<QComboBox *>(QStringLiteral("gsm_portBox"));
    // Each list offers its own, the last one used first and chosen.
    QCOMPARE(uartBox->currentText(), server.url(0));
    QVERIFY(uartBox->findText(server.url(0)) < uartBox->findText(server.url(1)));
    QCOMPARE(uartBox->findText(typo), -1);
    QCOMPARE(gsmBox->currentText(), server.url(2));
    QCOMPARE(gsmBox->findText(server.url(0)), -1);
    QVERIFY(gsmBox->toolTip().contains(QLatin1String("127.0.0.1")));
}

void TestNetworkPort::connectingCanBeCancelled()
{
    SilentListener silent;
    PortLists lists;
    UartTab uart(&lists);
    auto *box = uart.findChild<QComboBox *>(QStringLiteral("uart_portBox"));
    auto *button = uart.findChild<QPushButton *>(QStringLiteral("uart_OpenCloseButton"));
    auto *send = uart.findChild<QPushButton *>(QStringLiteral("uart_sendButton"));
    QSignalSpy states(uart.portGroup(), &SerialPortGroup::portStateChanged);
    box->setEditText(QStringLiteral("rfc2217://127.0.0.1:%1").arg(silent.port()));
    button->click();
    // Connecting: nothing of the open port yet, the settings wait, the button ends the attempt.
    QVERIFY(uart.portGroup()->port()->isOpening());
    QCOMPARE(button->text(), QStringLiteral("取消连接"));
    QVERIFY(!box->isEnabled());
    QVERIFY(!send->isEnabled());
    QCOMPARE(states.count(), 0);
    QTest::qWait(300);
    button->click();
    QVERIFY(!uart.portGroup()->port()->isOpening());
    QVERIFY(!uart.portGroup()->isOpen());
    QCOMPARE(button->text(), QStringLiteral("打开串口"));
    QVERIFY(box->isEnabled());
    QCOMPARE(states.count(), 0);
    // No late word of the attempt that was ended.
    QTest::qWait(NetworkPort::kConnectTimeoutMs + 500);
    QVERIFY(m_dialogs->messages().isEmpty());
    QVERIFY(!uart.portGroup()->isOpen());
}

int main(int argc, char **argv)
{
    if (Ser2NetServer::binary().isEmpty()) {
        std::printf("SKIP: ser2net is not installed (scripts/deps.sh installs it)\n");
        return 77;
    }
    QApplication app(argc, argv);
    TestNetworkPort test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_networkport.moc"
