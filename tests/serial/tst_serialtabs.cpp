// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mainwindow.h"
#include "ptyboard.h"
#include "scripteddialogs.h"
#include "serial/portlists.h"
#include "serial/serialport.h"
#include "serial/serialportgroup.h"
#include "tools/car/cartab.h"
#include "tools/gps/gpstab.h"
#include "tools/gsm/gsmtab.h"
#include "tools/uart/uarttab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <QFileInfo>
#include <QSerialPort>

#include <grp.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

// The speed the line was set to, as the kernel holds it (<asm/termbits.h> cannot share a file
// with <termios.h>).
unsigned lineSpeed(int fd);

namespace {

// Each expected message text is compared exactly against what ScriptedDialogs recorded, so any
// change to the program's wording must be made here too. kRemoved follows the loss of an open
// port, kBadRate a rejected typed rate, and kNoPort or kOpenFailed a press that opened nothing.
const QString kRemoved = QStringLiteral("端口已卸载！");
const QString kBadRate = QStringLiteral("打开端口失败：\n波特率须为50到12000000之间的整数。");
const QString kNoPort = QStringLiteral("打开端口失败：\n端口不存在;");
// kOpenFailed spans four lines. portHeldByAnotherProgram and permissionDenied expect it as the
// first four lines of a longer message, followed by an empty line and then the system's reason.
const QString kOpenFailed =
    QStringLiteral("打开端口失败，可能的原因：\n1.端口不存在;\n2.端口被占用;\n3.端口已卸载");

// The object names of one tab's port widgets.
struct TabNames
{
    // Empty suppress and relink strings mean the tab has neither checkbox, so callers test
    // suppress.isEmpty() before touching either box.
    QString port, baud, data, parity, stop, button, suppress, relink;
};

// Builds a tab's widget names from its key: "uart" gives "uart_portBox", "uart_OpenCloseButton",
// "uart_iserror_check" and so on. Any key other than "gps" follows this prefixed pattern, so a
// misspelt key yields names that child() then reports fatally.
TabNames namesOf(const QString &tab)
{
    // The GPS tab puts its key after the name, spells "openCloseButton" with a lowercase o and has
    // no checkboxes, so its names are written out whole.
    if (tab == QLatin1String("gps"))
        return {"gps_portBox",
                "baudRateBox_gps",
                "dataBitsBox_gps",
                "parityBox_gps",
                "stopBitsBox_gps",
                "openCloseButton_gps",
                {},
                {}};
    const QString p = tab + QLatin1Char('_');
    // Only uart and car get the suppress and reconnect checkbox names; gsm gets empty strings for
    // both, as gps does.
    const bool hasBoxes = tab == QLatin1String("uart") || tab == QLatin1String("car");
    return {p + "portBox",
            p + "baudRateBox",
            p + "dataBitsBox",
            p + "parityBox",
            p + "stopBitsBox",
            p + "OpenCloseButton",
            hasBoxes ? p + "iserror_check" : QString(),
            hasBoxes ? p + "is_relink_check" : QString()};
}

// What each group has handed on since the test began.
QHash<SerialPortGroup *, QByteArray> g_heard;

// Gives an empty array for a group that has heard nothing yet, because QHash::value returns a
// default value for a missing key.
QByteArray heard(SerialPortGroup *g)
{
    return g_heard.value(g);
}

// Any key that is not uart, car or gsm falls through to the GPS tab.
SerialPortGroup *groupOf(MainWindow &w, const QString &tab)
{
    SerialPortGroup *g = tab == QLatin1String("uart")  ? w.uartTab()->portGroup()
                         : tab == QLatin1String("car") ? w.carTab()->portGroup()
                         : tab == QLatin1String("gsm") ? w.gsmTab()->portGroup()
                                                       : w.gpsTab()->portGroup();
    // These tests take the bytes themselves, instead of the tab's own readers.
    QObject::disconnect(g, &SerialPortGroup::received, nullptr, nullptr);
    // Several tests call groupOf more than once for the same tab. The disconnect just above
    // removes the earlier lambda as well, so each chunk is added to g_heard only once. Using g as
    // the context object ends the connection when the group is destroyed.
    QObject::connect(g, &SerialPortGroup::received, g, [g](const QByteArray &chunk) { g_heard[g] += chunk; });
    return g;
}

} // namespace

// Drives a real MainWindow against pseudo-terminal boards. Each test presses the tabs' buttons,
// reads the line back through the board's master side, and compares the message boxes that
// ScriptedDialogs recorded.
class TestSerialTabs : public QObject
{
    Q_OBJECT
private slots:
    // Runs once for the whole run, while init and cleanup run around every test function, so each
    // test gets a fresh window and fresh boards.
    void initTestCase();
    void init();
    void cleanup();

