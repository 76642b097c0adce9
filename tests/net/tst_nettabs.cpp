// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/answerpanel.h"
#include "common/checksum.h"
#include "common/ciplineedit.h"
#include "common/conversions.h"
#include "common/hostlineedit.h"
#include "common/mytcpserver.h"
#include "common/receiveview.h"
#include "loopback.h"
#include "messagearea.h"
#include "scripteddialogs.h"
#include "slowdown.h"
#include "tools/net/netlog.h"
#include "tools/net/nettab.h"
#include "tools/net/tcpclienttab.h"
#include "tools/net/tcpservertab.h"
#include "tools/net/udptab.h"
#include "udpdrops.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSslSocket>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <set>

using ClientPtr = std::unique_ptr<QTcpSocket>;

namespace {

// Matches the two-digit clock stamp that ends each paragraph head. It is always joined into an
// anchored pattern, so it must cover the whole stamp and nothing after it.
const QString kTime = QStringLiteral("\\d\\d:\\d\\d:\\d\\d");
// The server page's templates put two spaces before the time; a rich-text view shows one.
const QString kGap = QStringLiteral("  ?");

// The colour of a paragraph's first character, as its markup named it.
QColor colourOf(QTextEdit *area, int paragraph)
{
    // Paragraph 0 is the document's first block. For paragraph 2 the loop calls next() twice. The
    // loop also stops if the document has fewer blocks than asked for.
    QTextBlock b = area->document()->begin();
    for (int i = 0; i < paragraph && b.isValid(); ++i)
        b = b.next();
    // Reads the foreground colour from the character format of the block's first fragment. Tests
    // compare it with the colour name the page wrote into its markup, such as SteelBlue, Blue or
    // Green.
    return b.begin().fragment().charFormat().foreground().color();
}

// Wraps the pattern in anchors, so the whole text must match and not just part of it. On a
// mismatch the failure message shows the actual text, then "  !~  ", then the pattern.
void matches(const QString &actual, const QString &pattern)
{
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    QVERIFY2(re.match(actual).hasMatch(), qPrintable(actual + QStringLiteral("  !~  ") + pattern));
}

QString quoted(const QString &text)
{
    return QRegularExpression::escape(text);
}

} // namespace

// Each private slot is a Qt Test case, and a slot ending in _data supplies the rows for the slot
// of the same name. init and cleanup run around every case, so each case gets a fresh NetTab and
// ScriptedDialogs and no state carries from one case to the next.
class TestNetTabs : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // Checks the widget tree and the default values a fresh NetTab shows before any click.
    void pagesAndDefaults();

    // TCP server page
    void serverNoticesAndTargets();
    void serverListenFailureIsReported();
    void serverShowsReceivedData_data();
    void serverShowsReceivedData();
    void serverSendsToOneClient_data();
    void serverSendsToOneClient();
    void checksumOnSend_data();
    void checksumOnSend();
    void serverBroadcastReachesEveryClient();
    void serverEmptySendAreaSendsNothing();
    void serverStopWithClientsConnected();
    void serverShowsTheNewestPartOfAHugeMessage_data();
    void serverShowsTheNewestPartOfAHugeMessage();

    // TCP client page
    void clientConnectsAndExchanges_data();
    void clientConnectsAndExchanges();
    void clientRefusedConnection();
    void clientServerCloses();
    void clientLateConnectionIsShown();
    void clientDisconnectWithBytesStillToWrite_data();
    void clientDisconnectWithBytesStillToWrite();

    void peerThatNeverReadsIsBounded_data();
    void peerThatNeverReadsIsBounded();

    // UDP page
    void udpSelfSend();
    void udpTargetHistory();
    void udpDatagramsAreSeparateLines_data();
    void udpDatagramsAreSeparateLines();
    void udpHexMarker();
    void udpPortInUse();
    void udpFloodKeepsTheNewestParagraphs_data();
    void udpFloodKeepsTheNewestParagraphs();
    void udpFloodFromAnotherProcessKeepsTheWindowServedAndCountsEveryDatagram();

    // Auto-answer rules
    void serverAnswersTheClientTheMatchCameFrom();
    void clientAnswersTheServer();
    void udpAnswersTheSender();
    void pagesAnsweringEachOtherStayWithinTheBound();
    // IPv6, names, multicast and broadcast
    void serverTakesIPv6ClientsAndShowsItsAddresses();
    void clientReachesAddressesAndNames_data();
    void clientReachesAddressesAndNames();
    void nameThatDoesNotResolve();
    void hostFieldsTakeWhatAHostCanBe_data();
    void hostFieldsTakeWhatAHostCanBe();
    void udpExchangesOverIPv6();
    void udpJoinsAMulticastGroup();
    void udpRefusesAGroupThatIsNone();
    void udpSendsToTheLoopbackBroadcast();

private:
    // Switches the page's rules on with the given ones.
    AnswerPanel *answerWith(QWidget *page, const char *prefix, const QVector<AnswerRule> &rules);
    // Looks a descendant up by object name and exact type. A miss calls qFatal, which aborts the
    // whole run rather than failing one case, so a renamed widget stops everything at the first
    // lookup.
    template <class T> T *child(QWidget *page, const char *name)
    {
        T *w = page->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    // Starts the server page on a free port; returns the port.
    quint16 listen();
    // Connects a loopback client to the server page and returns it only once the page has listed
    // it; see the definition.
    ClientPtr connectToServerPage(quint16 port);
    QWidget *serverPage() const { return m_net->tcpServerTab(); }
    QWidget *clientPage() const { return m_net->tcpClientTab(); }
    QWidget *udpPage() const { return m_net->udpTab(); }

    // Owned by the test object: created in init and deleted in cleanup for every case.
    NetTab *m_net = nullptr;
    ScriptedDialogs *m_dialogs = nullptr;
};

// ScriptedDialogs is created before the NetTab and deleted after it in cleanup. Showing the tab
// makes the pages live widgets for the clicks and key presses the cases send.
void TestNetTabs::init()
{
    m_dialogs = new ScriptedDialogs;
    m_net = new NetTab;
    m_net->show();
}

// Deletes in the reverse order of init: the NetTab goes before the ScriptedDialogs it was created
// after.
void TestNetTabs::cleanup()
{
    delete m_net;
    delete m_dialogs;
}

// Checks three pages in a fixed order with the server page current. It also checks the default
// ports (6000 for the TCP pages and the UDP local port, 6001 for the UDP target), a link limit of
// 10 out of a maximum of 99, and a target list that holds only the broadcast entry.
void TestNetTabs::pagesAndDefaults()
{
    auto *tabs = m_net->findChild<QTabWidget *>(QStringLiteral("tabWidget_4"));
    QVERIFY(tabs);
    QCOMPARE(m_net->objectName(), QStringLiteral("tab_11"));
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), QStringLiteral("TCP服务器"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("TCP客户端"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("UDP"));
    QCOMPARE(tabs->currentIndex(), 0);

    // GetLocalIP must give an IPv4 address; every page that shows the local address is compared
    // with it below.
    const QString local = GetLocalIP();
    QVERIFY(QHostAddress(local).protocol() == QAbstractSocket::IPv4Protocol);
    // The server page shows the local address in a CIPLineEdit. Every child widget of that field
    // is disabled, so the user cannot edit it.
    auto *ipS = child<CIPLineEdit>(serverPage(), "tcp_ip_s");
    QCOMPARE(ipS->text(), QHostAddress(local).toString());
    for (QWidget *w : ipS->findChildren<QWidget *>())
        QVERIFY(!w->isEnabled());
    QCOMPARE(child<QSpinBox>(serverPage(), "tcp_port_s")->value(), 6000);
    QCOMPARE(child<QSpinBox>(serverPage(), "tcp_link_maxnum")->value(), 10);
    QCOMPARE(child<QSpinBox>(serverPage(), "tcp_link_maxnum")->maximum(), 99);
    QCOMPARE(child<QPushButton>(serverPage(), "tcp_server_link")->text(), QStringLiteral("监听"));
    auto *targets = child<QComboBox>(serverPage(), "cboxClient");
    QCOMPARE(targets->count(), 1);
    QCOMPARE(targets->itemText(0), QStringLiteral("广播"));
    // The broadcast entry carries data 0. A client entry carries the server's ID for that client,
    // as serverNoticesAndTargets checks.
    QCOMPARE(targets->itemData(0).toInt(), 0);
    // The server's send button is enabled even before listening, while the UDP send button below
    // stays disabled until a port is opened.
    QVERIFY(child<QPushButton>(serverPage(), "tcp_server_send")->isEnabled());

    QCOMPARE(child<HostLineEdit>(clientPage(), "tcp_ip_c")->text(), local);
    QCOMPARE(child<QSpinBox>(clientPage(), "tcp_port_c")->value(), 6000);
    QCOMPARE(child<QPushButton>(clientPage(), "tcp_client_link")->text(), QStringLiteral("连接"));

    QCOMPARE(child<CIPLineEdit>(udpPage(), "udp_ip_c")->text(), local);
    QCOMPARE(child<HostLineEdit>(udpPage(), "udp_ip_d")->text(), local);
    QCOMPARE(child<QSpinBox>(udpPage(), "udp_port_c")->value(), 6000);
    QCOMPARE(child<QSpinBox>(udpPage(), "udp_port_d")->value(), 6001);
    QCOMPARE(child<QPushButton>(udpPage(), "udp_link")->text(), QStringLiteral("打开"));
    QVERIFY(!child<QPushButton>(udpPage(), "udp_send")->isEnabled());
}

// ---- TCP server page --------------------------------------------------------------------------

quint16 TestNetTabs::listen()
{
    // Takes a free TCP port from the loopback helper, puts it in the port box and clicks the link
    // button. The port is returned whether or not listening worked; callers find out from what
    // follows.
    const quint16 port = loopback::freeTcpPort();
    child<QSpinBox>(serverPage(), "tcp_port_s")->setValue(port);
    QTest::mouseClick(child<QPushButton>(serverPage(), "tcp_server_link"), Qt::LeftButton);
    return port;
}

// Counts the target list before connecting, then waits up to 3 s for it to grow. This ensures the
// page has taken the connection before the caller goes on.
ClientPtr TestNetTabs::connectToServerPage(quint16 port)
{
    auto *targets = child<QComboBox>(serverPage(), "cboxClient");
    const int before = targets->count();
    ClientPtr client = loopback::connectTo(port);
    // Returns null in two cases: the connection itself failed, or the page never listed it in
    // time. Callers check for null with QVERIFY.
    if (client && !QTest::qWaitFor([&] { return targets->count() > before; }, 3000))
        return nullptr;
    return client;
}

// Covers the notices and the target list: the button text flips once listening, and the first
// paragraph is the success notice in SteelBlue.
void TestNetTabs::serverNoticesAndTargets()
{
    auto *log = child<QTextEdit>(serverPage(), "txtDataServer");
    auto *targets = child<QComboBox>(serverPage(), "cboxClient");
    const quint16 port = listen();
    QCOMPARE(child<QPushButton>(serverPage(), "tcp_server_link")->text(), QStringLiteral("停止"));
    QCOMPARE(lastParagraph(log), QStringLiteral("监听成功"));
    QCOMPARE(colourOf(log, 0), QColor(QStringLiteral("SteelBlue")));

    ClientPtr a = connectToServerPage(port);
    ClientPtr b = connectToServerPage(port);
    QVERIFY(a && b);
    // The page names a client by the client's own address and port, which is how the server sees
    // that peer.
    const QString aText = QStringLiteral("127.0.0.1:%1").arg(a->localPort());
    const QString bText = QStringLiteral("127.0.0.1:%1").arg(b->localPort());
    QCOMPARE(targets->count(), 3);
    QCOMPARE(targets->itemText(1), aText);
    QCOMPARE(targets->itemText(2), bText);
    // Item data follows the server's client IDs in connection order. With IDs {3, 4}, item 1 would
    // carry 3 and item 2 would carry 4.
    const QList<int> ids = m_net->tcpServerTab()->server()->clientIDs();
    QCOMPARE(targets->itemData(1).toInt(), ids.at(0));
    QCOMPARE(targets->itemData(2).toInt(), ids.at(1));
    QStringList p = paragraphs(log);
    // The two online notices are the last two paragraphs, client a's first. Each has the peer in
    // brackets, then kGap, then the clock stamp.
    matches(p.at(p.size() - 2), quoted("上线通知:[" + aText + "]") + kGap + kTime);
    matches(p.last(), quoted("上线通知:[" + bText + "]") + kGap + kTime);

    // Only a's entry leaves the list; b moves up from index 2 to index 1, and an offline notice
    // for a is the newest paragraph.
    a->disconnectFromHost();
    QTRY_COMPARE(targets->count(), 2);
    QCOMPARE(targets->itemText(1), bText);
    matches(lastParagraph(log), quoted("下线通知:[" + aText + "]") + kGap + kTime);
}

