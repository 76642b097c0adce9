// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mainwindow.h"
#include "ptyboard.h"
#include "scripteddialogs.h"
#include "serial/portlists.h"
#include "serial/serialportgroup.h"
#include "tools/uart/uarttab.h"

#include <QAbstractEventDispatcher>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The timers running in an object tree, each as its owner's class and name.
QStringList runningTimers(QObject *root)
{
    QList<QObject *> objects = root->findChildren<QObject *>();
    objects.prepend(root);
    QStringList running;
    for (QObject *o : objects)
        for (const auto &t : QAbstractEventDispatcher::instance()->registeredTimers(o))
            running << QStringLiteral("%1 %2 (%3 ms)")
                           .arg(QLatin1String(o->metaObject()->className()), o->objectName())
                           .arg(t.interval);
    return running;
}

} // namespace

// Devices are found without anyone polling the system's port list, and the window's one-second
// tick runs only while there is work for it.
class TestPortDiscovery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void scanStartedEarlyFillsTheLists();
    void extraPortsComeAndGo_data();
    void extraPortsComeAndGo();
    void tickRunsOnlyWithWork();

private:
    // The board paths the list shows (the machine's own ports left out).
    QStringList items(const QComboBox &box) const;

    QTemporaryDir m_dir;
    PtyBoard *m_a = nullptr;
    PtyBoard *m_b = nullptr;
    ScriptedDialogs *m_dialogs = nullptr;
};

void TestPortDiscovery::initTestCase()
{
    QVERIFY(m_dir.isValid());
    PtyBoard::listPorts({m_dir.filePath(QStringLiteral("a")), m_dir.filePath(QStringLiteral("b"))});
}

void TestPortDiscovery::init()
{
    m_a = new PtyBoard(m_dir.filePath(QStringLiteral("a")));
    m_b = new PtyBoard(m_dir.filePath(QStringLiteral("b")));
    m_dialogs = new ScriptedDialogs;
}

void TestPortDiscovery::cleanup()
{
    delete m_dialogs;
    delete m_a;
    delete m_b;
}

QStringList TestPortDiscovery::items(const QComboBox &box) const
{
    QStringList out;
    for (int i = 0; i < box.count(); ++i)
        if (box.itemText(i).startsWith(m_dir.path()))
            out << box.itemText(i);
    return out;
}

void TestPortDiscovery::scanStartedEarlyFillsTheLists()
{
    QVERIFY(m_a->plug());
    PortEnumerator::startFirstScan();
    QStringList expected;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        expected << info.portName();
    expected << m_a->path();
    PortLists lists;
    QComboBox box;
    lists.addList(&box);
    QStringList shown;
    for (int i = 0; i < box.count(); ++i)
        shown << box.itemText(i);
    QCOMPARE(shown, expected);
}

void TestPortDiscovery::extraPortsComeAndGo_data()
{
    QTest::addColumn<QString>("before"); // boards plugged at start
    QTest::addColumn<QString>("change"); // +x plugs x in, -x pulls it out
    QTest::addColumn<QString>("after");  // the boards listed then
    QTest::newRow("one comes") << ""
                               << "+a"
                               << "a";
    QTest::newRow("one goes") << "a"
                              << "-a"
                              << "";
    QTest::newRow("a second comes") << "a"
                                    << "+b"
                                    << "ab";
    QTest::newRow("the first of two goes") << "ab"
                                           << "-a"
                                           << "b";
}