    void settingsListsAndFirstOpen();
    void chosenSettingsReachTheLine();
    // Each _data slot supplies its namesake with one run per row; the test reads the row's values
    // with QFETCH.
    void typedRatesReachTheLine_data();
    void typedRatesReachTheLine();
    void flowControlReachesTheLine_data();
    void flowControlReachesTheLine();
    void unplugAndReplug_data();
    void unplugAndReplug();
    void fastReplug_data();
    void fastReplug();
    void pathTakenByAnotherDevice();
    void openFailures_data();
    void openFailures();
    void portHeldByAnotherProgram();
    void permissionDenied();
    void otherDevicesLeaveAnOpenPortAlone();
    void closedByUserStaysClosed();
    void failingReconnectStaysSilent();
    void listsFollowPortsAndKeepSelection();

private:
    // Finds the widget anywhere under the window by object name. A missing widget aborts the whole
    // run with qFatal instead of failing one test, because every later step would dereference
    // null.
    template <class T> T *child(const QString &name)
    {
        T *c = m_window->findChild<T *>(name);
        if (!c)
            qFatal("no widget %s", qPrintable(name));
        return c;
    }
    // Picks the item whose text matches exactly. A failed QVERIFY2 inside this helper returns only
    // from the helper, and the calling test carries on after the failure is recorded.
    void select(const QString &boxName, const QString &text);

    // Holds the two board links. The folder and its contents go away with the test object.
    QTemporaryDir m_dir;
    QString m_boardPath, m_otherPath;
    // Both boards are made in init and deleted in cleanup, so no board state carries from one test
    // to the next.
    PtyBoard *m_board = nullptr;
    PtyBoard *m_other = nullptr;
    MainWindow *m_window = nullptr;
    ScriptedDialogs *m_dialogs = nullptr;
};

// The two paths stay the same for the whole run, so every test's boards reuse the same two names
// in the folder.
void TestSerialTabs::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_boardPath = m_dir.filePath("board");
    m_otherPath = m_dir.filePath("other");
    PtyBoard::listPorts({m_boardPath, m_otherPath});
}

void TestSerialTabs::init()
{
    // Cleared first because the hash is keyed by group pointer, and a new window's groups may land
    // at the addresses of the previous window's groups.
    g_heard.clear();
    // Only the main board is plugged in. The other board exists but stays unplugged until a test
    // plugs it.
    m_board = new PtyBoard(m_boardPath);
    m_other = new PtyBoard(m_otherPath);
    QVERIFY(m_board->plug());
    m_dialogs = new ScriptedDialogs;
    m_window = new MainWindow;
    m_window->show();
}

void TestSerialTabs::cleanup()
{
    // Objects are deleted in the reverse order of their creation, so the window goes before the
    // dialogs and boards it was built with.
    delete m_window;
    delete m_dialogs;
    delete m_board;
    delete m_other;
}

// findText matches the whole text, so the box must list exactly this path or rate string.
void TestSerialTabs::select(const QString &boxName, const QString &text)
{
    auto *box = child<QComboBox>(boxName);
    const int i = box->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    box->setCurrentIndex(i);
}

