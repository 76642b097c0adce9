// SPDX-License-Identifier: GPL-3.0-or-later
#include "../net/loopback.h"
#include "common/settingsstore.h"
#include "serialtabfixture.h"
#include "tools/gps/gpsdstream.h"
#include "tools/gps/gpstab.h"
#include "tools/gps/mapview.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextEdit>
#include <QtTest>

// The GPS tab as a client of a server that sends NMEA: a server of the test's own on loopback, and
// gpsd's way of talking (its JSON around the sentences) read byte for byte.
class TestGpsClient : public QObject, protected SerialTabFixture<GpsTab>
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(listBoard("gps")); }
    void init();
    void cleanup() { tearDownTab(); }

    void gpsdStream_data();
    void gpsdStream();
    void plainServerFillsLabelsAndAnswersTheDevice_data();
    void plainServerFillsLabelsAndAnswersTheDevice();
    void failedConnectionsSaySo_data();
    void failedConnectionsSaySo();
    void userDisconnects();
    void choicesRemembered();

private:
    QString label(const char *name) { return child<QLabel>(QLatin1String(name))->text(); }
    QString area() { return child<QTextEdit>("recvEdit_gps")->toPlainText(); }
    QPushButton *link() { return child<QPushButton>("gps_client_link"); }
    // Points the tab at the port and presses connect.
    void connectTo(const QString &host, quint16 port);
};

void TestGpsClient::init()
{
    QVERIFY(setUpTab());
    // A connection starts the map, and a device asks for pictures of it: let its engine have
    // started before each test (a sanitized run cannot look for leaks while it is still starting).
    m_tab->map()->start();
    QTRY_VERIFY_WITH_TIMEOUT(m_tab->map()->isLoaded(), 30000);
}

void TestGpsClient::connectTo(const QString &host, quint16 port)
{
    child<QComboBox>("gps_com")->setCurrentIndex(2);
    child<QLineEdit>("gps_client_host")->setText(host);
    child<QSpinBox>("gps_client_port")->setValue(port);
    link()->click();
}

void TestGpsClient::gpsdStream_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("nmea");
    QTest::addColumn<bool>("gpsd");

    const QByteArray version = "{\"class\":\"VERSION\",\"release\":\"3.22\",\"proto_major\":3}\r\n";
    const QByteArray plain =
        QByteArrayLiteral("$GPRMC,081530.25,A,3020.1234,N,12030.5678,E,0.5,54.7,010513,,,A*6C\r\n"
                          "$QRFLE,4,a.txt*{\x00\n$");
    QTest::newRow("plain NMEA, device bytes and all") << plain << plain << false;
    QTest::newRow("gpsd: its JSON lines go") << version + "{\"class\":\"DEVICES\",\"devices\":[]}\r\n$GPGGA,"
                                                          "1*00\r\n{\"class\":\"TPV\"}\r\n$GPRMC,2*00\r\n"
                                             << QByteArray("$GPGGA,1*00\r\n$GPRMC,2*00\r\n") << true;
    QTest::newRow("gpsd: a JSON line of a megabyte")
        << version + "{\"class\":\"RAW\",\"x\":\"" + QByteArray(1 << 20, 'a') + "\"}\r\n$GPGGA,1*00\r\n"
        << QByteArray("$GPGGA,1*00\r\n") << true;
    QTest::newRow("JSON of another class first is data")
        << QByteArray("{\"class\":\"TPV\"}\r\n$GPGGA,1*00\r\n")
        << QByteArray("{\"class\":\"TPV\"}\r\n$GPGGA,1*00\r\n") << false;
    QTest::newRow("braces that are no JSON")
        << QByteArray("{VERSION}\n$GP*\n") << QByteArray("{VERSION}\n$GP*\n") << false;
    const QByteArray longFirst = "{" + QByteArray(GpsdStream::kMaxGreetingBytes, 'a') + "\n$GPGGA,1*00\r\n";
    QTest::newRow("a first line too long for a greeting is data") << longFirst << longFirst << false;
}

// What goes on to the reader, whether the bytes come at once or one at a time.
void TestGpsClient::gpsdStream()
{
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, nmea);
    QFETCH(bool, gpsd);
    for (const int piece : {int(sent.size()), 1, 7}) {
        GpsdStream stream;
        QByteArray out;
        int asked = 0;
        for (int at = 0; at < sent.size(); at += piece) {
            const GpsdStream::Result r = stream.feed(sent.mid(at, piece));
            out += r.nmea;
            asked += r.askWatch;
        }
        QCOMPARE(out, nmea);
        QCOMPARE(asked, gpsd ? 1 : 0);
        QCOMPARE(stream.isGpsd(), gpsd);
    }
}

// A server that just sends NMEA: labels fill, nothing is asked of it, a device's request for a map
// picture is answered over the same connection, and a server that goes away is said.
void TestGpsClient::plainServerFillsLabelsAndAnswersTheDevice_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("shown"); // as the receive area names the server
    QTest::newRow("IPv4") << QStringLiteral("127.0.0.1") << QStringLiteral("127.0.0.1");
    QTest::newRow("IPv6") << QStringLiteral("::1") << QStringLiteral("[::1]");
}