void TestNetTabs::serverListenFailureIsReported()
{
    // Holds a port on every IPv4 address, so the page's attempt to listen on the same port fails.
    QTcpServer squatter;
    QVERIFY(squatter.listen(QHostAddress::AnyIPv4, 0));
    child<QSpinBox>(serverPage(), "tcp_port_s")->setValue(squatter.serverPort());
    QTest::mouseClick(child<QPushButton>(serverPage(), "tcp_server_link"), Qt::LeftButton);
    QCOMPARE(child<QPushButton>(serverPage(), "tcp_server_link")->text(), QStringLiteral("监听"));
    QVERIFY(!m_net->tcpServerTab()->server()->isListening());
    const QString line = lastParagraph(child<QTextEdit>(serverPage(), "txtDataServer"));
    // The failure prefix is 8 characters long, counting its comma and colon. The length check
    // ensures a reason follows it.
    QVERIFY2(line.startsWith(QStringLiteral("监听失败,原因:")) && line.size() > 8, qPrintable(line));
    // Whatever follows the 8-character prefix must be exactly the server's own errorString.
    QCOMPARE(line.mid(8), m_net->tcpServerTab()->server()->errorString());
}

void TestNetTabs::serverShowsReceivedData_data()
{
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");

    // In text mode a CR LF pair shows as a single line break; in hex mode the same bytes show as
    // "0D 0A".
    QTest::newRow("text, CR LF is a break") << false << QByteArray("AB\r\n") << "AB\n";
    QTest::newRow("hex, CR LF as bytes") << true << QByteArray("AB\r\n") << "41 42 0D 0A";
    // The length 3 must be given; without it the literal would end at the zero byte. Text mode
    // shows only what comes before the zero, while hex mode shows all three bytes.
    QTest::newRow("text stops at a zero byte") << false << QByteArray("A\0B", 3) << "A";
    QTest::newRow("hex shows the zero byte") << true << QByteArray("A\0B", 3) << "41 00 42";
    QTest::newRow("lone LF is a break") << false << QByteArray("a\nb") << "a\nb";
    // Received markup and %1 must appear as typed. They must not be rendered as rich text or used
    // as an argument placeholder.
    QTest::newRow("markup is shown as text")
        << false << QByteArray("<b>bold</b> &amp; <font color=red>x</font> %1")
        << "<b>bold</b> &amp; <font color=red>x</font> %1";
    // The two GB18030 characters arrive as four bytes and must show as the two characters.
    QTest::newRow("GB18030 text") << false << QByteArray("\xD6\xD0\xCE\xC4") << QStringLiteral("中文");
}

// Each received read becomes one paragraph: a head line (the peer in brackets, the gap, the clock
// stamp and, in hex mode, " HEX"), then the body.
void TestNetTabs::serverShowsReceivedData()
{
    QFETCH(bool, hex);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);

    auto *log = child<QTextEdit>(serverPage(), "txtDataServer");
    child<QCheckBox>(serverPage(), "ckHexReceiveServer")->setChecked(hex);
    const quint16 port = listen();
    ClientPtr client = connectToServerPage(port);
    QVERIFY(client);
    // The paragraph count is taken after connecting, so the online notice is already in it and the
    // data must add exactly one.
    const int before = paragraphs(log).size();
    client->write(bytes);
    QTRY_COMPARE(paragraphs(log).size(), before + 1);
    const QString head = quoted(QStringLiteral("[127.0.0.1:%1]").arg(client->localPort())) + kGap + kTime +
                         (hex ? QStringLiteral(" HEX") : QString());
    const QString line = lastParagraph(log);
    // section(..., 0, 0) keeps only the head. section(..., 1) with no end keeps everything after
    // the first line break, so a body with its own line breaks stays whole.
    matches(line.section(QLatin1Char('\n'), 0, 0), head);
    QCOMPARE(line.section(QLatin1Char('\n'), 1).trimmed(), shown.trimmed());
    // Received data is drawn in Blue, unlike the SteelBlue notices and the Green echoes of sent
    // data.
    QCOMPARE(colourOf(log, before), QColor(QStringLiteral("Blue")));
}

void TestNetTabs::serverSendsToOneClient_data()
{
    QTest::addColumn<bool>("hexSend");
    QTest::addColumn<bool>("hexShow");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("onWire");
    QTest::addColumn<QString>("echo");

    // A typed line break goes out as CR LF. A hex-mode send parses "41 42" into the two bytes
    // "AB", and the echo follows the receive-hex box, not the send-hex box.
    QTest::newRow("lines go out with CR LF") << false << false << "a\nb" << QByteArray("a\r\nb") << "a\nb";
    QTest::newRow("hex out, text echo") << true << false << "41 42" << QByteArray("AB") << "AB";
    QTest::newRow("hex out, hex echo") << true << true << "41 42" << QByteArray("AB") << "41 42";
    QTest::newRow("text out, hex echo") << false << true << "a\nb" << QByteArray("a\r\nb") << "61 0D 0A 62";
    QTest::newRow("markup echoed as text")
        << false << false << "<i>&lt;" << QByteArray("<i>&lt;") << "<i>&lt;";
    QTest::newRow("GB18030 out") << false << false << QStringLiteral("中文") << QByteArray("\xD6\xD0\xCE\xC4")
                                 << QStringLiteral("中文");
}

void TestNetTabs::serverSendsToOneClient()
{
    QFETCH(bool, hexSend);
    QFETCH(bool, hexShow);
    QFETCH(QString, typed);
    QFETCH(QByteArray, onWire);
    QFETCH(QString, echo);

    auto *log = child<QTextEdit>(serverPage(), "txtDataServer");
    auto *area = child<QPlainTextEdit>(serverPage(), "tcp_server_textEdit");
    child<QCheckBox>(serverPage(), "ckHexSendServer")->setChecked(hexSend);
    child<QCheckBox>(serverPage(), "ckHexReceiveServer")->setChecked(hexShow);
    // Clear-after-send is tied to the hexSend column, so across the rows both states of the box
    // are tried. When it is on, the send area is empty afterwards, as the last check shows.
    child<QCheckBox>(serverPage(), "server_send_clean")->setChecked(hexSend); // both ways once each
    const quint16 port = listen();
    ClientPtr target = connectToServerPage(port);
    // A second client that must receive nothing proves the bytes went only to the chosen target.
    // Index 1 is the first client connected.
    ClientPtr bystander = connectToServerPage(port);
    QVERIFY(target && bystander);
    auto *targets = child<QComboBox>(serverPage(), "cboxClient");
    targets->setCurrentIndex(1);

    area->setPlainText(typed);
    QTest::mouseClick(child<QPushButton>(serverPage(), "tcp_server_send"), Qt::LeftButton);
    QCOMPARE(loopback::readFor(target.get(), onWire.size()), onWire);
    // A short wait of 150 ms with nothing read is how the test shows no byte reached the
    // bystander.
    QCOMPARE(loopback::readFor(bystander.get(), 1, 150), QByteArray());

    const QString line = lastParagraph(log);
    // The head of a sent echo is "[local IP:port] To [target] " and then the clock stamp, with one
    // space and no kGap. " HEX" is added only when receive-hex is on.
    const QString head =
        quoted(QStringLiteral("[%1:%2] To [%3] ").arg(GetLocalIP()).arg(port).arg(targets->itemText(1))) +
        kTime + (hexShow ? QStringLiteral(" HEX") : QString());
    matches(line.section(QLatin1Char('\n'), 0, 0), head);
    QCOMPARE(line.section(QLatin1Char('\n'), 1).trimmed(), echo);
    // The echo of a send is drawn in Green.
    QCOMPARE(colourOf(log, paragraphs(log).size() - 1), QColor(QStringLiteral("Green")));
    QCOMPARE(area->toPlainText(), hexSend ? QString() : typed);
}

void TestNetTabs::checksumOnSend_data()
{
    // The page column also selects object names: the checksum box is named "<page>_checksumBox".
    QTest::addColumn<QString>("page"); // the prefix of the page's object names
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("checksum");
    QTest::addColumn<QByteArray>("onWire");

    for (const char *page : {"tcpServer", "tcpClient", "udp"}) {
        // A Modbus RTU read request: the CRC goes low byte first.
        QTest::addRow("%s, hex, CRC-16/MODBUS", page)
            << page << true << "01 03 00 00 00 0A" << int(Checksum::Crc16Modbus)
            << QByteArray("\x01\x03\x00\x00\x00\x0A\xC5\xCD", 8);
        // SUM-8 appends the low byte of the byte sum: 0x41 + 0x42 = 0x83, so "AB" goes out as
        // three bytes.
        QTest::addRow("%s, text, SUM-8", page)
            << page << false << "AB" << int(Checksum::Sum8) << QByteArray("\x41\x42\x83");
        // Typed line breaks are data: the checksum covers them and follows the last byte.
        QTest::addRow("%s, lines, CRC-16/CCITT-FALSE", page)
            << page << false << "a\nb" << int(Checksum::Crc16CcittFalse)
            << withChecksum(Checksum::Crc16CcittFalse, QByteArray("a\r\nb"));
    }
}

void TestNetTabs::checksumOnSend()
{
    QFETCH(QString, page);
    QFETCH(bool, hex);
    QFETCH(QString, typed);
    QFETCH(int, checksum);
    QFETCH(QByteArray, onWire);

    // The page string picks the widget; each page names its boxes and text areas with its own
    // suffix or prefix.
    QWidget *w = page == "tcpServer" ? serverPage() : page == "tcpClient" ? clientPage() : udpPage();
    const char *hexSend = page == "tcpServer"   ? "ckHexSendServer"
                          : page == "tcpClient" ? "ckHexSendClient"
                                                : "ckHexSendUdp";
    const char *receiveHex = page == "tcpServer"   ? "ckHexReceiveServer"
                             : page == "tcpClient" ? "ckHexReceiveClient"
                                                   : "ckHexReceiveUdp";
    const char *prefix = page == "tcpServer" ? "tcp_server_" : page == "tcpClient" ? "tcp_client_" : "udp_";
    auto *box = w->findChild<QComboBox *>(page + "_checksumBox");
    QVERIFY(box);
    // The box holds one entry per Checksum value up to Crc32. Each entry's index equals its enum
    // value, so setCurrentIndex(checksum) below picks that algorithm.
    QCOMPARE(box->count(), int(Checksum::Crc32) + 1);
    QCOMPARE(box->itemText(int(Checksum::None)), QStringLiteral("无"));
    box->setCurrentIndex(checksum);
    child<QCheckBox>(w, hexSend)->setChecked(hex);
    child<QCheckBox>(w, receiveHex)->setChecked(true); // the echo then shows every byte

    // One owner for whichever peer the branch makes: a client of the server page, the socket the
    // client page connected to, or a bound UDP socket.
    std::unique_ptr<QAbstractSocket> peer;
    // Declared after peer, so it is destroyed before peer at the end of the case.
    QTcpServer server;
    if (page == "tcpServer") {
        peer = connectToServerPage(listen());
    } else if (page == "tcpClient") {
        QVERIFY(server.listen(loopback::address(), 0));
        child<HostLineEdit>(w, "tcp_ip_c")->setText("127.0.0.1");
        child<QSpinBox>(w, "tcp_port_c")->setValue(server.serverPort());
        QTest::mouseClick(child<QPushButton>(w, "tcp_client_link"), Qt::LeftButton);
        QTRY_VERIFY(server.hasPendingConnections());
        peer.reset(server.nextPendingConnection());
        // An accepted socket is a child of the QTcpServer. Detaching it leaves unique_ptr as its
        // only owner, so the server's destruction, which happens first, does not delete it too.
        peer->setParent(nullptr);
    } else {
        auto udp = std::make_unique<QUdpSocket>();
        QVERIFY(udp->bind(loopback::address(), 0));
        // The UDP page opens its own free port and sends to the test socket's port on 127.0.0.1.
        child<QSpinBox>(w, "udp_port_c")->setValue(loopback::freeUdpPort());
        QTest::mouseClick(child<QPushButton>(w, "udp_link"), Qt::LeftButton);
        child<HostLineEdit>(w, "udp_ip_d")->setText("127.0.0.1");
        child<QSpinBox>(w, "udp_port_d")->setValue(udp->localPort());
        peer = std::move(udp);
    }
    QVERIFY(peer);

    child<QPlainTextEdit>(w, (QByteArray(prefix) + "textEdit").constData())->setPlainText(typed);
    QTest::mouseClick(child<QPushButton>(w, (QByteArray(prefix) + "send").constData()), Qt::LeftButton);
    // UDP must deliver exactly one datagram holding all the bytes; TCP only needs the same bytes
    // in order.
    if (page == "udp") {
        QCOMPARE(loopback::readDatagrams(static_cast<QUdpSocket *>(peer.get()), 1),
                 QList<QByteArray>{onWire});
    } else {
        QCOMPARE(loopback::readFor(peer.get(), onWire.size()), onWire);
    }
    // The echo is what went out, checksum included.
    auto *log = w->findChild<QTextEdit *>();
    // With receive-hex on, the echo body is the hex text of exactly the bytes on the wire,
    // checksum included.
    QCOMPARE(lastParagraph(log).section(QLatin1Char('\n'), 1).trimmed(), bytes_to_hex_text(onWire).trimmed());
}