void TestSerialTabs::settingsListsAndFirstOpen()
{
    // The twelve preset rates, in list order; the default is 115200.
    const QStringList bauds{"1200",  "2400",  "4800",  "9600",   "14400",  "19200",
                            "38400", "56000", "57600", "115200", "128000", "256000"};
    for (const QString &tab : QStringList{"uart", "car", "gsm", "gps"}) {
        const TabNames n = namesOf(tab);
        auto *baud = child<QComboBox>(n.baud);
        auto *data = child<QComboBox>(n.data);
        auto *parity = child<QComboBox>(n.parity);
        auto *stop = child<QComboBox>(n.stop);
        QStringList texts;
        for (int i = 0; i < baud->count(); ++i) {
            texts << baud->itemText(i);
            // Each item's data holds the same rate as an integer, so the program can read the rate
            // without parsing the text.
            QCOMPARE(baud->itemData(i).toInt(), baud->itemText(i).toInt());
        }
        QCOMPARE(texts, bauds);
        QCOMPARE(baud->currentText(), QStringLiteral("115200"));
        // Four data-bit items whose data runs from 5 to 8, with 8 chosen.
        QCOMPARE(data->count(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(data->itemData(i).toInt(), 5 + i);
        QCOMPARE(data->currentText(), QStringLiteral("8"));
        QCOMPARE(parity->count(), 3);
        QCOMPARE(parity->itemText(0), QStringLiteral("无"));
        QCOMPARE(parity->itemText(1), QStringLiteral("奇校验"));
        QCOMPARE(parity->itemText(2), QStringLiteral("偶校验"));
        // The parity items carry data 1 and 2, which chosenSettingsReachTheLine later reads back
        // as the port's parity. The data of item 0 is not checked.
        QCOMPARE(parity->itemData(1).toInt(), 1);
        QCOMPARE(parity->itemData(2).toInt(), 2);
        QCOMPARE(parity->currentIndex(), 0);
        QCOMPARE(stop->count(), 2);
        QCOMPARE(stop->currentText(), QStringLiteral("1"));
        // The stop-bit box shows 1 by default, yet its two items carry data 0 and 2 rather than
        // the counts they show.
        QCOMPARE(stop->itemData(0).toInt(), 0);
        QCOMPARE(stop->itemData(1).toInt(), 2);
        QCOMPARE(child<QPushButton>(n.button)->text(), QStringLiteral("打开串口"));
        // On uart and car, both checkboxes start checked.
        if (!n.suppress.isEmpty()) {
            QVERIFY(child<QCheckBox>(n.suppress)->isChecked());
            QVERIFY(child<QCheckBox>(n.relink)->isChecked());
        }

        // The first open uses exactly these settings, and bytes pass both ways.
        select(n.port, m_boardPath);
        child<QPushButton>(n.button)->click();
        // groupOf is called after the open but before any byte is sent, so heard(g) starts empty
        // and "ping" is the first thing it gathers.
        SerialPortGroup *g = groupOf(*m_window, tab);
        QVERIFY2(g->isOpen(), qPrintable(tab));
        QCOMPARE(child<QPushButton>(n.button)->text(), QStringLiteral("关闭串口"));
        // While the port is open, its port and rate boxes are disabled.
        QVERIFY(!child<QComboBox>(n.port)->isEnabled());
        QVERIFY(!baud->isEnabled());
        termios t;
        // tcgetattr on the master fd returns the settings the program gave the slave side.
        QCOMPARE(tcgetattr(m_board->masterFd(), &t), 0);
        QCOMPARE(cfgetospeed(&t), speed_t(B115200));
        QCOMPARE(t.c_cflag & CSIZE, tcflag_t(CS8));
        // The defaults must mean no parity, one stop bit and no hardware flow control.
        QCOMPARE(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));

        QVERIFY(m_board->write("ping"));
        // QTRY_COMPARE keeps running the event loop until the comparison holds or it times out,
        // because received only fires from the event loop.
        QTRY_COMPARE(heard(g), QByteArray("ping"));
        // The bytes include a NUL and 0xFF, so they must pass unaltered and must not be taken as
        // text.
        g->port()->write(QByteArray("pong\0\xFF", 6));
        QCOMPARE(m_board->read(6), QByteArray("pong\0\xFF", 6));

        // Closing re-enables the port box, which lets the next tab pick the same board.
        child<QPushButton>(n.button)->click();
        QVERIFY(!g->isOpen());
        QCOMPARE(child<QPushButton>(n.button)->text(), QStringLiteral("打开串口"));
        QVERIFY(child<QComboBox>(n.port)->isEnabled());
    }
    // Opening and closing on all four tabs must show no message at all.
    QVERIFY(m_dialogs->messages().isEmpty());
}

void TestSerialTabs::chosenSettingsReachTheLine()
{
    // Every setting differs from its default: 9600, 7 bits, even parity and two stop bits.
    const TabNames n = namesOf("gsm");
    select(n.port, m_boardPath);
    select(n.baud, "9600");
    select(n.data, "7");
    select(n.parity, QStringLiteral("偶校验"));
    select(n.stop, "2");
    child<QPushButton>(n.button)->click();
    QVERIFY(groupOf(*m_window, "gsm")->isOpen());
    termios t;
    QCOMPARE(tcgetattr(m_board->masterFd(), &t), 0);
    QCOMPARE(cfgetospeed(&t), speed_t(B9600));
    // CSTOPB is the kernel's flag for two stop bits.
    QVERIFY(t.c_cflag & CSTOPB);
    // A pty forces 8 data bits and no parity on its line, so those two are read back from the port.
    const PortSettings s = groupOf(*m_window, "gsm")->port()->settings();
    // The value 2 here is the data of the third parity item.
    QCOMPARE(s.dataBits, 7);
    QCOMPARE(s.parity, 2);
}

void TestSerialTabs::typedRatesReachTheLine_data()
{
    QTest::addColumn<QString>("tab");
    for (const char *tab : {"uart", "car", "gsm", "gps"})
        QTest::newRow(tab) << tab;
}

// Any rate the adapter can make may be typed into the list, and the line is set to exactly that.
void TestSerialTabs::typedRatesReachTheLine()
{
    QFETCH(QString, tab);
    const TabNames n = namesOf(tab);
    auto *baud = child<QComboBox>(n.baud);
    SerialPortGroup *g = groupOf(*m_window, tab);
    select(n.port, m_boardPath);
    // Typed rates rely on the rate box being editable.
    QVERIFY(baud->isEditable());
    // The list includes the limits 50 and 12000000 and rates such as 1234567 that have no Bxxx
    // constant. lineSpeed reads the kernel's exact value, which cfgetospeed could not show for
    // such rates.
    for (const char *rate : {"250000", "1234567", "50", "12000000", "9600"}) {
        baud->setEditText(rate);
        child<QPushButton>(n.button)->click();
        QVERIFY(g->isOpen());
        QCOMPARE(lineSpeed(m_board->masterFd()), QByteArray(rate).toUInt());
        // The speed holds when other settings are applied while the port is open.
        g->port()->setFlowControl(2);
        QCOMPARE(lineSpeed(m_board->masterFd()), QByteArray(rate).toUInt());
        // Flow control goes back to none before closing, so the next rate is opened without it.
        g->port()->setFlowControl(0);
        child<QPushButton>(n.button)->click();
        QVERIFY(!g->isOpen());
    }
    // Typed keys: the list takes digits only, and a port opens only with a rate from 50 to
    // 12000000; any other text says so, and the port stays closed.
    struct Typed
    {
        QString keys, shown;
        // The rate field doubles as the expected outcome: nonzero means the port opens at that
        // rate.
        unsigned rate; // 0: no rate
    };
    // "49" is one below the floor. "abc" has every key dropped and leaves the box empty. "-5"
    // loses its sign and shows "5", still too low. "12000001" is one above the ceiling. "9x6y0z0"
    // keeps only its digits and opens at 9600. "12000000" is the ceiling and opens.
    const QList<Typed> typing{{"49", "49", 0},
                              {"abc", "", 0},
                              {"-5", "5", 0},
                              {"12000001", "12000001", 0},
                              {"9x6y0z0", "9600", 9600},
                              {"12000000", "12000000", 12000000}};
    for (const Typed &t : typing) {
        // Cleared per row, so each row expects exactly its own message.
        m_dialogs->clear();
        // Ctrl+A and then Backspace empty the edit line before typing, so the rows do not pile up.
        QTest::keyClick(baud->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(baud->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(baud->lineEdit(), t.keys);
        QCOMPARE(baud->currentText(), t.shown);
        child<QPushButton>(n.button)->click();
        QCOMPARE(g->isOpen(), t.rate != 0);
        if (t.rate) {
            QCOMPARE(lineSpeed(m_board->masterFd()), t.rate);
            QVERIFY(m_dialogs->messages().isEmpty());
            // Closed again, so the next row starts from a closed port.
            child<QPushButton>(n.button)->click();
        } else {
            // A rejected rate produces exactly one kBadRate message, and the port stays closed.
            QCOMPARE(m_dialogs->messages(), QStringList{kBadRate});
        }
    }
}

void TestSerialTabs::flowControlReachesTheLine_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<bool>("whileOpen");
    for (const char *tab : {"uart", "gsm"}) {
        QTest::newRow(QByteArray(tab) + " at open") << tab << false;
        QTest::newRow(QByteArray(tab) + " while open") << tab << true;
    }
}

void TestSerialTabs::flowControlReachesTheLine()
{
    QFETCH(QString, tab);
    QFETCH(bool, whileOpen);
    auto *flow = child<QComboBox>(tab + "_flowControlBox");
    // Three choices, with none as the default.
    QCOMPARE(flow->count(), 3);
    QCOMPARE(flow->itemText(0), QStringLiteral("无"));
    QCOMPARE(flow->itemText(1), QStringLiteral("硬件 (RTS/CTS)"));
    QCOMPARE(flow->itemText(2), QStringLiteral("软件 (XON/XOFF)"));
    QCOMPARE(flow->currentIndex(), 0);
    SerialPortGroup *g = groupOf(*m_window, tab);
    select(tab + "_portBox", m_boardPath);
    // What the board sees of each choice: CRTSCTS, IXON, IXOFF.
    const QList<QPair<int, QVector<bool>>> choices{{1, {true, false, false}},
                                                   {2, {false, true, true}},
                                                   {0, {false, false, false}},
                                                   {2, {false, true, true}}};
    for (const auto &choice : choices) {
        // Before the open: close if needed, choose, then reopen, so the open applies the choice.
        if (!whileOpen) {
            if (g->isOpen())
                child<QPushButton>(tab + "_OpenCloseButton")->click();
            flow->setCurrentIndex(choice.first);
            child<QPushButton>(tab + "_OpenCloseButton")->click();
        } else {
            if (!g->isOpen())
                child<QPushButton>(tab + "_OpenCloseButton")->click();
            QVERIFY(flow->isEnabled());
            flow->setCurrentIndex(choice.first);
        }
        QVERIFY(g->isOpen());
        termios t;
        QCOMPARE(tcgetattr(m_board->masterFd(), &t), 0);
        QCOMPARE(bool(t.c_cflag & CRTSCTS), choice.second.at(0));
        QCOMPARE(bool(t.c_iflag & IXON), choice.second.at(1));
        QCOMPARE(bool(t.c_iflag & IXOFF), choice.second.at(2));
        // The speed stays at the default 115200 through every flow change.
        QCOMPARE(cfgetospeed(&t), speed_t(B115200));
    }
    // Bytes pass with software flow control on.
    QVERIFY(m_board->write("flow"));
    QTRY_COMPARE(heard(g), QByteArray("flow"));
    QVERIFY(m_dialogs->messages().isEmpty());
}

void TestSerialTabs::unplugAndReplug_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<bool>("suppress");
    QTest::addColumn<bool>("relink");
    QTest::addColumn<bool>("messageShown");
    QTest::addColumn<bool>("reopened");
    // The suppress box decides whether the removal message appears, and the reconnect box decides
    // whether the port comes back. The gsm and gps tabs have no boxes, so they always show the
    // message and never reopen.
    QTest::newRow("uart defaults") << "uart" << true << true << false << true;
    QTest::newRow("uart messages, reconnect") << "uart" << false << true << true << true;
    QTest::newRow("uart messages, no reconnect") << "uart" << false << false << true << false;
    QTest::newRow("car defaults") << "car" << true << true << false << true;
    QTest::newRow("car messages, no reconnect") << "car" << false << false << true << false;
    QTest::newRow("gsm always tells") << "gsm" << false << false << true << false;
    QTest::newRow("gps always tells") << "gps" << false << false << true << false;
}

void TestSerialTabs::unplugAndReplug()
{
    QFETCH(QString, tab);
    QFETCH(bool, suppress);
    QFETCH(bool, relink);
    QFETCH(bool, messageShown);
    QFETCH(bool, reopened);
    const TabNames n = namesOf(tab);
    // Only uart and car have the checkboxes to set.
    if (!n.suppress.isEmpty()) {
        child<QCheckBox>(n.suppress)->setChecked(suppress);
        child<QCheckBox>(n.relink)->setChecked(relink);
    }
    SerialPortGroup *g = groupOf(*m_window, tab);
    select(n.port, m_boardPath);
    child<QPushButton>(n.button)->click();
    QVERIFY(g->isOpen());

    m_board->unplug();
    // The loss must be noticed within 2000 ms, by the window itself and without any press of a
    // button.
    QTRY_VERIFY_WITH_TIMEOUT(!g->isOpen(), 2000);
    QCOMPARE(child<QPushButton>(n.button)->text(), QStringLiteral("打开串口"));
    // Either exactly one kRemoved message or none, depending on the row.
    QCOMPARE(m_dialogs->messages(), messageShown ? QStringList{kRemoved} : QStringList());
    // Every recorded message request carries the same title.
    for (const auto &r : qAsConst(m_dialogs->requests))
        QCOMPARE(r.title, QStringLiteral("出错啦！"));

    // The board comes back under the same path.
    QVERIFY(m_board->plug());
    if (reopened) {
        // It must reopen automatically within 3000 ms, keep the same path selected, and pass bytes
        // again.
        QTRY_VERIFY_WITH_TIMEOUT(g->isOpen(), 3000);
        QCOMPARE(child<QComboBox>(n.port)->currentText(), m_boardPath);
        QVERIFY(m_board->write("back"));
        QTRY_COMPARE(heard(g), QByteArray("back"));
    } else {
        // Waits 2500 ms for any late reopen before checking that the port is still closed.
        QTest::qWait(2500);
        QVERIFY(!g->isOpen());
    }
    // Only the tab whose port went away said anything.
    QCOMPARE(m_dialogs->messages().size(), messageShown ? 1 : 0);
}

void TestSerialTabs::fastReplug_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<bool>("suppress");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("messageShown");
    QTest::addColumn<bool>("reopened");
    for (int delay : {0, 5, 30}) {
        // Suffixes such as " 5 ms" keep the row names unique across the three delays.
        const QByteArray d = " " + QByteArray::number(delay) + " ms";
        QTest::newRow("uart messages, reconnect" + d) << "uart" << false << delay << true << true;
        QTest::newRow("car silent, reconnect" + d) << "car" << true << delay << false << true;
        QTest::newRow("gsm" + d) << "gsm" << false << delay << true << false;
        QTest::newRow("gps" + d) << "gps" << false << delay << true << false;
    }
}

