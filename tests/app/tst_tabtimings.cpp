// SPDX-License-Identifier: GPL-3.0-or-later
#include "../gsm/modemsim.h"
#include "../net/loopback.h"
#include "app/mainwindow.h"
#include "boardlistener.h"
#include "common/hostlineedit.h"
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

QString listed(const QList<qint64> &values)
{
    QStringList out;
    for (qint64 v : values)
        out << QString::number(v);
    return out.join(QLatin1Char(' '));
}

// When the board saw each piece, counted from the start given.
QList<qint64> arrivalsOf(const BoardListener &heard, qint64 start)
{
    QList<qint64> at;
    for (const auto &p : heard.pieces)
        at << p.first - start;
    return at;
}

// How late the board may see one write on a busy machine.
constexpr qint64 kLateArrivalMs = 40;

// Piece k arrived about k steps after the start: never before (less a late first look), and never
// so late that another tab's wait must have held it. Each pause counts from the step before, so the
// slack grows a little with every step.
bool onSchedule(const QList<qint64> &arrivals, qint64 stepMs, qint64 slackMs)
{
    for (int k = 0; k < arrivals.size(); ++k)
        if (arrivals[k] < stepMs * k - kLateArrivalMs || arrivals[k] > stepMs * k + slackMs + 5 * k)
            return false;
    return true;
}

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

    QTcpServer server;
    QVERIFY(server.listen(loopback::address(), 0));
    child<HostLineEdit>("tcp_ip_c")->setText(QStringLiteral("127.0.0.1"));
    child<QSpinBox>("tcp_port_c")->setValue(server.serverPort());
    auto *link = child<QPushButton>("tcp_client_link");

    child<QLineEdit>("gsm_numEdit")->setText(QStringLiteral("112"));
    child<QPlainTextEdit>("gsm_smstextEdit")->setPlainText(QStringLiteral("你好"));
    qint64 pacedClicked = -1, connectClicked = -1, connectShown = -1;
    // The boards' clocks and this one start together: arrival times count from the first click.
    BoardListener uart(&uartBoard);
    ModemSim modem(&modemBoard);
    QElapsedTimer clock;
    QTimer::singleShot(50, this, [&] {
        pacedClicked = clock.elapsed();
        child<QPushButton>("uart_sendfile")->click();
    });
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
    const QList<qint64> message = arrivalsOf(modem.heard(), 0), paced = arrivalsOf(uart, pacedClicked);
    qInfo("connect shown %lld ms after its click; message written at %s ms; paced bytes at %s ms after "
          "their click",
          static_cast<long long>(connectAfter), qPrintable(listed(message)), qPrintable(listed(paced)));

    // The connection is reported as soon as it is made, not after the others' pauses.
    QVERIFY2(connectAfter < 1000, qPrintable(QString::number(connectAfter)));
    QTRY_VERIFY(server.hasPendingConnections());

    // The message: its commands in order, each about 100 ms after the one before.
    const QList<QByteArray> writes{"AT+CSCS=\"UCS2\"\r",         "AT+CMGF=1\r", "AT+CSMP=17,167,0,8\r",
                                   "AT+CMGS=\"003100310032\"\r", "4f60597d\r",  "\x1A"};
    QTRY_COMPARE(modem.writes().size(), writes.size());
    QCOMPARE(modem.writes(), writes);
    QVERIFY2(onSchedule(message, 100, 300), qPrintable(listed(message)));

    // The paced file: each byte on its own, about 50 ms after the one before.
    QTRY_COMPARE(uart.all(), data);
    QCOMPARE(uart.pieces.size(), data.size());
    QVERIFY2(onSchedule(paced, 50, 250), qPrintable(listed(paced)));
    m_window = nullptr;
}

QTEST_MAIN(TestTabTimings)
#include "tst_tabtimings.moc"
