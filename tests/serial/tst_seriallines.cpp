// SPDX-License-Identifier: GPL-3.0-or-later
// The control lines of the serial assistant, over a pty board whose lines the stand-in in
// linestandin.cpp provides.
#include "common/settingsstore.h"
#include "linestandin.h"
#include "serial/serialport.h"
#include "serial/serialportgroup.h"
#include "serialtabfixture.h"
#include "tools/gsm/gsmtab.h"
#include "tools/uart/uarttab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <asm/termbits.h>
#include <cerrno>
#include <sys/ioctl.h>

namespace {

// The dialog text an opening that fails starts with; refusedRateFailsTheOpen expects it followed
// by a blank line and the system's reason for the refusal.
const QString kOpenFailed =
    QStringLiteral("打开端口失败，可能的原因：\n1.端口不存在;\n2.端口被占用;\n3.端口已卸载");

// Whether the lamp looks lit: some of it is painted clearly green.
bool looksLit(QLabel *lamp)
{
    // The label is rendered as it is painted, so the check is on the pixels the user would see,
    // not on a property that might disagree with them.
    const QImage image = lamp->grab().toImage();
    int green = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts as green only when green is above 150 while red and blue both stay
            // below 120, so grey or yellow shades do not pass.
            if (c.green() > 150 && c.red() < 120 && c.blue() < 120)
                ++green;
        }
    }
    // More than a quarter of the pixels must pass. For a 40 by 20 lamp that is 800 pixels, so at
    // least 201 green ones; an empty image gives 0 > 0 and so reads as unlit.
    return green > image.width() * image.height() / 4;
}

// Keeps, in their recorded order, only the events of one path made with one ioctl request, so a
// break's TIOCSBRK and TIOCCBRK can be paired and timed.
QList<LineStandIn::Event> eventsOf(const QString &path, unsigned long request)
{
    QList<LineStandIn::Event> out;
    for (const LineStandIn::Event &e : LineStandIn::events(path)) {
        if (e.request == request)
            out << e;
    }
    return out;
}

} // namespace

// The members used below without a declaration here, such as m_tab, m_board, m_boardPath,
// m_dialogs and m_lists, and the child<> lookup come from SerialTabFixture.
class TestSerialLines : public QObject, public SerialTabFixture<UartTab>
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void openingLeavesTheLinesAlone_data();
    void openingLeavesTheLinesAlone();
    void boxesSetTheLines();
    void changeWhileClosedIsAppliedAtOpen();
    void pulseInvertsAndRestores_data();
    void pulseInvertsAndRestores();
    void breakLastsItsLength_data();
    void breakLastsItsLength();
    void closingEndsABreak();
    void lampsFollowTheInputs();
    void refusedOperationIsSaidOnce_data();
    void refusedOperationIsSaidOnce();
    void refusedRateFailsTheOpen();
    void choicesAreRemembered();

private:
    void open();
    void close();
    SerialPortGroup *group() const { return m_tab->portGroup(); }
    // Builds the lamp's object name from the line's short name, for example "cts" gives
    // "uart_ctsLamp".
    QLabel *lamp(const QString &line) { return child<QLabel>("uart_" + line + "Lamp"); }
};

void TestSerialLines::initTestCase()
{
    // The board is listed once for the whole test case, before any tab is built.
    QVERIFY(listBoard("board"));
}

void TestSerialLines::init()
{
    QVERIFY(setUpTab());
    // A board whose adapter raised DTR and RTS when it was plugged in.
    LineStandIn::attach(m_boardPath, TIOCM_DTR | TIOCM_RTS);
}

void TestSerialLines::cleanup()
{
    tearDownTab();
    LineStandIn::detachAll();
}

void TestSerialLines::open()
{
    auto *box = child<QComboBox>("uart_portBox");
    // The board is chosen by its path text, so the machine's own ports in the list do not matter.
    box->setCurrentIndex(box->findText(m_boardPath));
    child<QPushButton>("uart_OpenCloseButton")->click();
    // A failing QVERIFY here returns only from this helper; the calling test is already marked
    // failed and goes on.
    QVERIFY(group()->isOpen());
}

void TestSerialLines::close()
{
    // The same button opens and closes, so this click only closes when the port is open.
    child<QPushButton>("uart_OpenCloseButton")->click();
    QVERIFY(!group()->isOpen());
}