// A board pulled and plugged back before any poll could see its path missing: the new device has
// taken the same name, and the old line only fails.
void TestSerialTabs::fastReplug()
{
    QFETCH(QString, tab);
    QFETCH(bool, suppress);
    QFETCH(int, delayMs);
    QFETCH(bool, messageShown);
    QFETCH(bool, reopened);
    const TabNames n = namesOf(tab);
    if (!n.suppress.isEmpty())
        child<QCheckBox>(n.suppress)->setChecked(suppress);
    SerialPortGroup *g = groupOf(*m_window, tab);
    select(n.port, m_boardPath);
    child<QPushButton>(n.button)->click();
    QVERIFY(g->isOpen());

    m_board->unplug();
    if (delayMs > 0)
        QThread::msleep(ulong(delayMs)); // the program does not run meanwhile
    // The board is back before the event loop runs again, so the window never sees its path
    // missing. Only the failing old line can reveal the loss.
    QVERIFY(m_board->plug());
    // The dead line must be noticed within 1000 ms even though the path never disappeared.
    QTRY_VERIFY_WITH_TIMEOUT(!g->isOpen(), 1000);
    QCOMPARE(child<QPushButton>(n.button)->text(), QStringLiteral("打开串口"));
    QCOMPARE(m_dialogs->messages(), messageShown ? QStringList{kRemoved} : QStringList());

    if (reopened) {
        QTRY_VERIFY_WITH_TIMEOUT(g->isOpen(), 3000);
        // A successful reconnect clears the lost state.
        QVERIFY(!g->portLost());
        QVERIFY(m_board->write("new board"));
        QTRY_COMPARE(heard(g), QByteArray("new board"));
    } else {
        // Waits 1500 ms to show that tabs without reconnect stay closed.
        QTest::qWait(1500);
        QVERIFY(!g->isOpen());
    }
    QCOMPARE(m_dialogs->messages().size(), messageShown ? 1 : 0);
}