void TestPortDiscovery::extraPortsComeAndGo()
{
    QFETCH(QString, before);
    QFETCH(QString, change);
    QFETCH(QString, after);
    const auto board = [this](QChar c) { return c == QLatin1Char('a') ? m_a : m_b; };
    const auto paths = [this](const QString &names) {
        QStringList out;
        for (QChar c : names)
            out << m_dir.filePath(QString(c));
        return out;
    };
    for (QChar c : before)
        QVERIFY(board(c)->plug());
    PortLists lists;
    QComboBox box;
    lists.addList(&box);
    QCOMPARE(items(box), paths(before));
    // Past the answer of the first scan, so that only the regular looks can see the change.
    QTest::qWait(300);
    QSignalSpy discovered(lists.enumerator(), &PortEnumerator::deviceDiscovered);
    QSignalSpy removed(lists.enumerator(), &PortEnumerator::deviceRemoved);

    QElapsedTimer seen;
    seen.start();
    if (change.at(0) == QLatin1Char('+'))
        QVERIFY(board(change.at(1))->plug());
    else
        board(change.at(1))->unplug();
    // Within a second, as when the whole port list was asked for every second.
    QTRY_COMPARE_WITH_TIMEOUT(items(box), paths(after), 1000);
    qInfo("seen after %lld ms", seen.elapsed());
    QSignalSpy &reported = change.at(0) == QLatin1Char('+') ? discovered : removed;
    QCOMPARE(reported.count(), 1);
    QCOMPARE(reported.first().first().value<PortInfo>().location, paths(change.mid(1)).first());
    QCOMPARE(discovered.count() + removed.count(), 1);
}

void TestPortDiscovery::tickRunsOnlyWithWork()
{
    QVERIFY(m_a->plug());
    QTemporaryDir settingsDir; // a settings file of its own, never the user's
    MainWindow w(settingsDir.filePath(QStringLiteral("pelmora.conf")));
    w.show();
    auto *uart = w.uartTab()->portGroup();
    auto *title = w.findChild<QGroupBox *>(QStringLiteral("uart_recvgroup"));
    QVERIFY(title);
    // Nothing open: no tick, and the receive area keeps its plain title.
    QTest::qWait(1500);
    QVERIFY(!w.isTicking());
    // Nor any other timer in the window than the cheap look for ports: the settings wait for
    // input, the statistics for a port.
    const QStringList timers = runningTimers(&w);
    QVERIFY2(timers == QStringList{QStringLiteral("QTimer portCheck (500 ms)")},
             qPrintable(timers.join(QStringLiteral(", "))));
    QCOMPARE(title->title(), QStringLiteral("接收区"));

    w.findChild<QComboBox *>(QStringLiteral("uart_portBox"))->setCurrentText(m_a->path());
    w.findChild<QCheckBox *>(QStringLiteral("uart_iserror_check"))->setChecked(true);
    w.findChild<QCheckBox *>(QStringLiteral("uart_is_relink_check"))->setChecked(true);
    w.findChild<QPushButton *>(QStringLiteral("uart_OpenCloseButton"))->click();
    QVERIFY(uart->isOpen());
    QVERIFY(w.isTicking());
    QVERIFY(m_a->write("hello"));
    QTRY_COMPARE_WITH_TIMEOUT(title->title(),
                              QStringLiteral("接收区：共接收5字节，速度5字节/秒。共发送0字节。"), 3000);

    // Pulled out: the tick stays to reopen it, and does once it is back.
    m_a->unplug();
    QTRY_VERIFY_WITH_TIMEOUT(!uart->isOpen(), 2000);
    QVERIFY(uart->portLost());
    QTest::qWait(1500);
    QVERIFY(w.isTicking());
    QVERIFY(m_a->plug());
    QTRY_VERIFY_WITH_TIMEOUT(uart->isOpen(), 3000);

    // Closed with the button: the last statistics are shown, then the tick stops.
    w.findChild<QPushButton *>(QStringLiteral("uart_OpenCloseButton"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w.isTicking(), 4000);
    QCOMPARE(title->title(), QStringLiteral("接收区：共接收5字节，速度0字节/秒。共发送0字节。"));

    // Clearing the counts shows them cleared, once.
    w.findChild<QPushButton *>(QStringLiteral("uart_recv_cleannumButton"))->click();
    QVERIFY(w.isTicking());
    QTRY_COMPARE_WITH_TIMEOUT(title->title(),
                              QStringLiteral("接收区：共接收0字节，速度0字节/秒。共发送0字节。"), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isTicking(), 3000);
}

QTEST_MAIN(TestPortDiscovery)
#include "tst_portdiscovery.moc"