void TestSerialLines::openingLeavesTheLinesAlone_data()
{
    QTest::addColumn<int>("lines");
    // The rows cover all four combinations of DTR and RTS at the moment of opening.
    QTest::newRow("both up") << (TIOCM_DTR | TIOCM_RTS);
    QTest::newRow("DTR only") << TIOCM_DTR;
    QTest::newRow("RTS only") << TIOCM_RTS;
    QTest::newRow("both down") << 0;
}

// Opening must not reset a board wired to DTR or RTS: the lines stay as they were, and the boxes
// show them.
void TestSerialLines::openingLeavesTheLinesAlone()
{
    QFETCH(int, lines);
    // Attaching again replaces the DTR and RTS state that init set with this row's lines.
    LineStandIn::attach(m_boardPath, lines);
    auto *dtr = child<QCheckBox>("uart_dtrCheck");
    auto *rts = child<QCheckBox>("uart_rtsCheck");
    // The boxes start the other way round, so that showing the line is seen.
    dtr->setChecked(!(lines & TIOCM_DTR));
    // For "DTR only" the DTR box starts unchecked and the RTS box checked; after opening they must
    // read checked and unchecked.
    rts->setChecked(!(lines & TIOCM_RTS));
    open();
    QTRY_COMPARE(dtr->isChecked(), bool(lines & TIOCM_DTR));
    QTRY_COMPARE(rts->isChecked(), bool(lines & TIOCM_RTS));
    // The pause gives any late line write from the tab time to appear in the lines or the event
    // list.
    QTest::qWait(100);
    QCOMPARE(LineStandIn::lines(m_boardPath), lines);
    // No recorded event means opening made no call that sets a line.
    QVERIFY(LineStandIn::events(m_boardPath).isEmpty());
    close();
    // A second opening must leave the lines alone just as the first did.
    open();
    QCOMPARE(LineStandIn::lines(m_boardPath), lines);
    // An empty status means no line operation was refused.
    QVERIFY(child<QLabel>("uart_linesStatus")->text().isEmpty());
}

void TestSerialLines::boxesSetTheLines()
{
    open();
    auto *dtr = child<QCheckBox>("uart_dtrCheck");
    auto *rts = child<QCheckBox>("uart_rtsCheck");
    QTRY_VERIFY(dtr->isChecked() && rts->isChecked());
    dtr->click();
    // From DTR and RTS raised, the clicks go DTR off giving RTS only, then RTS off giving 0, then
    // DTR on giving DTR alone.
    QCOMPARE(LineStandIn::lines(m_boardPath), TIOCM_RTS);
    rts->click();
    QCOMPARE(LineStandIn::lines(m_boardPath), 0);
    dtr->click();
    QCOMPARE(LineStandIn::lines(m_boardPath), TIOCM_DTR);
    // After a pause the boxes still match, so reading the lines back does not flip them again.
    QTest::qWait(100);
    QVERIFY(dtr->isChecked());
    QVERIFY(!rts->isChecked());

    // The boxes follow the line when something else changes it (as a driver with hardware flow
    // control does with RTS).
    LineStandIn::attach(m_boardPath, TIOCM_RTS);
    // The 200 ms limit means the lines are read back often enough to catch an outside change
    // within it.
    QTRY_VERIFY_WITH_TIMEOUT(!dtr->isChecked() && rts->isChecked(), 200);
}

void TestSerialLines::changeWhileClosedIsAppliedAtOpen()
{
    auto *dtr = child<QCheckBox>("uart_dtrCheck");
    auto *rts = child<QCheckBox>("uart_rtsCheck");
    open();
    QTRY_VERIFY(dtr->isChecked() && rts->isChecked());
    close();
    // Closed: nothing reaches the line yet.
    dtr->click();
    // With the port closed the box still toggles, holding the wish until the next opening.
    QVERIFY(!dtr->isChecked());
    // Both lines are still up, as init attached them.
    QCOMPARE(LineStandIn::lines(m_boardPath), TIOCM_DTR | TIOCM_RTS);
    QVERIFY(LineStandIn::events(m_boardPath).isEmpty());
    open();
    // Only the box that was changed is applied.
    QCOMPARE(LineStandIn::lines(m_boardPath), TIOCM_RTS);
    // Exactly one event: only the DTR change was applied, and RTS was not rewritten.
    QCOMPARE(LineStandIn::events(m_boardPath).size(), 1);
    QTest::qWait(100);
    QVERIFY(!dtr->isChecked());
    QVERIFY(rts->isChecked());
    // Applied once: the next opening leaves the lines alone again.
    close();
    // The lines now differ from both boxes, so the next opening shows whether the old wish is
    // still pending.
    LineStandIn::attach(m_boardPath, TIOCM_DTR);
    open();
    QTRY_VERIFY(dtr->isChecked() && !rts->isChecked());
    // No event on this opening: the pending change was used up by the earlier one.
    QVERIFY(LineStandIn::events(m_boardPath).isEmpty());
}

