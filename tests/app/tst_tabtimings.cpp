// SPDX-License-Identifier: GPL-3.0-or-later
#include "../gsm/modemsim.h"
#include "../net/loopback.h"
#include "app/mainwindow.h"
#include "boardlistener.h"
#include "common/ciplineedit.h"
#include "ptyboard.h"
#include "scripteddialogs.h"
#include "serial/serialportgroup.h"
#include "tools/gsm/gsmtab.h"
#include "tools/uart/uarttab.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The gaps between consecutive pieces the board received, in milliseconds.
QList<qint64> gapsOf(const BoardListener &heard)
{
    QList<qint64> gaps;
    for (int i = 1; i < heard.pieces.size(); ++i)
        gaps << heard.pieces.at(i).first - heard.pieces.at(i - 1).first;
    return gaps;
}

QString listed(const QList<qint64> &values)
{
    QStringList out;
    for (qint64 v : values)
        out << QString::number(v);
    return out.join(QLatin1Char(' '));
}

// How late the board may see one write on a busy machine.
constexpr qint64 kLateArrivalMs = 40;

} // namespace

// Three tabs of one window run their timed work at the same time: none of them waits inside
// another's wait, so each keeps its own timing.
class TestTabTimings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void pacedSendMessageAndConnectKeepTheirOwnTiming();

private:
    template <class T> T *child(const QString &name) const
    {
        T *c = m_window->findChild<T *>(name);
        if (!c)
            qFatal("no widget %s", qPrintable(name));
        return c;
    }
    bool openPort(const QString &prefix, const QString &button, const QString &path);

    QTemporaryDir m_dir;
    MainWindow *m_window = nullptr;
};

void TestTabTimings::initTestCase()
{
    QVERIFY(m_dir.isValid());
    PtyBoard::listPorts({m_dir.filePath(QStringLiteral("uart")), m_dir.filePath(QStringLiteral("modem"))});
}

bool TestTabTimings::openPort(const QString &prefix, const QString &button, const QString &path)
{
    auto *box = child<QComboBox>(prefix + QStringLiteral("_portBox"));
    box->setCurrentIndex(box->findText(path));
    if (box->currentText() != path)
        return false;
    child<QPushButton>(button)->click();
    return child<QPushButton>(button)->text() == QStringLiteral("关闭串口");
}

// A message's commands 100 ms apart on the GSM tab; 50 ms into it, during its first pause, a file
// paced a byte every 50 ms on the serial tab; 150 ms in, during both, a TCP client connecting.
void TestTabTimings::pacedSendMessageAndConnectKeepTheirOwnTiming()
{
    PtyBoard uartBoard(m_dir.filePath(QStringLiteral("uart")));
    PtyBoard modemBoard(m_dir.filePath(QStringLiteral("modem")));
    QVERIFY(uartBoard.plug() && modemBoard.plug());
    ScriptedDialogs dialogs;
    MainWindow window;
    m_window = &window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QByteArray data = "0123456789AB";
    const QString file = m_dir.filePath(QStringLiteral("paced.bin"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(data) == data.size());
    }
    child<QLineEdit>("uart_sendfileEdit")->setText(file);
    child<QSpinBox>("uart_file_everynum")->setValue(1);
    child<QSpinBox>("uart_file_everytime")->setValue(50);
    QVERIFY(openPort(QStringLiteral("uart"), QStringLiteral("uart_OpenCloseButton"), uartBoard.path()));
    QVERIFY(openPort(QStringLiteral("gsm"), QStringLiteral("gsm_OpenCloseButton"), modemBoard.path()));
    BoardListener uart(&uartBoard);
    ModemSim modem(&modemBoard);

    QTcpServer server;
    QVERIFY(server.listen(loopback::address(), 0));
    child<CIPLineEdit>("tcp_ip_c")->setText(QStringLiteral("127.0.0.1"));
    child<QSpinBox>("tcp_port_c")->setValue(server.serverPort());
    auto *link = child<QPushButton>("tcp_client_link");

    child<QLineEdit>("gsm_numEdit")->setText(QStringLiteral("112"));
    child<QPlainTextEdit>("gsm_smstextEdit")->setPlainText(QStringLiteral("你好"));
    QElapsedTimer clock;
    qint64 connectClicked = -1, connectShown = -1;
    QTimer::singleShot(50, this, [&] { child<QPushButton>("uart_sendfile")->click(); });
    QTimer::singleShot(150, this, [&] {
        connectClicked = clock.elapsed();
        link->click();
    });
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (connectShown < 0 && connectClicked >= 0 && link->text() == QStringLiteral("断开"))
            connectShown = clock.elapsed();
    });
    watch.start(2);
    clock.start();
    child<QPushButton>("gsm_sendsmsButton")->click();
    QVERIFY(window.gsmTab()->isSending());

    QTRY_VERIFY_WITH_TIMEOUT(connectShown >= 0, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!window.gsmTab()->isSending(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!window.uartTab()->isSendingFile(), 5000);
    const qint64 connectAfter = connectShown - connectClicked;
    qInfo("connect shown %lld ms after the click; message gaps %s ms; paced gaps %s ms",
          static_cast<long long>(connectAfter), qPrintable(listed(gapsOf(modem.heard()))),
          qPrintable(listed(gapsOf(uart))));

    // The connection is reported as soon as it is made, not after the others' pauses.
    QVERIFY2(connectAfter < 1000, qPrintable(QString::number(connectAfter)));
    QTRY_VERIFY(server.hasPendingConnections());

    // The message: its commands in order, each about 100 ms after the one before.
    const QList<QByteArray> writes{"AT+CSCS=\"UCS2\"\r",         "AT+CMGF=1\r", "AT+CSMP=17,167,0,8\r",
                                   "AT+CMGS=\"003100310032\"\r", "4f60597d\r",  "\x1A"};
    QTRY_COMPARE(modem.writes().size(), writes.size());
    QCOMPARE(modem.writes(), writes);
    for (qint64 gap : gapsOf(modem.heard()))
        QVERIFY2(gap >= 40 && gap < 400, qPrintable(QString::number(gap)));
    const auto &m = modem.heard().pieces;
    const qint64 messageSpan = m.last().first - m.first().first;
    QVERIFY2(messageSpan >= 100 * (writes.size() - 1) - kLateArrivalMs && messageSpan < 1500,
             qPrintable(QString::number(messageSpan)));

    // The paced file: each byte on its own, about 50 ms after the one before.
    QTRY_COMPARE(uart.all(), data);
    QCOMPARE(uart.pieces.size(), data.size());
    for (qint64 gap : gapsOf(uart))
        QVERIFY2(gap >= 15 && gap < 250, qPrintable(QString::number(gap)));
    const qint64 pacedSpan = uart.pieces.last().first - uart.pieces.first().first;
    QVERIFY2(pacedSpan >= 50 * (data.size() - 1) - kLateArrivalMs && pacedSpan < 2000,
             qPrintable(QString::number(pacedSpan)));
    m_window = nullptr;
}

QTEST_MAIN(TestTabTimings)
#include "tst_tabtimings.moc"