void TestGpsClient::plainServerFillsLabelsAndAnswersTheDevice()
{
    QFETCH(QString, host);
    QFETCH(QString, shown);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress(host)));
    connectTo(host, server.serverPort());
    // The window goes on while the connection is made.
    QCOMPARE(link()->text(), QStringLiteral("断开"));
    QVERIFY(!child<QComboBox>("gps_com")->isEnabled());
    QVERIFY(server.waitForNewConnection(3000));
    QTcpSocket *peer = server.nextPendingConnection();
    QTRY_VERIFY(m_tab->gps_link_active());
    QTRY_VERIFY(area().contains(QStringLiteral("已连接:[%1:%2]").arg(shown).arg(server.serverPort())));

    peer->write("$GPGSA,A,3,04,05,,,,,,,,,,,2.5,1.3,2.1*3A\r\n$GPRMC,081530.25,A,3020.1234,N,12030.5");
    QTest::qWait(50);
    peer->write("678,E,0.5,54.7,010513,,,A*6C\r\n");
    QTRY_COMPARE(label("label_latitude"), QStringLiteral("30.3353900N"));
    QCOMPARE(label("label_longitude"), QStringLiteral("120.5094633E"));
    QCOMPARE(label("label_gps_location"), QStringLiteral("3D定位"));
    QCOMPARE(label("label_gps_utc_time"), QStringLiteral("08时15分30.250秒"));
    QCOMPARE(peer->readAll(), QByteArray()); // no gpsd: nothing asked

    peer->write("$QRLOC,3020.1234,N,12030.5678,E*\r\n");
    // The map image reply: "$" 02 FD, the length, the RGB565 payload, FD 02.
    const int whole = 7 + 320 * 240 * 2 + 2;
    const QByteArray reply = loopback::readFor(peer, whole, 20000);
    QCOMPARE(reply.size(), whole);
    QVERIFY(reply.startsWith(QByteArray("$\x02\xFD", 3)));
    QVERIFY(reply.endsWith(QByteArray("\xFD\x02", 2)));

    peer->write("$GPRMC,081531.25,A,30");
    QTRY_VERIFY(area().contains(QStringLiteral("$GPRMC,081531.25")));
    peer->close();
    QTRY_COMPARE(link()->text(), QStringLiteral("连接"));
    QTRY_VERIFY(area().contains(QStringLiteral("服务器已断开:[%1:%2]").arg(shown).arg(server.serverPort())));
    QVERIFY(child<QComboBox>("gps_com")->isEnabled());
    QVERIFY(child<QLineEdit>("gps_client_host")->isEnabled());
    QVERIFY(!m_tab->gps_link_active());
    // The half sentence went with the server; what was shown stays.
    QCOMPARE(m_tab->reader().buffered(), 0);
    QCOMPARE(label("label_latitude"), QStringLiteral("30.3353900N"));
}

void TestGpsClient::failedConnectionsSaySo_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("said");
    QTest::newRow("nobody listens") << QStringLiteral("127.0.0.1") << QStringLiteral("连接被拒绝");
    // Not a valid name, so it is refused without asking any name server.
    QTest::newRow("no such host") << QStringLiteral("no..such.host")
                                  << QStringLiteral("找不到主机 no..such.host");
}

void TestGpsClient::failedConnectionsSaySo()
{
    QFETCH(QString, host);
    QFETCH(QString, said);
    const quint16 port = loopback::freeTcpPort();
    connectTo(host, port);
    QCOMPARE(link()->text(), QStringLiteral("断开"));
    QTRY_COMPARE(link()->text(), QStringLiteral("连接"));
    QTRY_VERIFY2(area().contains(QStringLiteral("连接失败:[%1:%2]").arg(host).arg(port)), qPrintable(area()));
    QTRY_VERIFY2(area().contains(said), qPrintable(area()));
    QVERIFY(child<QComboBox>("gps_com")->isEnabled());
    QVERIFY(!m_tab->gps_link_active());
}

void TestGpsClient::userDisconnects()
{
    QTcpServer server;
    QVERIFY(server.listen(loopback::address()));
    connectTo(QStringLiteral("127.0.0.1"), server.serverPort());
    QVERIFY(server.waitForNewConnection(3000));
    QTcpSocket *peer = server.nextPendingConnection();
    QTRY_VERIFY(m_tab->gps_link_active());
    link()->click();
    QCOMPARE(link()->text(), QStringLiteral("连接"));
    QTRY_VERIFY(area().contains(QStringLiteral("已断开连接")));
    QVERIFY(!area().contains(QStringLiteral("服务器已断开")));
    QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
    // And again, to the same server.
    link()->click();
    QVERIFY(server.waitForNewConnection(3000));
    QTRY_VERIFY(m_tab->gps_link_active());
}

void TestGpsClient::choicesRemembered()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("pelmora.conf");
    {
        SettingsStore store(file);
        GpsTab tab(m_lists, &store);
        QCOMPARE(tab.findChild<QLineEdit *>("gps_client_host")->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(tab.findChild<QSpinBox *>("gps_client_port")->value(), 2947);
        tab.findChild<QComboBox *>("gps_com")->setCurrentIndex(3);
        tab.findChild<QLineEdit *>("gps_client_host")->setText(QStringLiteral("::1"));
        tab.findChild<QSpinBox *>("gps_client_port")->setValue(12947);
        tab.findChild<QLineEdit *>("gps_replayFile")->setText(QStringLiteral("/tmp/drive.nmea"));
        tab.findChild<QComboBox *>("gps_replaySpeed")->setCurrentIndex(4);
        QVERIFY(store.save());
    }
    SettingsStore store(file);
    GpsTab tab(m_lists, &store);
    QCOMPARE(tab.findChild<QComboBox *>("gps_com")->currentIndex(), 3);
    QCOMPARE(tab.findChild<QLineEdit *>("gps_client_host")->text(), QStringLiteral("::1"));
    QCOMPARE(tab.findChild<QSpinBox *>("gps_client_port")->value(), 12947);
    QCOMPARE(tab.findChild<QLineEdit *>("gps_replayFile")->text(), QStringLiteral("/tmp/drive.nmea"));
    QCOMPARE(tab.findChild<QComboBox *>("gps_replaySpeed")->currentIndex(), 4);
}

QTEST_MAIN(TestGpsClient)
#include "tst_gpsclient.moc"