void TestSerialLines::pulseInvertsAndRestores_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("bit");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("ms");
    QTest::newRow("DTR up, default length") << "dtr" << TIOCM_DTR << true << 100;
    QTest::newRow("DTR down, short") << "dtr" << TIOCM_DTR << false << 20;
    QTest::newRow("RTS up, long") << "rts" << TIOCM_RTS << true << 400;
    QTest::newRow("RTS down") << "rts" << TIOCM_RTS << false << 100;
}

void TestSerialLines::pulseInvertsAndRestores()
{
    QFETCH(QString, line);
    QFETCH(int, bit);
    QFETCH(bool, up);
    QFETCH(int, ms);
    // The line not being pulsed is held up throughout, to show that a pulse touches only its own
    // bit.
    const int other = bit == TIOCM_DTR ? TIOCM_RTS : TIOCM_DTR;
    // For "DTR down, short" this attaches RTS alone; for "RTS up, long" it attaches DTR and RTS.
    LineStandIn::attach(m_boardPath, (up ? bit : 0) | other);
    auto *box = child<QCheckBox>("uart_" + line + "Check");
    auto *button = child<QPushButton>("uart_" + line + "PulseButton");
    // The default pulse length of 100 ms is checked before the row's own length replaces it.
    QCOMPARE(child<QSpinBox>("uart_pulseMsBox")->value(), 100);
    child<QSpinBox>("uart_pulseMsBox")->setValue(ms);
    // The pulse button stays disabled while no port is open.
    QVERIFY(!button->isEnabled());
    open();
    QTRY_COMPARE(box->isChecked(), up);
    QVERIFY(button->isEnabled());

    button->click();
    // During the pulse the bit is inverted: "DTR up" leaves RTS alone, "DTR down" raises DTR
    // beside RTS.
    QCOMPARE(LineStandIn::lines(m_boardPath), (up ? 0 : bit) | other);
    // The button is disabled while a pulse runs, so a second one cannot overlap it.
    QVERIFY(!button->isEnabled());
    // The event loop goes on meanwhile: bytes from the board arrive during the pulse.
    QVERIFY(m_board->write("during"));
    // "during" is six bytes, all counted while the pulse is still on.
    QTRY_COMPARE(m_tab->receivedCount(), quint64(6));
    // The extra second above the pulse length leaves room for a busy event loop before the
    // restore.
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), ms + 1000);
    QCOMPARE(LineStandIn::lines(m_boardPath), (up ? bit : 0) | other);
    QTRY_COMPARE(box->isChecked(), up);

    const QList<LineStandIn::Event> events = LineStandIn::events(m_boardPath);
    // Two events: the inversion and the restore.
    QCOMPARE(events.size(), 2);
    const double length = events.at(1).atMs - events.at(0).atMs;
    // The pulse may be at most 1 ms short and 60 ms long; the 20 ms row accepts 19 to 80.
    QVERIFY2(length >= ms - 1 && length <= ms + 60, qPrintable(QString::number(length)));
}

void TestSerialLines::breakLastsItsLength_data()
{
    QTest::addColumn<int>("ms");
    QTest::newRow("default") << 250;
    QTest::newRow("short") << 15;
    QTest::newRow("long") << 700;
}