// With the target list left on broadcast, one click reaches all three clients but adds a single
// echo paragraph.
void TestNetTabs::serverBroadcastReachesEveryClient()
{
    auto *log = child<QTextEdit>(serverPage(), "txtDataServer");
    const quint16 port = listen();
    std::vector<ClientPtr> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(connectToServerPage(port));
        QVERIFY(clients.back());
    }
    QCOMPARE(child<QComboBox>(serverPage(), "cboxClient")->currentIndex(), 0);
    const int before = paragraphs(log).size();
    child<QPlainTextEdit>(serverPage(), "tcp_server_textEdit")->setPlainText("all");
    QTest::mouseClick(child<QPushButton>(serverPage(), "tcp_server_send"), Qt::LeftButton);
    for (auto &c : clients)
        QCOMPARE(loopback::readFor(c.get(), 3), QByteArray("all"));
    const QStringList p = paragraphs(log);
    QCOMPARE(p.size(), before + 1); // one echo for the whole broadcast
    matches(p.last(),
            quoted(QStringLiteral("[%1:%2] To 广播 ").arg(GetLocalIP()).arg(port)) + kTime + "\nall ?");
}

// A click with an empty send area adds no paragraph and puts no byte on the wire.
void TestNetTabs::serverEmptySendAreaSendsNothing()
{
    auto *log = child<QTextEdit>(serverPage(), "txtDataServer");
    const quint16 port = listen();
    ClientPtr client = connectToServerPage(port);
    const QStringList before = paragraphs(log);
    QTest::mouseClick(child<QPushButton>(serverPage(), "tcp_server_send"), Qt::LeftButton);
    QCOMPARE(paragraphs(log), before);
    QCOMPARE(loopback::readFor(client.get(), 1, 150), QByteArray());
}

// Stopping with two clients connected writes one offline notice per client, in connection order,
// and then the stop notice. The list is reset to broadcast alone, and the send button is disabled.
void TestNetTabs::serverStopWithClientsConnected()
{
    auto *log = child<QTextEdit>(serverPage(), "txtDataServer");
    auto *link = child<QPushButton>(serverPage(), "tcp_server_link");
    const quint16 port = listen();
    ClientPtr a = connectToServerPage(port);
    ClientPtr b = connectToServerPage(port);
    QVERIFY(a && b);
    const int before = paragraphs(log).size();
    QTest::mouseClick(link, Qt::LeftButton);
    const QStringList p = paragraphs(log).mid(before);
    QCOMPARE(p.size(), 3);
    matches(p.at(0), quoted(QStringLiteral("下线通知:[127.0.0.1:%1]").arg(a->localPort())) + kGap + kTime);
    matches(p.at(1), quoted(QStringLiteral("下线通知:[127.0.0.1:%1]").arg(b->localPort())) + kGap + kTime);
    QCOMPARE(p.at(2), QStringLiteral("停止监听成功"));
    QCOMPARE(link->text(), QStringLiteral("监听"));
    QCOMPARE(child<QComboBox>(serverPage(), "cboxClient")->count(), 1);
    QVERIFY(!child<QPushButton>(serverPage(), "tcp_server_send")->isEnabled());
    // The clients see the connection closed from the server side.
    QTRY_COMPARE(a->state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(b->state(), QAbstractSocket::UnconnectedState);
    // connectTo returns null once nothing listens on the port.
    QVERIFY(!loopback::connectTo(port)); // no longer listening

    // The echo of a send while stopped names port 0; the list keeps working after a restart.
    child<QPushButton>(serverPage(), "tcp_server_send")->setEnabled(true);
    child<QPlainTextEdit>(serverPage(), "tcp_server_textEdit")->setPlainText("x");
    QTest::mouseClick(child<QPushButton>(serverPage(), "tcp_server_send"), Qt::LeftButton);
    matches(lastParagraph(log),
            quoted(QStringLiteral("[%1:0] To 广播 ").arg(GetLocalIP())) + kTime + "\nx ?");
}

void TestNetTabs::serverShowsTheNewestPartOfAHugeMessage_data()
{
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("tail"); // what the paragraph shows after its head

    // All rows send at least twice as much as the area shows, so the paragraph must be cut to the
    // newest part.
    const int shown = NetLog::kShownChars;
    // Lines of a device log, much longer than the area in all.
    QString lines;
    // Each line is 36 characters: "L", six zero-padded digits, "-", 26 letters, CR LF. The loop
    // stops once the text holds at least two shown-areas' worth.
    for (int i = 0; lines.size() < 2 * shown; ++i)
        lines += QStringLiteral("L%1-abcdefghijklmnopqrstuvwxyz\r\n").arg(i, 6, 10, QLatin1Char('0'));
    // replace changes linesTail in place: the page shows CR LF as one break, so the expected tail
    // uses LF. This can make it slightly shorter than shown.
    QString linesTail = lines.right(shown);
    QTest::newRow("text lines") << false << lines.toLatin1()
                                << linesTail.replace(QLatin1String("\r\n"), "\n");

    // Characters of one, two and four bytes, so that the cut falls inside a multi-byte character
    // for any cut of the bytes; what is shown starts on a whole character all the same.
    const QString mixed = QStringLiteral("a中b") + QString::fromUcs4(U"\U00020000") + QStringLiteral("文");
    QString gb;
    while (gb.size() < 2 * shown)
        gb += mixed;
    // If the cut lands on the low surrogate at offset 4 of a unit, it moves to offset 5, so the
    // tail starts with "文" and not with half of a pair.
    int from = gb.size() - shown;
    if (gb.at(from).isLowSurrogate())
        ++from;
    QTest::newRow("GB18030 text") << false << text_to_bytes(gb) << gb.mid(from);

    // The bytes are i * 7 truncated to a char, so the values change from byte to byte across the
    // whole buffer.
    QByteArray bytes(3 * shown, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    // Each byte shows as two hex digits and a space, so shown / 3 bytes fill about shown
    // characters. With shown = 300, the 100 newest bytes give 299 characters.
    const QByteArray hexTail = bytes.right(shown / 3).toHex(' ').toUpper();
    QTest::newRow("hex") << true << bytes << QString::fromLatin1(hexTail);
}

void TestNetTabs::serverShowsTheNewestPartOfAHugeMessage()
{
    QFETCH(bool, hex);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, tail);
    // The page reads the whole message at once: it comes as one paragraph.
    QVERIFY(bytes.size() <= myTcpClient::kMaxReadBytes);

    auto *log = child<QTextEdit>(serverPage(), "txtDataServer");
    child<QCheckBox>(serverPage(), "ckHexReceiveServer")->setChecked(hex);
    const quint16 port = listen();
    ClientPtr client = connectToServerPage(port);
    QVERIFY(client);
    const int before = paragraphs(log).size();
    client->write(bytes);
    QTRY_COMPARE(paragraphs(log).size(), before + 1);
    // A pause shows no second paragraph follows from the same message.
    QTest::qWait(200);
    QCOMPARE(paragraphs(log).size(), before + 1);

    const QString line = lastParagraph(log);
    const QString head = quoted(QStringLiteral("[127.0.0.1:%1]").arg(client->localPort())) + kGap + kTime +
                         (hex ? QStringLiteral(" HEX") : QString());
    matches(line.section(QLatin1Char('\n'), 0, 0), head);
    const QString body = line.section(QLatin1Char('\n'), 1);
    const QString shown = body.trimmed();
    const QString expected = tail.trimmed();
    // Finds the first index where shown and expected differ, only to make a failure message useful
    // on texts this long.
    int differAt = 0;
    while (differAt < shown.size() && differAt < expected.size() &&
           shown.at(differAt) == expected.at(differAt))
        ++differAt;
    QVERIFY2(shown == expected,
             qPrintable(QStringLiteral("%1 characters shown, %2 expected, first difference at %3")
                            .arg(shown.size())
                            .arg(expected.size())
                            .arg(differAt)));
    // The whole document stays within the area's character bound after the huge paragraph.
    QVERIFY(log->document()->characterCount() <= NetLog::kAreaChars);
}

// ---- TCP client page --------------------------------------------------------------------------

void TestNetTabs::clientConnectsAndExchanges_data()
{
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QByteArray>("fromServer");
    QTest::addColumn<QString>("shown");

    // Text mode trims the trailing CR LF; hex mode lists all four bytes.
    QTest::newRow("text") << false << QByteArray("OK\r\n") << "OK";
    QTest::newRow("hex") << true << QByteArray("OK\r\n") << "4F 4B 0D 0A";
    QTest::newRow("markup as text") << false << QByteArray("<script>x</script>&") << "<script>x</script>&";
}

// Connects the client page to a local QTcpServer, receives, sends and disconnects. The button
// text, log notices and send button state are checked at each step.
void TestNetTabs::clientConnectsAndExchanges()
{
    QFETCH(bool, hex);
    QFETCH(QByteArray, fromServer);
    QFETCH(QString, shown);

    QTcpServer server;
    QVERIFY(server.listen(loopback::address(), 0));
    auto *log = child<QTextEdit>(clientPage(), "txtDataClient");
    auto *link = child<QPushButton>(clientPage(), "tcp_client_link");
    auto *send = child<QPushButton>(clientPage(), "tcp_client_send");
    child<QCheckBox>(clientPage(), "ckHexReceiveClient")->setChecked(hex);
    child<HostLineEdit>(clientPage(), "tcp_ip_c")->setText("127.0.0.1");
    child<QSpinBox>(clientPage(), "tcp_port_c")->setValue(server.serverPort());
    QTest::mouseClick(link, Qt::LeftButton);
    // Connecting is asynchronous, so the test waits for the button text to change.
    QTRY_COMPARE(link->text(), QStringLiteral("断开"));
    QCOMPARE(lastParagraph(log), QStringLiteral("连接服务器成功"));
    QVERIFY(send->isEnabled());
    QTRY_VERIFY(server.hasPendingConnections());
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());

    peer->write(fromServer);
    // Two paragraphs: the connect notice and then the received data.
    QTRY_COMPARE(paragraphs(log).size(), 2);
    const QString line = lastParagraph(log);
    // The client page's received head is "[server:port] " with one space, unlike the server page's
    // kGap.
    matches(line.section(QLatin1Char('\n'), 0, 0),
            quoted(QStringLiteral("[127.0.0.1:%1] ").arg(server.serverPort())) + kTime +
                (hex ? QStringLiteral(" HEX") : QString()));
    QCOMPARE(line.section(QLatin1Char('\n'), 1).trimmed(), shown);

    child<QPlainTextEdit>(clientPage(), "tcp_client_textEdit")->setPlainText("hi\nthere");
    QTest::mouseClick(send, Qt::LeftButton);
    QCOMPARE(loopback::readFor(peer.get(), 10), QByteArray("hi\r\nthere"));
    // The echo of a client send names the page's own socket address and local port.
    const quint16 localPort = m_net->tcpClientTab()->socket()->localPort();
    matches(lastParagraph(log), quoted(QStringLiteral("[127.0.0.1:%1] ").arg(localPort)) + kTime +
                                    (hex ? QStringLiteral(" HEX\n68 69 0D 0A 74 68 65 72 65 ?")
                                         : QStringLiteral("\nhi\nthere ?")));

    // A user disconnect is reported at once and disables the send button.
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(link->text(), QStringLiteral("连接"));
    QCOMPARE(lastParagraph(log), QStringLiteral("断开连接成功"));
    QVERIFY(!send->isEnabled());
    QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
}