// The name now leads to another device while the opened line itself is still alive.
void TestSerialTabs::pathTakenByAnotherDevice()
{
    SerialPortGroup *g = groupOf(*m_window, "uart");
    select("uart_portBox", m_boardPath);
    child<QPushButton>("uart_OpenCloseButton")->click();
    QVERIFY(g->isOpen());
    // Letting events run for 50 ms shows that an open port with a quiet line is not mistaken for a
    // lost one.
    QTest::qWait(50);
    QVERIFY(g->isOpen());

    // The board's link is pointed at the other board's device while the first line stays open, so
    // only the name has moved.
    QVERIFY(m_other->plug());
    QVERIFY(QFile::remove(m_boardPath));
    QVERIFY(QFile::link(QFile::symLinkTarget(m_otherPath), m_boardPath));
    // The move must be caught within 100 ms, and it must count as a lost port.
    QTRY_VERIFY_WITH_TIMEOUT(!g->isOpen(), 100);
    QVERIFY(g->portLost());
}

void TestSerialTabs::openFailures_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<bool>("emptyName");
    QTest::addColumn<bool>("suppress");
    QTest::addColumn<QString>("message");
    // A press of the button that opens nothing always says so, the system's reason on a line of
    // its own; the suppress box is about disconnects.
    const QString gone = kOpenFailed + QStringLiteral("\n\nNo such file or directory");
    // With an empty name, uart and car show kNoPort while gsm and gps show kOpenFailed. Checking
    // the suppress box changes neither message.
    QTest::newRow("uart empty name, suppressed") << "uart" << true << true << kNoPort;
    QTest::newRow("car empty name") << "car" << true << false << kNoPort;
    QTest::newRow("uart gone, suppressed") << "uart" << false << true << gone;
    QTest::newRow("uart gone") << "uart" << false << false << gone;
    QTest::newRow("car gone, suppressed") << "car" << false << true << gone;
    QTest::newRow("gsm empty name") << "gsm" << true << false << kOpenFailed;
    QTest::newRow("gps empty name") << "gps" << true << false << kOpenFailed;
    QTest::newRow("gps gone") << "gps" << false << false << gone;
}