void TestSerialLines::breakLastsItsLength()
{
    QFETCH(int, ms);
    auto *button = child<QPushButton>("uart_breakButton");
    // The default break length is 250 ms before the row's length is set.
    QCOMPARE(child<QSpinBox>("uart_breakMsBox")->value(), 250);
    child<QSpinBox>("uart_breakMsBox")->setValue(ms);
    QVERIFY(!button->isEnabled());
    open();
    button->click();
    // The break starts on the click itself, before any event loop turn.
    QVERIFY(LineStandIn::breakOn(m_boardPath));
    QVERIFY(!button->isEnabled());
    // Sending goes on meanwhile (the bytes leave once the break is over, as on a real line).
    group()->port()->write("after");
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), ms + 1000);
    QVERIFY(!LineStandIn::breakOn(m_boardPath));
    QCOMPARE(m_board->read(5), QByteArray("after"));

    // Exactly one break start and one break end are expected, one of each request.
    const QList<LineStandIn::Event> on = eventsOf(m_boardPath, TIOCSBRK);
    const QList<LineStandIn::Event> off = eventsOf(m_boardPath, TIOCCBRK);
    QCOMPARE(on.size(), 1);
    QCOMPARE(off.size(), 1);
    const double length = off.first().atMs - on.first().atMs;
    // The same window as for pulses; the 15 ms row accepts 14 to 75.
    QVERIFY2(length >= ms - 1 && length <= ms + 60, qPrintable(QString::number(length)));
    // The lines themselves were not touched.
    QCOMPARE(LineStandIn::lines(m_boardPath), TIOCM_DTR | TIOCM_RTS);
}

void TestSerialLines::closingEndsABreak()
{
    // A five-second break, so the close comes well before the break would end by itself.
    child<QSpinBox>("uart_breakMsBox")->setValue(5000);
    open();
    child<QPushButton>("uart_breakButton")->click();
    QVERIFY(LineStandIn::breakOn(m_boardPath));
    close();
    // Closing ends the break at once rather than waiting for its timer.
    QVERIFY(!LineStandIn::breakOn(m_boardPath));
    // While closed the break button is disabled, even though the long break had not run out.
    QVERIFY(!child<QPushButton>("uart_breakButton")->isEnabled());
    // A new opening may send a new break at once.
    open();
    // After reopening the button is usable at once, without waiting for the old break's five
    // seconds.
    QVERIFY(child<QPushButton>("uart_breakButton")->isEnabled());
}

void TestSerialLines::lampsFollowTheInputs()
{
    // Each lamp's short name with the modem bit it shows; dcd reads TIOCM_CAR and ri reads
    // TIOCM_RNG.
    const QList<QPair<QString, int>> inputs{
        {"cts", TIOCM_CTS}, {"dsr", TIOCM_DSR}, {"dcd", TIOCM_CAR}, {"ri", TIOCM_RNG}};
    // All four inputs are raised before opening, so a closed port is seen to keep the lamps out
    // regardless.
    LineStandIn::setInputs(m_boardPath, TIOCM_CTS | TIOCM_DSR | TIOCM_CAR | TIOCM_RNG);
    for (const auto &in : inputs) {
        // Each lamp is labelled with its line's name in capitals, for example "DCD".
        QCOMPARE(lamp(in.first)->text(), in.first.toUpper());
        // Closed, the lamps are out whatever the lines do.
        QCOMPARE(lamp(in.first)->property("lit").toBool(), false);
        // Both the "lit" property and the painted colour must agree.
        QVERIFY(!looksLit(lamp(in.first)));
    }
    open();
    for (const auto &in : inputs) {
        QCOMPARE(lamp(in.first)->property("lit").toBool(), true);
        QVERIFY(looksLit(lamp(in.first)));
    }

    // Each line alone, off and on again: only its own lamp follows, within 100 ms.
    for (const auto &in : inputs) {
        for (bool lit : {false, true}) {
            const int all = TIOCM_CTS | TIOCM_DSR | TIOCM_CAR | TIOCM_RNG;
            // Only this line is cleared; for cts off that leaves DSR, CAR and RNG raised.
            LineStandIn::setInputs(m_boardPath, lit ? all : all & ~in.second);
            QElapsedTimer timer;
            timer.start();
            // Polling every 2 ms, with a 1000 ms cap so a stuck lamp still ends the loop; the 100
            // ms limit is checked afterwards.
            while (lamp(in.first)->property("lit").toBool() != lit && timer.elapsed() < 1000)
                QTest::qWait(2);
            const qint64 took = timer.elapsed();
            QVERIFY2(took <= 100, qPrintable(QStringLiteral("%1 took %2 ms").arg(in.first).arg(took)));
            QCOMPARE(looksLit(lamp(in.first)), lit);
            // Every other lamp must stay lit while this one changes.
            for (const auto &others : inputs) {
                if (others.first != in.first)
                    QVERIFY(lamp(others.first)->property("lit").toBool());
            }
        }
    }

    close();
    for (const auto &in : inputs) {
        QCOMPARE(lamp(in.first)->property("lit").toBool(), false);
        QVERIFY(!looksLit(lamp(in.first)));
    }
    // Closed, nothing reads the lines any more.
    const int reads = LineStandIn::calls(TIOCMGET);
    QTest::qWait(200);
    // The TIOCMGET count unchanged over 200 ms shows the reading of input lines stopped with the
    // close.
    QCOMPARE(LineStandIn::calls(TIOCMGET), reads);
}