void TestNetTabs::clientRefusedConnection()
{
    auto *log = child<QTextEdit>(clientPage(), "txtDataClient");
    auto *link = child<QPushButton>(clientPage(), "tcp_client_link");
    child<HostLineEdit>(clientPage(), "tcp_ip_c")->setText("127.0.0.1");
    child<QSpinBox>(clientPage(), "tcp_port_c")->setValue(loopback::freeTcpPort());
    QElapsedTimer timer;
    timer.start();
    // The click itself must not block. Two paragraphs follow: first the refusal with the socket's
    // reason, then a bare failure notice no sooner than about 900 ms after the click.
    QTest::mouseClick(link, Qt::LeftButton);
    // The click returns at once; the refusal comes from the socket, the failure after the wait.
    QVERIFY2(timer.elapsed() < 200, qPrintable(QString::number(timer.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(paragraphs(log).size(), 2, 5000);
    const qint64 waited = timer.elapsed();
    const QStringList p = paragraphs(log);
    QCOMPARE(p.at(0), QStringLiteral("连接服务器失败,原因:Connection refused"));
    QCOMPARE(p.at(1), QStringLiteral("连接服务器失败"));
    QCOMPARE(link->text(), QStringLiteral("连接"));
    // The bare failure comes after a wait of at least 900 ms but well before the 5 s limit.
    QVERIFY2(waited >= 900 && waited < 5000, qPrintable(QString::number(waited)));
}

void TestNetTabs::clientServerCloses()
{
    QTcpServer server;
    QVERIFY(server.listen(loopback::address(), 0));
    auto *log = child<QTextEdit>(clientPage(), "txtDataClient");
    auto *link = child<QPushButton>(clientPage(), "tcp_client_link");
    auto *send = child<QPushButton>(clientPage(), "tcp_client_send");
    child<HostLineEdit>(clientPage(), "tcp_ip_c")->setText("127.0.0.1");
    child<QSpinBox>(clientPage(), "tcp_port_c")->setValue(server.serverPort());
    QTest::mouseClick(link, Qt::LeftButton);
    QTRY_COMPARE(link->text(), QStringLiteral("断开"));
    QTRY_VERIFY(server.hasPendingConnections());
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
    peer->disconnectFromHost();

    // When the server closes, the button returns to the connect text and the reason is logged.
    // Unlike a user disconnect, the send button stays enabled.
    QTRY_COMPARE(link->text(), QStringLiteral("连接"));
    QCOMPARE(lastParagraph(log), QStringLiteral("连接服务器失败,原因:The remote host closed the connection"));
    QVERIFY(send->isEnabled());

    // Sending after the loss writes nothing and echoes with no address and port 0.
    child<QPlainTextEdit>(clientPage(), "tcp_client_textEdit")->setPlainText("lost");
    QTest::mouseClick(send, Qt::LeftButton);
    // With no connection, the echo head has an empty address and port 0.
    matches(lastParagraph(log), quoted(QStringLiteral("[:0] ")) + kTime + "\nlost ?");

    // And the page connects again.
    QTest::mouseClick(link, Qt::LeftButton);
    QTRY_COMPARE(link->text(), QStringLiteral("断开"));
}

void TestNetTabs::clientLateConnectionIsShown()
{
    // A listening socket with a full accept queue drops new handshakes; the client retries after
    // a second or more, so the connection completes only after the page has given up waiting.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    // A raw non-blocking socket is used because a listen backlog of 0 is set here directly.
    QVERIFY(fd >= 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QVERIFY(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0);
    QVERIFY(::listen(fd, 0) == 0);
    socklen_t len = sizeof addr;
    // Reads back the address to learn the port the kernel chose.
    QVERIFY(::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0);
    const quint16 port = ntohs(addr.sin_port);
    // One connection waiting to be accepted fills a queue of length 0.
    QTcpSocket filler;
    filler.connectToHost(loopback::address(), port);
    QVERIFY(filler.waitForConnected(3000));

    auto *log = child<QTextEdit>(clientPage(), "txtDataClient");
    auto *link = child<QPushButton>(clientPage(), "tcp_client_link");
    child<HostLineEdit>(clientPage(), "tcp_ip_c")->setText("127.0.0.1");
    child<QSpinBox>(clientPage(), "tcp_port_c")->setValue(port);
    QTest::mouseClick(link, Qt::LeftButton);
    // Waits for either outcome. A system that takes the handshake at once connects; otherwise the
    // page logs the bare failure notice.
    QTRY_VERIFY_WITH_TIMEOUT(link->text() == QStringLiteral("断开") ||
                                 lastParagraph(log) == QStringLiteral("连接服务器失败"),
                             5000);
    // QSKIP leaves the function, so the raw socket is closed before it.
    if (link->text() == QStringLiteral("断开")) {
        ::close(fd);
        QSKIP("the system accepted the handshake at once; no late connection to observe");
    }
    QCOMPARE(lastParagraph(log), QStringLiteral("连接服务器失败"));
    // Make room from now on: take every connection that reaches the queue.
    QTimer drain;
    std::vector<int> accepted;
    // Every 20 ms, accepts until accept4 fails, which on a non-blocking socket means the queue is
    // empty. This lets the retried handshake through.
    connect(&drain, &QTimer::timeout, this, [fd, &accepted] {
        for (int c; (c = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;)
            accepted.push_back(c);
    });
    drain.start(20);
    // The wait shows every paragraph on failure. The page must still switch to connected when the
    // late handshake completes after it has given up.
    QTRY_VERIFY2_WITH_TIMEOUT(link->text() == QStringLiteral("断开"), qPrintable(paragraphs(log).join("|")),
                              15000);
    QCOMPARE(lastParagraph(log), QStringLiteral("连接服务器成功"));
    QVERIFY(child<QPushButton>(clientPage(), "tcp_client_send")->isEnabled());
    // The timer is stopped before the accepted sockets are closed, so no new descriptor is added
    // to the list while it is being closed.
    drain.stop();
    for (int c : accepted)
        ::close(c);
    ::close(fd);
}

void TestNetTabs::clientDisconnectWithBytesStillToWrite_data()
{
    QTest::addColumn<int>("peerReadsAfterMs");
    QTest::addColumn<bool>("closesWithinTheWait");
    // Reading at once lets the close finish within a second. Reading after 1.5 s keeps the socket
    // closing through a 1.2 s window.
    QTest::newRow("peer takes them at once") << 0 << true;
    QTest::newRow("peer takes them after the wait") << 1500 << false;
}

void TestNetTabs::clientDisconnectWithBytesStillToWrite()
{
    QFETCH(int, peerReadsAfterMs);
    QFETCH(bool, closesWithinTheWait);

    QTcpServer server;
    QVERIFY(server.listen(loopback::address(), 0));
    auto *log = child<QTextEdit>(clientPage(), "txtDataClient");
    auto *link = child<QPushButton>(clientPage(), "tcp_client_link");
    auto *send = child<QPushButton>(clientPage(), "tcp_client_send");
    child<HostLineEdit>(clientPage(), "tcp_ip_c")->setText("127.0.0.1");
    child<QSpinBox>(clientPage(), "tcp_port_c")->setValue(server.serverPort());
    QTest::mouseClick(link, Qt::LeftButton);
    QTRY_COMPARE(link->text(), QStringLiteral("断开"));
    QTRY_VERIFY(server.hasPendingConnections());
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());

    // Small buffers on both sides, so that what the page writes stays queued until the peer reads.
    QTcpSocket *socket = m_net->tcpClientTab()->socket();
    // Small kernel buffers on the sender and the receiver, plus a 16 KiB read limit on the peer,
    // keep most of the 4 MiB queued in the page's socket.
    socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 16 * 1024);
    peer->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 16 * 1024);
    peer->setReadBufferSize(16 * 1024);
    const QByteArray bytes(4 * 1024 * 1024, 'x');
    socket->write(bytes);
    QByteArray got;
    bool reading = false;
    // Locals are destroyed in reverse order, so scope goes before got, reading and peer. This
    // disconnects both handlers before anything they touch is gone.
    QObject scope; // goes first, with what the handlers below use
    // Only appends once the timer has set reading, so bytes read before that are left buffered.
    connect(peer.get(), &QTcpSocket::readyRead, &scope, [&] {
        if (reading)
            got += peer->readAll();
    });
    // After peerReadsAfterMs the peer starts reading everything, first what is already buffered,
    // then each readyRead.
    QTimer::singleShot(peerReadsAfterMs, &scope, [&] {
        reading = true;
        got += peer->readAll();
    });

    // The click returns at once: the window stays live while the socket writes and closes.
    const int before = paragraphs(log).size();
    QElapsedTimer sinceClick;
    sinceClick.start();
    QTest::mouseClick(link, Qt::LeftButton);
    // Disconnecting must not block while 4 MiB wait to go.
    QVERIFY2(sinceClick.elapsed() < 300, qPrintable(QString::number(sinceClick.elapsed())));

    if (!closesWithinTheWait) {
        // Nothing changes while the bytes cannot go.
        QTest::qWait(1200);
        QCOMPARE(link->text(), QStringLiteral("断开"));
        QCOMPARE(paragraphs(log).size(), before);
        QVERIFY(send->isEnabled());
        // While the bytes cannot go, the socket stays in ClosingState: no notice is written, the
        // button text is unchanged, and send stays enabled.
        QCOMPARE(socket->state(), QAbstractSocket::ClosingState);
    }
    QTRY_COMPARE_WITH_TIMEOUT(link->text(), QStringLiteral("连接"), 10000);
    if (closesWithinTheWait)
        QVERIFY2(sinceClick.elapsed() < 1000, qPrintable(QString::number(sinceClick.elapsed())));
    // Exactly one notice follows the click, and only once the socket has really closed.
    QCOMPARE(paragraphs(log).mid(before), QStringList{QStringLiteral("断开连接成功")});
    QVERIFY(!send->isEnabled());
    // Every byte went out before the connection closed.
    QTRY_COMPARE(got.size(), bytes.size());
    QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
}

// ---- UDP page ---------------------------------------------------------------------------------

void TestNetTabs::peerThatNeverReadsIsBounded_data()
{
    QTest::addColumn<bool>("serverPage");
    QTest::newRow("TCP server page") << true;
    QTest::newRow("TCP client page") << false;
}

// What the user sends to a peer that stops reading waits in the program; past the bound a send is
// refused with a notice (nothing queued, no echo, the text stays), and sends go again once the peer
// has read.
void TestNetTabs::peerThatNeverReadsIsBounded()
{
    QFETCH(bool, serverPage);

    QWidget *page = serverPage ? this->serverPage() : clientPage();
    const char *suffix = serverPage ? "server" : "client";
    auto *log = child<QTextEdit>(page, serverPage ? "txtDataServer" : "txtDataClient");
    auto *area = child<QPlainTextEdit>(page, serverPage ? "tcp_server_textEdit" : "tcp_client_textEdit");
    auto *send = child<QPushButton>(page, QByteArray("tcp_") + suffix + "_send");

    QTcpServer server;
    ClientPtr peer;
    QAbstractSocket *ours = nullptr;
    if (serverPage) {
        const quint16 port = listen();
        peer = connectToServerPage(port);
        QVERIFY(peer);
        child<QComboBox>(page, "cboxClient")->setCurrentIndex(1);
    } else {
        QVERIFY(server.listen(loopback::address(), 0));
        child<HostLineEdit>(page, "tcp_ip_c")->setText("127.0.0.1");
        child<QSpinBox>(page, "tcp_port_c")->setValue(server.serverPort());
        QTest::mouseClick(child<QPushButton>(page, "tcp_client_link"), Qt::LeftButton);
        QTRY_VERIFY(server.hasPendingConnections());
        peer.reset(server.nextPendingConnection());
        ours = m_net->tcpClientTab()->socket();
    }
    // After 16 KiB the peer socket stops pulling data, so the kernel buffers fill and the page's
    // own queue grows with each click.
    peer->setReadBufferSize(16 * 1024); // takes 16 KiB, then reads no more

    // 4 MiB a click: 65536 lines of 63 letters and a line break (CR LF on the wire).
    const QString typed = QString(QString(63, QLatin1Char('x')) + QLatin1Char('\n')).repeated(65536);
    const qint64 perClick = 65536 * 65;
    // Bytes still waiting in the program: the client page's socket queue, or the server page's
    // pending bytes for its only client.
    const auto unsent = [&] {
        if (ours)
            return ours->bytesToWrite();
        myTcpServer *server = m_net->tcpServerTab()->server();
        return server->PendingBytes(server->clientIDs().first());
    };

    qint64 accepted = 0;
    QString refusal;
    // At most 64 clicks, stopping at the first refusal. The log is cleared each time, so each
    // click must leave exactly one paragraph.
    for (int click = 0; click < 64 && refusal.isEmpty(); ++click) {
        area->setPlainText(typed);
        log->clear();
        QTest::mouseClick(send, Qt::LeftButton);
        QTest::qWait(20); // lets the system take what it will
        const QStringList shown = paragraphs(log);
        QCOMPARE(shown.size(), 1); // an echo or the notice, never both
        if (shown.first().startsWith(QStringLiteral("未发送")))
            refusal = shown.first();
        else
            accepted += perClick;
        // After every click, accepted or refused, the queue stays within the bound.
        QVERIFY(unsent() <= kMaxUnsentBytes);
    }
    QVERIFY2(!refusal.isEmpty(), "a peer that never reads was sent to without bound");
    // Refusal must come within one click of the bound, so a smaller limit would fail here.
    QVERIFY(accepted >= kMaxUnsentBytes - perClick); // the bound is what holds, not something smaller
    const QString peerName =
        NetLog::peerText(serverPage ? peer->localAddress().toString() : QStringLiteral("127.0.0.1"),
                         serverPage ? peer->localPort() : server.serverPort());
    // The notice states 64 MB as literal text.
    QCOMPARE(refusal, QStringLiteral("未发送：[%1] 还有64 MB数据未收走").arg(peerName));
    QCOMPARE(area->toPlainText(), typed); // the refused text is still there to send again

    // A read buffer size of 0 lifts the limit. Each poll of the wait reads what has arrived, adds
    // it to drained, and then tests whether the page's queue is empty.
    peer->setReadBufferSize(0);
    qint64 drained = 0;
    QTRY_VERIFY_WITH_TIMEOUT((drained += peer->readAll().size(), unsent() == 0), 20000);
    area->setPlainText(QStringLiteral("after"));
    QTest::mouseClick(send, Qt::LeftButton);
    QVERIFY(!lastParagraph(log).startsWith(QStringLiteral("未发送")));
    // All accepted clicks' bytes plus the five of "after" arrive, and nothing from the refused
    // click.
    QTRY_VERIFY_WITH_TIMEOUT((drained += peer->readAll().size(), drained == accepted + 5), 20000);
}

void TestNetTabs::udpSelfSend()
{
    auto *log = child<QTextEdit>(udpPage(), "txtDataUdp");
    auto *portC = child<QSpinBox>(udpPage(), "udp_port_c");
    QCOMPARE(portC->value(), 6000);
    QUdpSocket probe;
    // Port 6000 is probed on every IPv4 address without sharing; if the bind fails, a free port is
    // used instead so the case can still run.
    if (!probe.bind(QHostAddress::AnyIPv4, 6000, QAbstractSocket::DontShareAddress))
        portC->setValue(loopback::freeUdpPort()); // 6000 is taken on this machine
    probe.close();
    const int port = portC->value();
    QTest::mouseClick(child<QPushButton>(udpPage(), "udp_link"), Qt::LeftButton);
    QCOMPARE(child<QPushButton>(udpPage(), "udp_link")->text(), QStringLiteral("断开"));
    QCOMPARE(lastParagraph(log), QStringLiteral("打开端口成功"));
    QVERIFY(child<QPushButton>(udpPage(), "udp_send")->isEnabled());

    child<HostLineEdit>(udpPage(), "udp_ip_d")->setText("127.0.0.1");
    child<QSpinBox>(udpPage(), "udp_port_d")->setValue(port);
    child<QPlainTextEdit>(udpPage(), "udp_textEdit")->setPlainText("hello\n<me>");
    QTest::mouseClick(child<QPushButton>(udpPage(), "udp_send"), Qt::LeftButton);
    // Three paragraphs: the open notice, the Green echo of the send, and the Blue received
    // datagram.
    QTRY_COMPARE(paragraphs(log).size(), 3);
    const QStringList p = paragraphs(log);
    matches(p.at(1),
            quoted(QStringLiteral("[%1:%2] ").arg(GetLocalIP()).arg(port)) + kTime + "\nhello\n<me> ?");
    matches(p.at(2), quoted(QStringLiteral("[127.0.0.1:%1] ").arg(port)) + kTime + "\nhello\n<me> ?");
    QCOMPARE(colourOf(log, 1), QColor(QStringLiteral("Green")));
    QCOMPARE(colourOf(log, 2), QColor(QStringLiteral("Blue")));

    QTest::mouseClick(child<QPushButton>(udpPage(), "udp_link"), Qt::LeftButton);
    QCOMPARE(lastParagraph(log), QStringLiteral("断开端口成功"));
    QCOMPARE(child<QPushButton>(udpPage(), "udp_link")->text(), QStringLiteral("打开"));
    QVERIFY(!child<QPushButton>(udpPage(), "udp_send")->isEnabled());
}

// Covers the target history: sending twice to one target lists it once. A click with an empty area
// records the target but sends nothing and adds no paragraph.
void TestNetTabs::udpTargetHistory()
{
    auto *log = child<QTextEdit>(udpPage(), "txtDataUdp");
    auto *history = child<QComboBox>(udpPage(), "udp_send_obj");
    auto *ipD = child<HostLineEdit>(udpPage(), "udp_ip_d");
    auto *portD = child<QSpinBox>(udpPage(), "udp_port_d");
    auto *area = child<QPlainTextEdit>(udpPage(), "udp_textEdit");
    auto *send = child<QPushButton>(udpPage(), "udp_send");
    child<QSpinBox>(udpPage(), "udp_port_c")->setValue(loopback::freeUdpPort());
    QTest::mouseClick(child<QPushButton>(udpPage(), "udp_link"), Qt::LeftButton);
    QUdpSocket sink;
    QVERIFY(sink.bind(loopback::address(), 0));
    const QString first = QStringLiteral("127.0.0.1:%1").arg(sink.localPort());

    struct Step
    {
        QString ip;
        int port;
        QString text;
        QStringList history;
        // Expected number of new paragraphs after the click.
        int lines; // paragraphs added
    };
    const QList<Step> steps = {
        {"127.0.0.1", sink.localPort(), "one", {first}, 1},
        {"127.0.0.1", sink.localPort(), "two", {first}, 1},
        {"127.0.0.2", 6001, "", {first, "127.0.0.2:6001"}, 0}, // empty area: only recorded
    };
    for (const Step &s : steps) {
        ipD->setText(s.ip);
        portD->setValue(s.port);
        area->setPlainText(s.text);
        const int before = paragraphs(log).size();
        QTest::mouseClick(send, Qt::LeftButton);
        QStringList items;
        for (int i = 0; i < history->count(); ++i)
            items << history->itemText(i);
        QCOMPARE(items, s.history);
        QCOMPARE(paragraphs(log).size(), before + s.lines);
    }
    // The sink got exactly the two datagrams with text; the empty-area step sent none.
    QCOMPARE(loopback::readDatagrams(&sink, 2), (QList<QByteArray>{"one", "two"}));

    // Picking an older target fills address and port.
    history->setCurrentIndex(1);
    QCOMPARE(ipD->text(), QStringLiteral("127.0.0.2"));
    QCOMPARE(portD->value(), 6001);
    history->setCurrentIndex(0);
    QCOMPARE(ipD->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(portD->value(), int(sink.localPort()));
}

void TestNetTabs::udpDatagramsAreSeparateLines_data()
{
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QStringList>("shown");
    // In text mode the CR LF inside "d\r\ne" shows as one break; in hex mode it shows as "0D 0A".
    QTest::newRow("text") << false << QStringList{"a&b", "<c>", "d\ne"};
    QTest::newRow("hex") << true << QStringList{"61 26 62", "3C 63 3E", "64 0D 0A 65"};
}

void TestNetTabs::udpDatagramsAreSeparateLines()
{
    QFETCH(bool, hex);
    QFETCH(QStringList, shown);
    auto *log = child<QTextEdit>(udpPage(), "txtDataUdp");
    child<QCheckBox>(udpPage(), "ckHexReceiveUdp")->setChecked(hex);
    const quint16 port = loopback::freeUdpPort();
    child<QSpinBox>(udpPage(), "udp_port_c")->setValue(port);
    QTest::mouseClick(child<QPushButton>(udpPage(), "udp_link"), Qt::LeftButton);

    QUdpSocket peer;
    QVERIFY(peer.bind(loopback::address(), 0));
    // The empty datagram is third in the order, between "<c>" and "d\r\ne".
    for (const QByteArray &d : {QByteArray("a&b"), QByteArray("<c>"), QByteArray(), QByteArray("d\r\ne")})
        peer.writeDatagram(d, loopback::address(), port);
    // Four paragraphs are the open notice plus the three non-empty datagrams. The pause then shows
    // that the empty one adds nothing late.
    QTRY_COMPARE(paragraphs(log).size(), 4);
    QTest::qWait(100);
    const QStringList p = paragraphs(log);
    QCOMPARE(p.size(), 4); // the empty datagram shows nothing
    // Paragraph i + 1 holds datagram i, since paragraph 0 is the open notice.
    for (int i = 0; i < 3; ++i) {
        matches(p.at(i + 1).section(QLatin1Char('\n'), 0, 0),
                quoted(QStringLiteral("[127.0.0.1:%1] ").arg(peer.localPort())) + kTime +
                    (hex ? QStringLiteral(" HEX") : QString()));
        QCOMPARE(p.at(i + 1).section(QLatin1Char('\n'), 1).trimmed(), shown.at(i));
    }
}

void TestNetTabs::udpHexMarker()
{
    auto *log = child<QTextEdit>(udpPage(), "txtDataUdp");
    const quint16 port = loopback::freeUdpPort();
    child<QSpinBox>(udpPage(), "udp_port_c")->setValue(port);
    child<QCheckBox>(udpPage(), "ckHexReceiveUdp")->setChecked(true);
    child<QCheckBox>(udpPage(), "ckHexSendUdp")->setChecked(true);
    // Clear-after-send is on, so the area must be empty after the send.
    child<QCheckBox>(udpPage(), "udp_send_clean")->setChecked(true);
    QTest::mouseClick(child<QPushButton>(udpPage(), "udp_link"), Qt::LeftButton);
    child<HostLineEdit>(udpPage(), "udp_ip_d")->setText("127.0.0.1");
    child<QSpinBox>(udpPage(), "udp_port_d")->setValue(port);
    child<QPlainTextEdit>(udpPage(), "udp_textEdit")->setPlainText("41 42");
    QTest::mouseClick(child<QPushButton>(udpPage(), "udp_send"), Qt::LeftButton);
    QTRY_COMPARE(paragraphs(log).size(), 3);
    const QStringList p = paragraphs(log);
    // The echo has no marker, the received datagram has one.
    matches(p.at(1), quoted(QStringLiteral("[%1:%2] ").arg(GetLocalIP()).arg(port)) + kTime + "\n41 42 ?");
    matches(p.at(2), quoted(QStringLiteral("[127.0.0.1:%1] ").arg(port)) + kTime + " HEX\n41 42 ?");
    QCOMPARE(child<QPlainTextEdit>(udpPage(), "udp_textEdit")->toPlainText(), QString());
}

void TestNetTabs::udpPortInUse()
{
    // The other socket holds the port on every IPv4 address, so the page's open fails with the
    // bare failure notice and send stays disabled.
    QUdpSocket squatter;
    QVERIFY(squatter.bind(QHostAddress::AnyIPv4, 0));
    child<QSpinBox>(udpPage(), "udp_port_c")->setValue(squatter.localPort());
    QTest::mouseClick(child<QPushButton>(udpPage(), "udp_link"), Qt::LeftButton);
    QCOMPARE(lastParagraph(child<QTextEdit>(udpPage(), "txtDataUdp")), QStringLiteral("打开端口失败"));
    QCOMPARE(child<QPushButton>(udpPage(), "udp_link")->text(), QStringLiteral("打开"));
    QVERIFY(!child<QPushButton>(udpPage(), "udp_send")->isEnabled());
}

void TestNetTabs::udpFloodKeepsTheNewestParagraphs_data()
{
    QTest::addColumn<int>("datagrams");
    QTest::addColumn<int>("bodyBytes"); // a sequence number, then filler
    // Short events fill the area with paragraphs before characters, long ones the other way round.
    QTest::newRow("short events") << NetLog::kAreaParagraphs * 3 / 2 << 3;
    // Long events send 300-byte bodies, in all about three times the character bound. With a bound
    // of 100000 characters, that is 1000 datagrams and 300000 bytes.
    QTest::newRow("long events") << NetLog::kAreaChars / 100 << 300;
}

void TestNetTabs::udpFloodKeepsTheNewestParagraphs()
{
    QFETCH(int, datagrams);
    QFETCH(int, bodyBytes);
    auto *log = child<QTextEdit>(udpPage(), "txtDataUdp");
    const quint16 port = loopback::freeUdpPort();
    child<QSpinBox>(udpPage(), "udp_port_c")->setValue(port);
    QTest::mouseClick(child<QPushButton>(udpPage(), "udp_link"), Qt::LeftButton);
    QUdpSocket *socket = m_net->udpTab()->socket();
    QUdpSocket peer;
    QVERIFY(peer.bind(loopback::address(), 0));

    // Numbered in base 36 so that short events stay short; sent in bursts that the page takes in
    // before the next, so that the system drops none.
    const auto body = [bodyBytes](int i) {
        return QByteArray::number(i, 36).rightJustified(3, '0').leftJustified(bodyBytes, '.');
    };
    for (int i = 0; i < datagrams; ++i) {
        peer.writeDatagram(body(i), loopback::address(), port);
        // Every 50 datagrams, and after the last, the sender waits until the page's socket has
        // nothing pending, so the kernel buffer never overflows.
        if (i % 50 == 49 || i == datagrams - 1)
            QVERIFY(QTest::qWaitFor([&] { return !socket->hasPendingDatagrams(); }, 3000));
    }
    // What was held back comes in by itself.
    const QString newest = QString::fromLatin1(body(datagrams - 1)) + QLatin1Char(' ');
    const auto newestShown = [&] {
        const QStringList shown = shownParagraphs(log);
        return !shown.isEmpty() && shown.last().endsWith(newest);
    };
    QTRY_VERIFY(newestShown());

    QTextDocument *doc = log->document();
    // The character count may reach a quarter past kAreaChars; the paragraph count may not exceed
    // kAreaParagraphs.
    QVERIFY2(doc->characterCount() <= NetLog::kAreaChars * 5 / 4,
             qPrintable(QString::number(doc->characterCount())));
    QVERIFY2(doc->blockCount() <= NetLog::kAreaParagraphs, qPrintable(QString::number(doc->blockCount())));
    // One unbroken tail of whole paragraphs up to the newest: consecutive events, but where a page
    // too slow for the bursts (the sanitizers) could not show some, a notice says how many.
    const QStringList p = paragraphs(log);
    QVERIFY(p.size() > 1);
    const QString head = quoted(QStringLiteral("[127.0.0.1:%1] ").arg(peer.localPort())) + kTime;
    const QRegularExpression noticeText(QStringLiteral("^来得太快：(\\d+) 个数据报（(\\d+) 字节）未显示$"));
    // Walks from the newest paragraph back. next counts down from datagrams, so the newest must be
    // body(datagrams - 1).
    int next = datagrams;
    for (int i = p.size() - 1; i >= 0; --i) {
        const QRegularExpressionMatch notice = noticeText.match(p.at(i));
        // A notice stands for datagrams that were read but not shown. Its byte count must be its
        // count times bodyBytes, and next skips that many numbers.
        if (notice.hasMatch()) {
            QCOMPARE(notice.captured(2).toLongLong(), notice.captured(1).toLongLong() * bodyBytes);
            next -= notice.captured(1).toInt();
            continue;
        }
        // With datagrams = 10, the newest paragraph is body(9). A notice of 2 before it moves next
        // to 7, so the one before that must be body(6).
        --next;
        matches(p.at(i).section(QLatin1Char('\n'), 0, 0), head);
        QCOMPARE(p.at(i).section(QLatin1Char('\n'), 1), QString::fromLatin1(body(next)) + QLatin1Char(' '));
    }
    // The notices never account for more datagrams than were sent.
    QVERIFY(next >= 0);
    // The bound drops old events only: the area still holds most of what it can.
    const int shownChars = doc->characterCount();
    // The area must be at least half full by characters or by paragraphs.
    QVERIFY2(shownChars > NetLog::kAreaChars / 2 || p.size() > NetLog::kAreaParagraphs / 2,
             qPrintable(QStringLiteral("%1 characters, %2 paragraphs").arg(shownChars).arg(p.size())));
}

// A separate process floods the page. The case checks that the event loop keeps turning, that
// shown numbers only rise, and that every datagram read is either shown or counted in a notice.
void TestNetTabs::udpFloodFromAnotherProcessKeepsTheWindowServedAndCountsEveryDatagram()
{
    auto *log = child<QTextEdit>(udpPage(), "txtDataUdp");
    UdpTab *page = m_net->udpTab();
    const quint16 port = loopback::freeUdpPort();
    child<QSpinBox>(udpPage(), "udp_port_c")->setValue(port);
    QTest::mouseClick(child<QPushButton>(udpPage(), "udp_link"), Qt::LeftButton);
    QCOMPARE(page->socket()->state(), QAbstractSocket::BoundState);

    // Every datagram the page read is either shown once, in order, or counted by a notice.
    const QRegularExpression noticeText(QStringLiteral("^来得太快：(\\d+) 个数据报（(\\d+) 字节）未显示$"));
    std::set<qint64> shown;
    std::map<qint64, QPair<qint64, qint64>> notices; // by the datagram shown right after it
    QString disorder;
    // Scans the shown paragraphs each time the view inserts. It records each datagram number,
    // remembers a notice until the next datagram paragraph, and flags any number that is not above
    // the one before it.
    const auto look = [&] {
        qint64 last = -1;
        QRegularExpressionMatch pendingNotice;
        for (const QString &p : shownParagraphs(log)) {
            const QRegularExpressionMatch notice = noticeText.match(p);
            if (notice.hasMatch()) {
                pendingNotice = notice;
                continue;
            }
            if (!p.startsWith(QLatin1String("[127.0.0.1:")))
                continue;
            // The number is the body's text up to its first dot.
            const qint64 number =
                p.section(QLatin1Char('\n'), 1).section(QLatin1Char('.'), 0, 0).toLongLong();
            if (number <= last)
                disorder = QStringLiteral("%1 after %2").arg(number).arg(last);
            last = number;
            shown.insert(number);
            // A notice is stored under the number shown right after it, and at most one notice is
            // kept for each number.
            if (pendingNotice.hasMatch())
                notices[number] =
                    qMakePair(pendingNotice.captured(1).toLongLong(), pendingNotice.captured(2).toLongLong());
            pendingNotice = QRegularExpressionMatch();
        }
    };
    connect(log->findChild<ReceiveView *>(), &ReceiveView::inserted, this, look);

    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    // Runs every 10 ms and records the longest time between two runs, which is how long the window
    // was held up.
    connect(&tick, &QTimer::timeout, this, [&] {
        longestGap = qMax(longestGap, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
    });

    // The system's drop counters are read before the flood; later readings subtract these values.
    const qint64 dropsBefore = udpdrops::socketDrops(port);
    const qint64 backlogBefore = udpdrops::backlogDrops();
    QVERIFY(dropsBefore >= 0 && backlogBefore >= 0);
    QProcess sender;
    // Runs the flood script with the page's port, "2" and "16". Each datagram is then 16 bytes, as
    // the byte checks below assume.
    sender.start(QStringLiteral("python3"),
                 {QStringLiteral(PELMORA_TEST_SOURCE_DIR "/udpflood.py"), QString::number(port),
                  QStringLiteral("2"), QStringLiteral("16")});
    QVERIFY2(sender.waitForStarted(5000), qPrintable(sender.errorString()));
    lastTick = clock.elapsed();
    tick.start(10);
    QVERIFY(QTest::qWaitFor([&] { return sender.state() == QProcess::NotRunning; }, 30000));
    // The script reports on standard output how many datagrams it sent.
    const qint64 sent = sender.readAllStandardOutput().trimmed().toLongLong();
    QCOMPARE(sender.exitCode(), 0);
    QVERIFY(sent > 0);
    // Everything read is accounted for once the socket is empty and the area took the last batch.
    QTRY_VERIFY_WITH_TIMEOUT(!page->socket()->hasPendingDatagrams(), 30000);
    // Shown datagrams plus those counted by notices; this must equal what the page says it read.
    const auto accountedFor = [&] {
        qint64 sum = qint64(shown.size());
        for (const auto &n : notices)
            sum += n.second.first;
        return sum;
    };
    QTRY_COMPARE_WITH_TIMEOUT(accountedFor(), page->receivedDatagrams(), 10000);
    tick.stop();

    // The stall limit of 500 ms is multiplied by kSlowdown.
    QVERIFY2(longestGap < 500 * kSlowdown,
             qPrintable(QStringLiteral("the window stalled %1 ms").arg(longestGap)));
    QVERIFY2(disorder.isEmpty(), qPrintable(disorder));
    // The page counted exactly what it read: all that was sent but what the system dropped.
    const qint64 read = page->receivedDatagrams();
    const qint64 socketDrops = udpdrops::socketDrops(port) - dropsBefore;
    const qint64 backlogDrops = udpdrops::backlogDrops() - backlogBefore;
    const QString counts = QStringLiteral("sent %1, read %2, dropped %3 + %4 in the backlog")
                               .arg(sent)
                               .arg(read)
                               .arg(socketDrops)
                               .arg(backlogDrops);
    // What was read plus what the socket dropped cannot exceed what was sent. The backlog counter
    // covers the whole system, so it only gives slack on the other side.
    QVERIFY2(read + socketDrops <= sent && read + socketDrops + backlogDrops >= sent, qPrintable(counts));
    QCOMPARE(page->receivedBytes(), 16 * read);
    // The newest number shown is below the count sent.
    QVERIFY(*shown.rbegin() < sent);
    // The flood was more than the area can show; each notice counts the bytes of its datagrams.
    QVERIFY2(!notices.empty(), qPrintable(counts));
    // Each notice's byte count is 16 times its datagram count.
    for (const auto &n : notices)
        QCOMPARE(n.second.second, 16 * n.second.first);
    // The counter label shows the datagram and byte totals on two lines.
    QCOMPARE(child<QLabel>(udpPage(), "udp_rx_count")->text(),
             QStringLiteral("已收 %1 个数据报\n共 %2 字节").arg(read).arg(16 * read));

    // The area's bound holds, and it shows the newest datagram.
    QTextDocument *doc = log->document();
    QVERIFY2(doc->characterCount() <= NetLog::kAreaChars * 5 / 4,
             qPrintable(QString::number(doc->characterCount())));
    QVERIFY2(doc->blockCount() <= NetLog::kAreaParagraphs, qPrintable(QString::number(doc->blockCount())));
    const QString newest = shownParagraphs(log).last();
    QCOMPARE(newest.section(QLatin1Char('\n'), 1).section(QLatin1Char('.'), 0, 0).toLongLong(),
             *shown.rbegin());
    qInfo("UDP flood: %s, %zu shown, %zu notices, longest gap %lld ms", qPrintable(counts), shown.size(),
          notices.size(), longestGap);
}

// ---- auto-answer ------------------------------------------------------------------------------

static AnswerRule answerRule(const QString &pattern, const QString &reply)
{
    AnswerRule r;
    r.pattern = pattern;
    r.reply = reply;
    return r;
}

// Loads the rules into the page's panel and ticks the box that turns answering on. The rule table
// must then have one row per rule; a missing panel or a wrong row count calls qFatal.
AnswerPanel *TestNetTabs::answerWith(QWidget *page, const char *prefix, const QVector<AnswerRule> &rules)
{
    auto *panel = page->findChild<AnswerPanel *>(QLatin1String(prefix) + QStringLiteral("_answerPanel"));
    if (!panel)
        qFatal("no rules on %s", prefix);
    panel->setRules(rules);
    auto *on = page->findChild<QCheckBox *>(QLatin1String(prefix) + QStringLiteral("_answerCheck"));
    on->setChecked(true);
    auto *table = page->findChild<QTableWidget *>(QLatin1String(prefix) + QStringLiteral("_answerTable"));
    if (!table || table->rowCount() != rules.size())
        qFatal("no rule table on %s", prefix);
    return panel;
}

void TestNetTabs::serverAnswersTheClientTheMatchCameFrom()
{
    auto *log = child<QTextEdit>(serverPage(), "txtDataServer");
    // The first rule is plain text. The second is written between slashes and has a hex: reply,
    // which the case shows going out as the two bytes 01 and 02.
    answerWith(serverPage(), "tcpServer", {answerRule("PING", "PONG"), answerRule("/id\\?/", "hex:01 02")});
    const quint16 port = listen();
    ClientPtr clients[3] = {connectToServerPage(port), connectToServerPage(port), connectToServerPage(port)};
    for (const ClientPtr &c : clients)
        QVERIFY(c);

    // Split over two segments, well apart: the server shows two reads, and answers once.
    clients[1]->write("PI");
    QTRY_VERIFY(lastParagraph(log).endsWith("PI"));
    clients[1]->write("NG");
    QCOMPARE(loopback::readFor(clients[1].get(), 4), QByteArray("PONG"));
    QCOMPARE(loopback::readFor(clients[0].get(), 1, 200), QByteArray());
    // The first 200 ms wait already covered the time, so a 10 ms check is enough here.
    QCOMPARE(loopback::readFor(clients[2].get(), 1, 10), QByteArray());
    const QString peer = QStringLiteral("127.0.0.1:%1").arg(clients[1]->localPort());
    QTRY_VERIFY(paragraphs(log).size() >= 2);
    QStringList p = paragraphs(log);
    // The rule's notice comes just before the echo of its reply.
    QCOMPARE(p.at(p.size() - 2), QStringLiteral("[自动应答 1] 收到 PING，回复 PONG"));
    matches(p.last(), quoted(QStringLiteral("[%1:%2] To [%3] ").arg(GetLocalIP()).arg(port).arg(peer)) +
                          kTime + "\nPONG ?");

    clients[2]->write("id?");
    QCOMPARE(loopback::readFor(clients[2].get(), 2), QByteArray("\x01\x02"));
    QCOMPARE(loopback::readFor(clients[1].get(), 1, 200), QByteArray());
    // A client that leaves takes its half match along: a new one does not complete it.
    clients[0]->write("PI");
    QTRY_VERIFY(lastParagraph(log).endsWith("PI"));
    clients[0]->disconnectFromHost();
    // Count 3 is the broadcast entry plus the two clients left, so the page has already dropped
    // client 0.
    QTRY_COMPARE(child<QComboBox>(serverPage(), "cboxClient")->count(), 3);
    ClientPtr late = connectToServerPage(port);
    QVERIFY(late);
    late->write("NG");
    // The new client's "NG" does not complete the "PI" that left with client 0.
    QCOMPARE(loopback::readFor(late.get(), 1, 400), QByteArray());
}

void TestNetTabs::clientAnswersTheServer()
{
    QTcpServer server;
    QVERIFY(server.listen(loopback::address(), 0));
    auto *log = child<QTextEdit>(clientPage(), "txtDataClient");
    // The reply is written with a backslash escape, and it goes out as "root" followed by one
    // carriage-return byte.
    answerWith(clientPage(), "tcpClient", {answerRule("login: ", "root\\r")});
    child<HostLineEdit>(clientPage(), "tcp_ip_c")->setText("127.0.0.1");
    child<QSpinBox>(clientPage(), "tcp_port_c")->setValue(server.serverPort());
    QTest::mouseClick(child<QPushButton>(clientPage(), "tcp_client_link"), Qt::LeftButton);
    QTRY_VERIFY(server.hasPendingConnections());
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
    peer->write("Welcome\r\nlogin: ");
    QCOMPARE(loopback::readFor(peer.get(), 5), QByteArray("root\r"));
    // The match comes once, although "Welcome\r\n" came before it in the same stream.
    QCOMPARE(loopback::readFor(peer.get(), 1, 300), QByteArray());
    // The notice shows the reply as written, with the escape text.
    QTRY_VERIFY(paragraphs(log).contains(QStringLiteral("[自动应答 1] 收到 login: ，回复 root\\r")));
}

void TestNetTabs::udpAnswersTheSender()
{
    answerWith(udpPage(), "udp", {answerRule("WHO", "ME")});
    const quint16 port = loopback::freeUdpPort();
    child<QSpinBox>(udpPage(), "udp_port_c")->setValue(port);
    QTest::mouseClick(child<QPushButton>(udpPage(), "udp_link"), Qt::LeftButton);
    QUdpSocket asker, other;
    QVERIFY(asker.bind(loopback::address(), 0) && other.bind(loopback::address(), 0));
    // Each sender is a stream of its own: halves from two senders make no match.
    asker.writeDatagram("W", loopback::address(), port);
    other.writeDatagram("HO", loopback::address(), port);
    QCOMPARE(loopback::readDatagrams(&other, 1, 300), QList<QByteArray>());
    asker.writeDatagram("HO", loopback::address(), port);
    QCOMPARE(loopback::readDatagrams(&asker, 1), QList<QByteArray>{"ME"});
    QCOMPARE(loopback::readDatagrams(&other, 1, 200), QList<QByteArray>());
}

void TestNetTabs::pagesAnsweringEachOtherStayWithinTheBound()
{
    // Two windows' UDP pages that answer each other's every datagram, as fast as loopback goes.
    NetTab second;
    // A second window on the stack; it is destroyed when the case ends, before cleanup deletes the
    // first.
    QWidget *otherPage = second.udpTab();
    const quint16 portA = loopback::freeUdpPort();
    // Draws again until the two ports differ.
    quint16 portB = loopback::freeUdpPort();
    while (portB == portA)
        portB = loopback::freeUdpPort();
    AnswerPanel *a = answerWith(udpPage(), "udp", {answerRule("PING", "PING")});
    AnswerPanel *b = answerWith(otherPage, "udp", {answerRule("PING", "PING")});
    child<QSpinBox>(udpPage(), "udp_port_c")->setValue(portA);
    child<QSpinBox>(otherPage, "udp_port_c")->setValue(portB);
    QTest::mouseClick(child<QPushButton>(udpPage(), "udp_link"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(otherPage, "udp_link"), Qt::LeftButton);
    child<HostLineEdit>(udpPage(), "udp_ip_d")->setText("127.0.0.1");
    child<QSpinBox>(udpPage(), "udp_port_d")->setValue(portB);
    child<QPlainTextEdit>(udpPage(), "udp_textEdit")->setPlainText("PING");
    // A single PING starts the rally; after that, every PING each page receives is answered with
    // another PING.
    QTest::mouseClick(child<QPushButton>(udpPage(), "udp_send"), Qt::LeftButton);

    // The rally runs into the bound within a second, and ends there: a dropped reply is not sent.
    QTRY_VERIFY_WITH_TIMEOUT(a->droppedReplies() + b->droppedReplies() >= 1, 3000);
    QTest::qWait(300);
    // The first page's received count is what the second page sent, all of which were replies.
    const qint64 atB = m_net->udpTab()->receivedDatagrams(); // what B sent to A
    const qint64 atA = static_cast<UdpTab *>(otherPage)->receivedDatagrams();
    // The second page's received count includes the first page's manual send, hence the one over
    // kRepliesPerSecond.
    QVERIFY2(atB <= AnswerPanel::kRepliesPerSecond && atA <= AnswerPanel::kRepliesPerSecond + 1,
             qPrintable(QStringLiteral("%1 %2").arg(atA).arg(atB)));
    // Together the two pages get within one of twice the bound, so the rally stopped at the bound
    // and nothing smaller.
    QVERIFY(atA + atB >= 2 * AnswerPanel::kRepliesPerSecond - 1);
    // The drop is told once the second is over.
    auto *logA = child<QTextEdit>(udpPage(), "txtDataUdp");
    auto *logB = child<QTextEdit>(otherPage, "txtDataUdp");
    // The notice states the limit as the literal 100 and one dropped reply.
    const QString dropped = QStringLiteral("[自动应答] 每秒最多回复 100 次：1 个回复已丢弃");
    QTRY_VERIFY_WITH_TIMEOUT(paragraphs(logA).contains(dropped) || paragraphs(logB).contains(dropped), 2000);
    // Once a reply is dropped, nothing more arrives at the first page.
    QCOMPARE(loopback::readDatagrams(m_net->udpTab()->socket(), 1, 300), QList<QByteArray>());
}

// ---- IPv6, names, multicast and broadcast ------------------------------------------------------

namespace {

// A name no resolver can answer: its first label is longer than a name may have, so the lookup
// fails on this machine without a query leaving it.
QString unresolvableName()
{
    // 64 letters, one more than a label may hold, followed by ".invalid".
    return QString(64, QLatin1Char('n')) + QStringLiteral(".invalid");
}

bool hasIPv6Loopback()
{
    QTcpServer probe;
    // Listening on ::1 succeeds only where the machine has an IPv6 loopback address.
    return probe.listen(QHostAddress::LocalHostIPv6, 0);
}

} // namespace

void TestNetTabs::serverTakesIPv6ClientsAndShowsItsAddresses()
{
    if (!hasIPv6Loopback())
        QSKIP("this machine has no IPv6 loopback address");
    auto *log = child<QTextEdit>(serverPage(), "txtDataServer");
    auto *targets = child<QComboBox>(serverPage(), "cboxClient");
    auto *shown = child<QLabel>(serverPage(), "tcp_server_listenAddresses");
    // Before listening, the label shows its not-listening text; afterwards, its first line names
    // the port and each later line holds one address.
    QCOMPARE(shown->text(), QStringLiteral("未监听"));
    const quint16 port = listen();
    // Every address of the machine that a peer can reach it on, loopback ones included.
    const QStringList lines = shown->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("监听端口 %1，本机地址:").arg(port));
    QVERIFY2(lines.contains(QStringLiteral("127.0.0.1")) && lines.contains(QStringLiteral("::1")),
             qPrintable(shown->text()));
    QVERIFY(lines.contains(GetLocalIP()));

    QTcpSocket six;
    six.connectToHost(QHostAddress::LocalHostIPv6, port);
    QVERIFY(six.waitForConnected(3000));
    ClientPtr four = connectToServerPage(port);
    QVERIFY(four);
    QTRY_COMPARE(targets->count(), 3);
    // An IPv6 peer is named in brackets, as in "[::1]:port". The order of the two entries is not
    // fixed, so both lists are sorted before comparing.
    const QString sixText = QStringLiteral("[::1]:%1").arg(six.localPort());
    const QString fourText = QStringLiteral("127.0.0.1:%1").arg(four->localPort());
    QStringList items{targets->itemText(1), targets->itemText(2)};
    items.sort();
    QStringList expected{sixText, fourText};
    expected.sort();
    QCOMPARE(items, expected);
    // Exactly one online notice names the IPv6 client.
    QVERIFY(paragraphs(log)
                .filter(QRegularExpression(quoted("上线通知:[" + sixText + "]") + kGap + kTime))
                .size() == 1);

    six.write("over six");
    QTRY_VERIFY(lastParagraph(log).endsWith(QStringLiteral("over six")));
    // The head of data received over IPv6 shows the bracketed peer inside the page's own brackets.
    matches(lastParagraph(log).section(QLatin1Char('\n'), 0, 0), quoted("[" + sixText + "]") + kGap + kTime);

    targets->setCurrentIndex(targets->findText(sixText));
    child<QPlainTextEdit>(serverPage(), "tcp_server_textEdit")->setPlainText("back");
    QTest::mouseClick(child<QPushButton>(serverPage(), "tcp_server_send"), Qt::LeftButton);
    QCOMPARE(loopback::readFor(&six, 4), QByteArray("back"));

    six.disconnectFromHost();
    QTRY_COMPARE(targets->count(), 2);
    matches(lastParagraph(log), quoted("下线通知:[" + sixText + "]") + kGap + kTime);
    QTest::mouseClick(child<QPushButton>(serverPage(), "tcp_server_link"), Qt::LeftButton);
    // Stopping brings back the not-listening text.
    QCOMPARE(shown->text(), QStringLiteral("未监听"));
}

void TestNetTabs::clientReachesAddressesAndNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("peer"); // the server as the page names it

    // The peer column is how the page names the server: IPv6 in brackets, and a name or padded
    // address as the address it connected to.
    QTest::newRow("IPv4") << "127.0.0.1"
                          << "127.0.0.1";
    QTest::newRow("IPv4 with spaces around") << " 127.0.0.1 "
                                             << "127.0.0.1";
    QTest::newRow("IPv6") << "::1"
                          << "[::1]";
    QTest::newRow("IPv6 in brackets") << "[::1]"
                                      << "[::1]";
    QTest::newRow("IPv6 written long") << "0:0:0:0:0:0:0:1"
                                       << "[::1]";
    QTest::newRow("name") << "localhost"
                          << "127.0.0.1";
}

void TestNetTabs::clientReachesAddressesAndNames()
{
    QFETCH(QString, typed);
    QFETCH(QString, peer);
    if (peer.startsWith(QLatin1Char('[')) && !hasIPv6Loopback())
        QSKIP("this machine has no IPv6 loopback address");

    QTcpServer server;
    // QHostAddress::Any takes IPv4 and IPv6 connections on one port.
    QVERIFY(server.listen(QHostAddress::Any, 0)); // both protocols
    auto *log = child<QTextEdit>(clientPage(), "txtDataClient");
    auto *link = child<QPushButton>(clientPage(), "tcp_client_link");
    child<HostLineEdit>(clientPage(), "tcp_ip_c")->setText(typed);
    child<QSpinBox>(clientPage(), "tcp_port_c")->setValue(server.serverPort());
    QTest::mouseClick(link, Qt::LeftButton);
    QTRY_COMPARE(link->text(), QStringLiteral("断开"));
    QTRY_VERIFY(server.hasPendingConnections());
    std::unique_ptr<QTcpSocket> other(server.nextPendingConnection());
    other->write("hi");
    QTRY_COMPARE(paragraphs(log).size(), 2);
    matches(lastParagraph(log).section(QLatin1Char('\n'), 0, 0),
            quoted(QStringLiteral("%1:%2] ").arg("[" + peer).arg(server.serverPort())) + kTime);
}

void TestNetTabs::nameThatDoesNotResolve()
{
    // TCP client: the attempt ends with the name it could not find.
    auto *clientLog = child<QTextEdit>(clientPage(), "txtDataClient");
    auto *link = child<QPushButton>(clientPage(), "tcp_client_link");
    child<HostLineEdit>(clientPage(), "tcp_ip_c")->setText(unresolvableName());
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(link, Qt::LeftButton);
    // The click returns within 200 ms, so resolving the name does not block the window.
    QVERIFY2(timer.elapsed() < 200,
             qPrintable(QString::number(timer.elapsed()))); // no lookup held the window
    QTRY_VERIFY(!paragraphs(clientLog).isEmpty());
    QCOMPARE(paragraphs(clientLog).first(),
             QStringLiteral("连接服务器失败,原因:找不到主机 %1").arg(unresolvableName()));
    QCOMPARE(link->text(), QStringLiteral("连接"));

    // UDP: nothing is sent, nothing echoed, and the page says why.
    auto *udpLog = child<QTextEdit>(udpPage(), "txtDataUdp");
    child<QSpinBox>(udpPage(), "udp_port_c")->setValue(loopback::freeUdpPort());
    QTest::mouseClick(child<QPushButton>(udpPage(), "udp_link"), Qt::LeftButton);
    child<HostLineEdit>(udpPage(), "udp_ip_d")->setText(unresolvableName());
    child<QPlainTextEdit>(udpPage(), "udp_textEdit")->setPlainText("lost");
    QTest::mouseClick(child<QPushButton>(udpPage(), "udp_send"), Qt::LeftButton);
    // Two paragraphs on the UDP page: the open notice, then the failure naming the host. The text
    // stays in the area, and no echo is written.
    QTRY_COMPARE(paragraphs(udpLog).size(), 2);
    QCOMPARE(paragraphs(udpLog).last(),
             QStringLiteral("发送失败,原因:找不到主机 %1").arg(unresolvableName()));
    QCOMPARE(child<QPlainTextEdit>(udpPage(), "udp_textEdit")->toPlainText(), QStringLiteral("lost"));
}

void TestNetTabs::hostFieldsTakeWhatAHostCanBe_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");

    QTest::newRow("IPv4 typed") << "192.168.4.1"
                                << "192.168.4.1";
    // A digit that would take a part over 255 is refused, so typing "300" keeps "30".
    QTest::newRow("IPv4 part over 255") << "300.1.1.1"
                                        << "30.1.1.1";
    // A fifth dot is refused, so the last digit joins the fourth part: "4" and "5" become "45".
    QTest::newRow("a fifth part") << "1.2.3.4.5"
                                  << "1.2.3.45";
    QTest::newRow("IPv6 with a zone") << "fe80::1%lo"
                                      << "fe80::1%lo";
    QTest::newRow("name") << "board-7.lab.example"
                          << "board-7.lab.example";
    // Spaces are dropped as they are typed.
    QTest::newRow("no spaces inside") << "my board"
                                      << "myboard";
}

void TestNetTabs::hostFieldsTakeWhatAHostCanBe()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    for (const char *name : {"tcp_ip_c", "udp_ip_d"}) {
        auto *field = m_net->findChild<HostLineEdit *>(QLatin1String(name));
        field->clear();
        // keyClicks types one character at a time, so the field's checks act on each key as a
        // user's typing would.
        QTest::keyClicks(field, typed);
        QCOMPARE(field->text(), kept);
    }
}

void TestNetTabs::udpExchangesOverIPv6()
{
    if (!hasIPv6Loopback())
        QSKIP("this machine has no IPv6 loopback address");
    auto *log = child<QTextEdit>(udpPage(), "txtDataUdp");
    auto *history = child<QComboBox>(udpPage(), "udp_send_obj");
    const quint16 port = loopback::freeUdpPort();
    child<QSpinBox>(udpPage(), "udp_port_c")->setValue(port);
    QTest::mouseClick(child<QPushButton>(udpPage(), "udp_link"), Qt::LeftButton);
    const QStringList lines =
        child<QLabel>(udpPage(), "udp_listenAddresses")->text().split(QLatin1Char('\n'));
    // The open page lists both loopback addresses, one per line.
    QVERIFY(lines.contains(QStringLiteral("::1")) && lines.contains(QStringLiteral("127.0.0.1")));

    // A sender on ::1 and one on 127.0.0.1, each named as it is.
    QUdpSocket six, four;
    QVERIFY(six.bind(QHostAddress::LocalHostIPv6, 0));
    QVERIFY(four.bind(QHostAddress::LocalHost, 0));
    six.writeDatagram("from six", QHostAddress::LocalHostIPv6, port);
    QTRY_COMPARE(paragraphs(log).size(), 2);
    // A sender on ::1 is named "[::1]:port" inside the head's brackets.
    matches(lastParagraph(log),
            quoted(QStringLiteral("[[::1]:%1] ").arg(six.localPort())) + kTime + "\nfrom six ?");
    four.writeDatagram("from four", QHostAddress::LocalHost, port);
    QTRY_COMPARE(paragraphs(log).size(), 3);
    matches(lastParagraph(log),
            quoted(QStringLiteral("[127.0.0.1:%1] ").arg(four.localPort())) + kTime + "\nfrom four ?");

    // Sending to an IPv6 target, kept in the history in brackets and picked again from there.
    child<HostLineEdit>(udpPage(), "udp_ip_d")->setText("::1");
    child<QSpinBox>(udpPage(), "udp_port_d")->setValue(six.localPort());
    child<QPlainTextEdit>(udpPage(), "udp_textEdit")->setPlainText("to six");
    QTest::mouseClick(child<QPushButton>(udpPage(), "udp_send"), Qt::LeftButton);
    QCOMPARE(loopback::readDatagrams(&six, 1), QList<QByteArray>{"to six"});
    const QString item = QStringLiteral("[::1]:%1").arg(six.localPort());
    // An IPv6 target is kept in the history with its address in brackets.
    QCOMPARE(history->itemText(history->count() - 1), item);
    child<HostLineEdit>(udpPage(), "udp_ip_d")->setText("127.0.0.1");
    child<QSpinBox>(udpPage(), "udp_port_d")->setValue(four.localPort());
    QTest::mouseClick(child<QPushButton>(udpPage(), "udp_send"), Qt::LeftButton);
    // The second target adds a second entry, and picking the IPv6 entry gives back its address
    // without brackets and its port.
    QCOMPARE(history->count(), 2);
    history->setCurrentIndex(1);
    QCOMPARE(child<HostLineEdit>(udpPage(), "udp_ip_d")->text(), QStringLiteral("127.0.0.1"));
    history->setCurrentIndex(history->findText(item));
    QCOMPARE(child<HostLineEdit>(udpPage(), "udp_ip_d")->text(), QStringLiteral("::1"));
    QCOMPARE(child<QSpinBox>(udpPage(), "udp_port_d")->value(), int(six.localPort()));
}

void TestNetTabs::udpJoinsAMulticastGroup()
{
    // A group of the site-local range, sent to with a TTL of 0 and loopback on: delivered on this
    // machine, never put on a wire.
    const QHostAddress group(
        QStringLiteral("239.255.%1.%2").arg(QCoreApplication::applicationPid() % 250 + 1).arg(77));
    auto *log = child<QTextEdit>(udpPage(), "txtDataUdp");
    const quint16 port = loopback::freeUdpPort();
    child<QSpinBox>(udpPage(), "udp_port_c")->setValue(port);
    child<QLineEdit>(udpPage(), "udp_multicastGroup")->setText(group.toString());
    QTest::mouseClick(child<QPushButton>(udpPage(), "udp_link"), Qt::LeftButton);
    QCOMPARE(child<QPushButton>(udpPage(), "udp_link")->text(), QStringLiteral("断开"));
    const QList<QNetworkInterface> joined = m_net->udpTab()->joinedInterfaces();
    // An empty or invalid interface list means no interface could join, so the case is skipped.
    if (joined.isEmpty() || !joined.first().isValid())
        QSKIP("no network interface of this machine can take multicast");
    // The join notice starts with the group and the name of the first interface joined.
    QVERIFY2(
        lastParagraph(log).startsWith(
            QStringLiteral("已加入组播组 %1 (%2").arg(group.toString(), joined.first().humanReadableName())),
        qPrintable(lastParagraph(log)));

    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress::AnyIPv4, 0));
    sender.setSocketOption(QAbstractSocket::MulticastTtlOption, 0);
    sender.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
    // Reading the TTL back confirms the system took 0.
    QCOMPARE(sender.socketOption(QAbstractSocket::MulticastTtlOption).toInt(), 0);
    // Sends on the interface the page joined, so the datagram reaches the page's membership.
    sender.setMulticastInterface(joined.first());
    const int before = paragraphs(log).size();
    QVERIFY(sender.writeDatagram("to the group", group, port) > 0);
    QTRY_COMPARE(paragraphs(log).size(), before + 1);
    QVERIFY2(lastParagraph(log).trimmed().endsWith(QStringLiteral("\nto the group")),
             qPrintable(lastParagraph(log)));

    // Closing leaves the group on every interface.
    QTest::mouseClick(child<QPushButton>(udpPage(), "udp_link"), Qt::LeftButton);
    // After closing, the page lists no joined interfaces and logs the close notice.
    QVERIFY(m_net->udpTab()->joinedInterfaces().isEmpty());
    QCOMPARE(lastParagraph(log), QStringLiteral("断开端口成功"));
}