void TestSerialTabs::openFailures()
{
    QFETCH(QString, tab);
    QFETCH(bool, emptyName);
    QFETCH(bool, suppress);
    QFETCH(QString, message);
    const TabNames n = namesOf(tab);
    if (!n.suppress.isEmpty())
        child<QCheckBox>(n.suppress)->setChecked(suppress);
    select(n.port, m_boardPath);
    // The board goes away before the lists have noticed: the list still names it.
    m_board->unplug();
    // Refreshing after the unplug removes the board from the list and leaves an empty current
    // text. Without the refresh, the stale name stays and the open fails with the system's reason.
    if (emptyName) {
        m_window->portLists()->refresh();
        QCOMPARE(child<QComboBox>(n.port)->currentText(), QString());
    }
    child<QPushButton>(n.button)->click();
    // groupOf rewires the group's received signal here as well, which does not affect the open
    // check.
    QVERIFY(!groupOf(*m_window, tab)->isOpen());
    QCOMPARE(m_dialogs->messages(), QStringList{message});
}

void TestSerialTabs::portHeldByAnotherProgram()
{
    // What another copy of the program does to the port: QSerialPort opens it exclusively.
    QSerialPort other(m_boardPath);
    QVERIFY(other.open(QIODevice::ReadWrite));
    // Suppress is checked, yet the failed press is still reported.
    child<QCheckBox>("uart_iserror_check")->setChecked(true);
    select("uart_portBox", m_boardPath);
    child<QPushButton>("uart_OpenCloseButton")->click();
    QVERIFY(!groupOf(*m_window, "uart")->isOpen());
    const QStringList messages = m_dialogs->messages();
    QCOMPARE(messages.size(), 1);
    const QStringList lines = messages.first().split(QLatin1Char('\n'));
    QCOMPARE(lines.mid(0, 4).join(QLatin1Char('\n')), kOpenFailed);
    QCOMPARE(lines.value(4), QString());
    QVERIFY2(!lines.value(5).isEmpty(), qPrintable(messages.first()));
    QCOMPARE(lines.value(6), QStringLiteral("另一个程序（也可能是本程序的另一个窗口）正在使用这个端口。"));
    // Once the other handle is closed, the same press opens the port.
    other.close();
    child<QPushButton>("uart_OpenCloseButton")->click();
    QVERIFY(groupOf(*m_window, "uart")->isOpen());
}