void TestSerialLines::refusedOperationIsSaidOnce_data()
{
    QTest::addColumn<quint64>("request");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("said");
    // Each row: the refused request, its errno, the control to click (empty means the tab's own
    // reading of the lines), and the status text, which ends in the system's text for that errno.
    QTest::newRow("lines unreadable")
        << quint64(TIOCMGET) << ENOTTY << QString() << "读取控制线状态失败：Inappropriate ioctl for device";
    QTest::newRow("DTR refused") << quint64(TIOCMBIC) << EINVAL << "uart_dtrCheck"
                                 << "设置DTR失败：Invalid argument";
    // The RTS pulse meets TIOCMBIC because init raised RTS, so the pulse first clears it.
    QTest::newRow("RTS pulse refused") << quint64(TIOCMBIC) << EINVAL << "uart_rtsPulseButton"
                                       << "设置RTS失败：Invalid argument";
    QTest::newRow("break refused") << quint64(TIOCSBRK) << ENOTTY << "uart_breakButton"
                                   << "发送BREAK失败：Inappropriate ioctl for device";
}

// A driver that refuses a line operation says so once, with the system's reason, and everything
// else goes on working.
void TestSerialLines::refusedOperationIsSaidOnce()
{
    QFETCH(quint64, request);
    QFETCH(int, error);
    QFETCH(QString, control);
    QFETCH(QString, said);
    // Refused before opening, so the first reading of the lines at opening already meets the
    // error.
    LineStandIn::refuse(request, error);
    auto *status = child<QLabel>("uart_linesStatus");
    // The status label stays hidden until something has been refused.
    QVERIFY(status->isHidden());
    open();
    if (!control.isEmpty()) {
        // Three clicks 60 ms apart, yet the status must hold one message, not three.
        for (int i = 0; i < 3; ++i) {
            child<QAbstractButton>(control)->click();
            QTest::qWait(60);
        }
    } else {
        // 300 ms leaves room for several readings, had the tab gone on asking.
        QTest::qWait(300);
        // Refused once, it is not asked again in this opening.
        QCOMPARE(LineStandIn::calls(TIOCMGET), 1);
    }
    QCOMPARE(status->text(), said);
    QVERIFY(status->isVisible());
    // A refused line operation shows no dialog, only the status text.
    QVERIFY(m_dialogs->messages().isEmpty());
    // A refused box shows the line as it still is.
    if (control == QLatin1String("uart_dtrCheck"))
        QVERIFY(child<QCheckBox>(control)->isChecked());
    // A refused operation leaves both lines as they were.
    QCOMPARE(LineStandIn::lines(m_boardPath), TIOCM_DTR | TIOCM_RTS);

    // Data both ways, and the other line calls, still work.
    QVERIFY(m_board->write("in"));
    QTRY_COMPARE(m_tab->receivedCount(), quint64(2));
    group()->port()->write("out");
    QCOMPARE(m_board->read(3), QByteArray("out"));
    QVERIFY(group()->isOpen());
    // Lamps are checked only when reading the lines was not the refused call.
    if (request != TIOCMGET) {
        LineStandIn::setInputs(m_boardPath, TIOCM_CTS);
        QTRY_VERIFY_WITH_TIMEOUT(lamp("cts")->property("lit").toBool(), 200);
    }
    // A short break is sent only when breaks were not the refused call.
    if (request != TIOCSBRK) {
        child<QSpinBox>("uart_breakMsBox")->setValue(10);
        child<QPushButton>("uart_breakButton")->click();
        QVERIFY(LineStandIn::breakOn(m_boardPath));
        QTRY_VERIFY(!LineStandIn::breakOn(m_boardPath));
    }
    // The message stays after the working calls; they do not clear it.
    QCOMPARE(status->text(), said);

    // The next opening tries again and says it again, once.
    close();
    open();
    QTest::qWait(100);
    if (!control.isEmpty())
        child<QAbstractButton>(control)->click();
    // Reopening clears the refused state, so the operation is tried again and the message given
    // again.
    QTRY_COMPARE(status->text(), said);
}