void TestNetTabs::udpRefusesAGroupThatIsNone()
{
    auto *log = child<QTextEdit>(udpPage(), "txtDataUdp");
    child<QSpinBox>(udpPage(), "udp_port_c")->setValue(loopback::freeUdpPort());
    child<QLineEdit>(udpPage(), "udp_multicastGroup")->setText("10.1.2.3");
    QTest::mouseClick(child<QPushButton>(udpPage(), "udp_link"), Qt::LeftButton);
    // A unicast address in the group field makes the open fail with a reason naming it. The button
    // stays on its open text, and the address label shows its not-open text.
    QCOMPARE(lastParagraph(log), QStringLiteral("打开端口失败,原因:10.1.2.3 不是组播地址"));
    QCOMPARE(child<QPushButton>(udpPage(), "udp_link")->text(), QStringLiteral("打开"));
    QCOMPARE(child<QLabel>(udpPage(), "udp_listenAddresses")->text(), QStringLiteral("未打开"));
}

void TestNetTabs::udpSendsToTheLoopbackBroadcast()
{
    // 127.255.255.255 is the broadcast address of the loopback network: what is sent there stays
    // on this machine, and reaches every socket on the port that takes any address.
    QUdpSocket receiver;
    // Bound to every IPv4 address, so a datagram sent to the loopback broadcast address reaches
    // it.
    QVERIFY(receiver.bind(QHostAddress::AnyIPv4, 0));
    auto *log = child<QTextEdit>(udpPage(), "txtDataUdp");
    child<QSpinBox>(udpPage(), "udp_port_c")->setValue(loopback::freeUdpPort());
    QTest::mouseClick(child<QPushButton>(udpPage(), "udp_link"), Qt::LeftButton);
    child<HostLineEdit>(udpPage(), "udp_ip_d")->setText("127.255.255.255");
    child<QSpinBox>(udpPage(), "udp_port_d")->setValue(receiver.localPort());
    child<QPlainTextEdit>(udpPage(), "udp_textEdit")->setPlainText("to all");
    QTest::mouseClick(child<QPushButton>(udpPage(), "udp_send"), Qt::LeftButton);
    QCOMPARE(loopback::readDatagrams(&receiver, 1), QList<QByteArray>{"to all"});
    QVERIFY2(lastParagraph(log).trimmed().endsWith(QStringLiteral("\nto all")),
             qPrintable(lastParagraph(log)));
    // Sending to a broadcast address leaves the page's port open.
    QCOMPARE(child<QPushButton>(udpPage(), "udp_link")->text(), QStringLiteral("断开"));
}

// The class is declared in this file, so moc output for it is included here and QTEST_MAIN
// supplies main.
QTEST_MAIN(TestNetTabs)
#include "tst_nettabs.moc"