void TestSerialTabs::permissionDenied()
{
    // The device's mode refuses everyone but its owner. The kernel refuses root nothing, so as
    // root the button is pressed as the unprivileged user.
    const QByteArray device = QFile::encodeName(QFileInfo(m_boardPath).canonicalFilePath());
    // Mode 0600 lets only the owner open the device.
    QVERIFY(::chmod(device.constData(), 0600) == 0);
    const bool root = ::geteuid() == 0;
    // Serial adapters belong to dialout; a pty's group depends on how /dev/pts is mounted.
    if (root) {
        // The unprivileged user must reach the board's link in the test's folder.
        QVERIFY(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755) == 0);
        // Fails the test if the system has no dialout group. Passing uid_t(-1) to chown keeps the
        // owner and changes only the group.
        const group *dialout = ::getgrnam("dialout");
        QVERIFY(dialout);
        QVERIFY(::chown(device.constData(), uid_t(-1), dialout->gr_gid) == 0);
    }
    struct stat st = {};
    QVERIFY(::stat(device.constData(), &st) == 0);
    // A group of 0 leaves no group name to check in the advice, so the test is skipped.
    if (st.st_gid == 0)
        QSKIP("the pty belongs to root's group, for which there is no advice to check");
    const group *g = ::getgrgid(st.st_gid);
    QVERIFY(g);
    const QString groupName = QString::fromLocal8Bit(g->gr_name);
    // As a normal user the test owns the device, so mode 0 is needed to refuse the owner as well.
    if (!root)
        QVERIFY(::chmod(device.constData(), 0) == 0);
    child<QCheckBox>("car_iserror_check")->setChecked(true);
    select("car_portBox", m_boardPath);
    // The effective group is dropped before the user, because once the uid is no longer root the
    // process could not change its gid. The privileges are dropped only for the button press.
    if (root)
        QVERIFY(::setegid(65534) == 0 && ::seteuid(65534) == 0);
    child<QPushButton>("car_OpenCloseButton")->click();
    // The privileges are restored in reverse order: root's uid first, which is needed to set the
    // gid back.
    if (root)
        QVERIFY(::seteuid(0) == 0 && ::setegid(0) == 0);
    ::chmod(device.constData(), 0620);
    QVERIFY(!groupOf(*m_window, "car")->isOpen());
    // After the reason, the advice names the device's group and the board path, then the usermod
    // command for that group.
    const QString expected = kOpenFailed + QStringLiteral("\n\nPermission denied\n") +
                             QStringLiteral("只有用户组“%1”的成员可以打开%2。把当前用户加入这个组：\n")
                                 .arg(groupName, m_boardPath) +
                             QStringLiteral("sudo usermod -aG %1 $USER\n然后注销并重新登录。").arg(groupName);
    QCOMPARE(m_dialogs->messages(), QStringList{expected});
}