void TestSerialLines::refusedRateFailsTheOpen()
{
    auto *baud = child<QComboBox>("uart_baudRateBox");
    // The rate is typed rather than picked, so it need not be one of the listed rates.
    baud->setEditText("250000");
    // The driver takes no speed it is asked for.
    LineStandIn::refuse(TCSETS2, EINVAL);
    child<QComboBox>("uart_portBox")
        ->setCurrentIndex(child<QComboBox>("uart_portBox")->findText(m_boardPath));
    child<QPushButton>("uart_OpenCloseButton")->click();
    QVERIFY(!group()->isOpen());
    // One dialog: the opening message, a blank line, then the system's text for EINVAL.
    QCOMPARE(m_dialogs->messages(), QStringList{kOpenFailed + QStringLiteral("\n\nInvalid argument")});
    // The button keeps its "open" label after the failure.
    QCOMPARE(child<QPushButton>("uart_OpenCloseButton")->text(), QStringLiteral("打开串口"));
    // The rate box stays editable, as for a port that never opened.
    QVERIFY(baud->isEnabled());

    // Once the driver takes it, the same rate opens, exactly.
    LineStandIn::refuse(TCSETS2, 0);
    open();
    termios2 t;
    // TCGETS2 on the board's master side reads termios2, whose c_ospeed holds the exact rate
    // rather than a nearest standard one.
    QCOMPARE(::ioctl(m_board->masterFd(), TCGETS2, &t), 0);
    QCOMPARE(t.c_ospeed, 250000u);
}

void TestSerialLines::choicesAreRemembered()
{
    // Settings go to a file of their own in a temporary directory, never the user's.
    QTemporaryDir dir;
    const QString file = dir.filePath("pelmora.conf");
    {
        // The inner block destroys the first store and both tabs before the file is read.
        SettingsStore store(file);
        UartTab uart(m_lists, &store);
        GsmTab gsm(m_lists, &store);
        uart.findChild<QComboBox *>("uart_flowControlBox")->setCurrentIndex(2);
        gsm.findChild<QComboBox *>("gsm_flowControlBox")->setCurrentIndex(1);
        uart.findChild<QComboBox *>("uart_baudRateBox")->setEditText("1234567");
        gsm.findChild<QComboBox *>("gsm_baudRateBox")->setEditText("12000000");
        uart.findChild<QSpinBox *>("uart_pulseMsBox")->setValue(30);
        uart.findChild<QSpinBox *>("uart_breakMsBox")->setValue(1500);
        // The save must succeed while the store still exists.
        QVERIFY(store.save());
    }
    QSettings saved(file, QSettings::IniFormat);
    // The file is read directly: flow control is kept as its index written as text, under a group
    // per tab.
    QCOMPARE(saved.value("uart/flowControl").toString(), QStringLiteral("2"));
    QCOMPARE(saved.value("gsm/flowControl").toString(), QStringLiteral("1"));
    QCOMPARE(saved.value("uart/baudRate").toString(), QStringLiteral("1234567"));

    // A second store on the same file with new tabs shows the choices are loaded back.
    SettingsStore store(file);
    UartTab uart(m_lists, &store);
    GsmTab gsm(m_lists, &store);
    QCOMPARE(uart.findChild<QComboBox *>("uart_flowControlBox")->currentIndex(), 2);
    QCOMPARE(gsm.findChild<QComboBox *>("gsm_flowControlBox")->currentIndex(), 1);
    QCOMPARE(uart.findChild<QComboBox *>("uart_baudRateBox")->currentText(), QStringLiteral("1234567"));
    QCOMPARE(gsm.findChild<QComboBox *>("gsm_baudRateBox")->currentText(), QStringLiteral("12000000"));
    QCOMPARE(uart.findChild<QSpinBox *>("uart_pulseMsBox")->value(), 30);
    QCOMPARE(uart.findChild<QSpinBox *>("uart_breakMsBox")->value(), 1500);
    // What the boxes show is what the ports use.
    QCOMPARE(uart.portGroup()->port()->settings().baudRate, 1234567);
    QCOMPARE(uart.portGroup()->port()->settings().flowControl, 2);
    QCOMPARE(gsm.portGroup()->port()->settings().baudRate, 12000000);
    QCOMPARE(gsm.portGroup()->port()->settings().flowControl, 1);
}

QTEST_MAIN(TestSerialLines)
#include "tst_seriallines.moc"
