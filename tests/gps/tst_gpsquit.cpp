// SPDX-License-Identifier: GPL-3.0-or-later
#include "../net/loopback.h"
#include "common/mytcpserver.h"
#include "serialtabfixture.h"
#include "tools/gps/gpstab.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QtTest>

// Quitting while a device's map moves wait. It has an executable of its own: once an application
// has been told to quit, every event loop it starts afterwards returns at once, which would change
// how any later test runs.
class TestGpsQuit : public QObject, protected SerialTabFixture<GpsTab>
{
    Q_OBJECT
private slots:
    void quitsAtOnceWithRequestsQueued();
};

void TestGpsQuit::quitsAtOnceWithRequestsQueued()
{
    QVERIFY(listBoard("gps"));
    QVERIFY(setUpTab());
    const quint16 port = loopback::freeTcpPort();
    child<QComboBox>("gps_com")->setCurrentIndex(1);
    child<QSpinBox>("gps_tcp_port_s")->setValue(port);
    child<QPushButton>("gps_tcp_server_link")->click();
    QVERIFY(m_tab->server()->isListening());
    auto device = loopback::connectTo(port);
    QVERIFY(device);
    QTRY_COMPARE(m_tab->server()->clientCount(), 1);

    // Twenty moves of three seconds each; quit once the first is under way.
    QTimer::singleShot(
        0, this, [&] { device->write(QByteArray("$QRPLO,3020.1234,N,12030.5678,E*\r\n").repeated(20)); });
    QElapsedTimer sinceQuit;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (!sinceQuit.isValid() &&
            child<QTextEdit>("recvEdit_gps")->toPlainText().contains(QStringLiteral("QRPLO"))) {
            sinceQuit.start();
            QTimer::singleShot(200, qApp, &QCoreApplication::quit);
        }
    });
    watch.start(10);
    QTimer::singleShot(120000, qApp, &QCoreApplication::quit); // the test's own limit
    QCoreApplication::exec();
    QVERIFY(sinceQuit.isValid());
    const qint64 ms = sinceQuit.elapsed() - 200;
    qInfo("the event loop returned %lld ms after quit()", static_cast<long long>(ms));
    QVERIFY2(ms < 1000, qPrintable(QString::number(ms)));
    tearDownTab();
}

QTEST_MAIN(TestGpsQuit)
#include "tst_gpsquit.moc"