void TestSerialTabs::otherDevicesLeaveAnOpenPortAlone()
{
    SerialPortGroup *uart = groupOf(*m_window, "uart");
    SerialPortGroup *gsm = groupOf(*m_window, "gsm");
    select("uart_portBox", m_boardPath);
    child<QPushButton>("uart_OpenCloseButton")->click();
    QVERIFY(uart->isOpen());

    QVERIFY(m_other->plug());
    // Waits up to 3000 ms for the lists to pick up the newly plugged board.
    QTRY_VERIFY_WITH_TIMEOUT(child<QComboBox>("gsm_portBox")->findText(m_otherPath) >= 0, 3000);
    select("gsm_portBox", m_otherPath);
    child<QPushButton>("gsm_OpenCloseButton")->click();
    QVERIFY(gsm->isOpen());
    m_other->unplug();
    QTRY_VERIFY_WITH_TIMEOUT(!gsm->isOpen(), 2000);
    // The extra 1500 ms leave time for any late reaction on the uart port to show up.
    QTest::qWait(1500);

    QVERIFY(uart->isOpen());
    QVERIFY(!uart->portLost());
    // The single message comes from the tab whose port was lost.
    QCOMPARE(m_dialogs->messages(), QStringList{kRemoved}); // from the GSM tab, whose port it was
    QVERIFY(m_board->write("still here"));
    QTRY_COMPARE(heard(uart), QByteArray("still here"));
}

void TestSerialTabs::closedByUserStaysClosed()
{
    SerialPortGroup *car = groupOf(*m_window, "car");
    select("car_portBox", m_boardPath);
    child<QPushButton>("car_OpenCloseButton")->click();
    QVERIFY(car->isOpen());
    child<QPushButton>("car_OpenCloseButton")->click();
    QVERIFY(!car->isOpen());
    m_board->unplug();
    QVERIFY(m_other->plug());
    // The 600 ms give the lists time to notice the board leaving and the other board arriving
    // before the replug.
    QTest::qWait(600);
    QVERIFY(m_board->plug());
    QTest::qWait(2500);
    // A port the user closed is never reopened, and it is never marked lost.
    QVERIFY(!car->isOpen());
    QVERIFY(!car->portLost());
    QVERIFY(m_dialogs->messages().isEmpty());
}

void TestSerialTabs::failingReconnectStaysSilent()
{
    // With suppress off, the loss itself shows kRemoved once.
    child<QCheckBox>("uart_iserror_check")->setChecked(false);
    SerialPortGroup *uart = groupOf(*m_window, "uart");
    select("uart_portBox", m_boardPath);
    child<QPushButton>("uart_OpenCloseButton")->click();
    QVERIFY(uart->isOpen());
    m_board->unplug();
    QTRY_VERIFY_WITH_TIMEOUT(!uart->isOpen(), 2000);
    // Something that is listed under the same path but is no serial port: every attempt fails.
    QFile notATty(m_boardPath);
    // Creates an empty regular file at the board's path, which exists but cannot be opened as a
    // serial line.
    QVERIFY(notATty.open(QIODevice::WriteOnly));
    notATty.close();
    // Over 3500 ms every reconnect attempt fails without adding a message, and the port stays
    // marked lost.
    QTest::qWait(3500);
    QVERIFY(!uart->isOpen());
    QVERIFY(uart->portLost());
    QCOMPARE(m_dialogs->messages(), QStringList{kRemoved});
    // Frees the path again; the result of the removal is not checked.
    QFile::remove(m_boardPath);
}

void TestSerialTabs::listsFollowPortsAndKeepSelection()
{
    auto *uartBox = child<QComboBox>("uart_portBox");
    auto *gpsBox = child<QComboBox>("gps_portBox");
    QVERIFY(m_other->plug());
    // A plugged board appears in every tab's list, here checked on the uart and gps lists.
    QTRY_VERIFY_WITH_TIMEOUT(uartBox->findText(m_otherPath) >= 0, 3000);
    QVERIFY(gpsBox->findText(m_otherPath) >= 0);
    select("uart_portBox", m_otherPath);
    select("gps_portBox", m_boardPath);

    // The selected port leaves: that list has no current item; the others keep theirs.
    m_other->unplug();
    QTRY_VERIFY_WITH_TIMEOUT(uartBox->findText(m_otherPath) < 0, 3000);
    // When the selected port leaves, its list is left with index -1 and an empty tooltip, and the
    // other lists keep their choice.
    QCOMPARE(uartBox->currentIndex(), -1);
    QCOMPARE(uartBox->toolTip(), QString());
    QCOMPARE(gpsBox->currentText(), m_boardPath);

    // It comes back: the list without a current item takes the first port.
    QVERIFY(m_other->plug());
    QTRY_VERIFY_WITH_TIMEOUT(uartBox->findText(m_otherPath) >= 0, 3000);
    // When the port returns, the list without a current item takes index 0.
    QCOMPARE(uartBox->currentIndex(), 0);
    QCOMPARE(gpsBox->currentText(), m_boardPath);
}

// QTEST_MAIN creates the application and runs the private slots in the order they are declared.
// The moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestSerialTabs)
#include "tst_serialtabs.moc"
