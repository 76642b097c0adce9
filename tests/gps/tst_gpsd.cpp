// SPDX-License-Identifier: GPL-3.0-or-later
#include "../net/loopback.h"
#include "serialtabfixture.h"
#include "tools/gps/gpstab.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTextEdit>
#include <QtTest>

#include <csignal>
#include <cstdio>

// The GPS tab as a client of a real gpsd, started by gpsfake on loopback and fed a real receiver's
// log: the tab asks it for NMEA, skips its JSON, and ends with the labels of the log's last fix,
// checked against what gpsd itself made of that log (its .chk file). When gpsd stops, the tab says
// that the server went away.
class TestGpsd : public QObject, protected SerialTabFixture<GpsTab>
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(listBoard("gps")); }
    void init() { QVERIFY(setUpTab()); }
    void cleanup();
    void receiverLogThroughGpsd();

private:
    QString label(const char *name) { return child<QLabel>(QLatin1String(name))->text(); }
    QString area() { return child<QTextEdit>("recvEdit_gps")->toPlainText(); }
    QProcess m_gpsfake;
};

void TestGpsd::cleanup()
{
    tearDownTab();
    if (m_gpsfake.state() != QProcess::NotRunning) {
        // gpsfake and the gpsd it started share a process group of their own; gpsfake outlives a
        // plain request to end.
        ::kill(-pid_t(m_gpsfake.processId()), SIGKILL);
        m_gpsfake.waitForFinished();
    }
}

void TestGpsd::receiverLogThroughGpsd()
{
    const QString log = QStringLiteral(PELMORA_SHARED_DATA_DIR "/nmea/quectel.log");
    QFile chk(log + QStringLiteral(".chk"));
    if (!chk.open(QIODevice::ReadOnly))
        QSKIP("the receiver logs are not here");
    // What gpsd reports for the log's last fix and sky.
    QJsonObject tpv, sky;
    for (const QByteArray &line : chk.readAll().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.value("class") == QLatin1String("TPV") && o.contains("lat"))
            tpv = o;
        if (o.value("class") == QLatin1String("SKY") && o.contains("nSat"))
            sky = o;
    }
    QVERIFY(!tpv.isEmpty() && !sky.isEmpty());

    const quint16 port = loopback::freeTcpPort();
    // Played at once (-n), a sentence every 30 ms, once (-1); in a process group of its own.
    m_gpsfake.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_gpsfake.start(QStringLiteral("setsid"),
                    {"gpsfake", "-1", "-n", "-q", "-c", "0.03", "-P", QString::number(port), log});
    QVERIFY(m_gpsfake.waitForStarted());
    QVERIFY(QTest::qWaitFor(
        [&] {
            QTcpSocket probe;
            probe.connectToHost(loopback::address(), port);
            return probe.waitForConnected(100);
        },
        10000));

    child<QComboBox>("gps_com")->setCurrentIndex(2);
    child<QLineEdit>("gps_client_host")->setText(QStringLiteral("127.0.0.1"));
    child<QSpinBox>("gps_client_port")->setValue(port);
    child<QPushButton>("gps_client_link")->click();
    QTRY_VERIFY(area().contains(QStringLiteral("服务器是gpsd")));

    const QDateTime utc = QDateTime::fromString(tpv.value("time").toString(), Qt::ISODateWithMs);
    QTRY_COMPARE_WITH_TIMEOUT(label("label_gps_utc_time"), utc.toString(QStringLiteral("hh时mm分ss.zzz秒")),
                              30000);
    QCOMPARE(label("label_gps_utc_data"), utc.toString(QStringLiteral("yyyy年MM月dd日")));
    const auto degrees = [](QString text) { return text.chopped(1).toDouble(); }; // "-36.7459913S"
    QVERIFY2(qAbs(degrees(label("label_latitude")) - tpv.value("lat").toDouble()) < 2e-7,
             qPrintable(label("label_latitude")));
    QVERIFY2(qAbs(degrees(label("label_longitude")) - tpv.value("lon").toDouble()) < 2e-7,
             qPrintable(label("label_longitude")));
    QCOMPARE(label("label_lgps_high"),
             QString::number(tpv.value("altMSL").toDouble(), 'f', 1) + QStringLiteral("米"));
    QCOMPARE(label("label_gps_num").toInt(), sky.value("uSat").toInt());
    QCOMPARE(label("label_gps_num_view").toInt(), sky.value("nSat").toInt());
    QVERIFY(m_tab->track().size() > 0);
    // gpsd's own JSON never reached the area or the parser.
    QVERIFY(!area().contains(QStringLiteral("\"class\"")));

    // gpsd goes away, and with it the connection.
    ::kill(-pid_t(m_gpsfake.processId()), SIGTERM);
    QTRY_COMPARE_WITH_TIMEOUT(child<QPushButton>("gps_client_link")->text(), QStringLiteral("连接"), 10000);
    QTRY_VERIFY(area().contains(QStringLiteral("服务器已断开:[127.0.0.1:%1]").arg(port)));
    QVERIFY(child<QComboBox>("gps_com")->isEnabled());
}

int main(int argc, char **argv)
{
    // Without gpsd's test tools there is nothing to test against: CTest's skip code.
    if (QStandardPaths::findExecutable(QStringLiteral("gpsfake")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("setsid")).isEmpty()) {
        std::fprintf(stderr, "gpsfake or setsid is not installed (scripts/deps.sh installs gpsd and "
                             "gpsd-clients): skipped\n");
        return 77;
    }
    QApplication app(argc, argv);
    TestGpsd test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gpsd.moc"
