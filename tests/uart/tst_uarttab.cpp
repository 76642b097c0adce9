// SPDX-License-Identifier: GPL-3.0-or-later
#include "boardlistener.h"
#include "common/answerpanel.h"
#include "common/checksum.h"
#include "common/conversions.h"
#include "common/hexinputmarker.h"
#include "common/receiveview.h"
#include "common/settingsstore.h"
#include "ptyboard.h"
#include "scripteddialogs.h"
#include "serial/ansiparser.h"
#include "serial/portlists.h"
#include "serial/serialportgroup.h"
#include "serialtabfixture.h"
#include "tools/uart/uarttab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

#include <unistd.h>

namespace {

// Title and message texts the tab must show, compared verbatim with the recorded requests;
// kMissing, kCannotOpen and kEmpty are the messages that end a refused file send.
const QString kQuestion = QStringLiteral("询问");
const QString kError = QStringLiteral("错误");
const QString kMissing = QStringLiteral("文件不存在，取消发送");
const QString kCannotOpen = QStringLiteral("打开文件失败，取消发送");
const QString kEmpty = QStringLiteral("文件为空，取消发送");

} // namespace

// The fixture gives every test its own UartTab, PortLists, ScriptedDialogs and freshly plugged pty
// board from init(), and cleanup() deletes them, so no state carries from one test to the next.
class TestUartTab : public QObject, protected SerialTabFixture<UartTab>
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formAndPortControls();
    void sendStep_data();
    void sendStep();
    void checksumOnSend_data();
    void checksumOnSend();
    void echoAndClearAfterSend();
    void timedSend();
    void cycleSend();
    void receiveDisplay_data();
    void receiveDisplay();
    void textAfterHexStartsALine();
    void stampsAndColours();
    void displayChoicesRemembered();
    void receiveAreaBounds();
    void echoBackAndStatistics();
    void receiveToFile_data();
    void receiveToFile();
    void pacedFileSend();
    void pacedSendStopsWhenPortCloses();
    void fileSend_data();
    void fileSend();
    void chooseSendFile();
    void autoAnswer();
    void autoAnswerNeverAnswersItself();
    void autoAnswerRemembered();

private:
    // child() ends the whole run with qFatal when no widget has the name, so a renamed object
    // stops every test instead of failing one.
    AnswerPanel *answers() { return child<AnswerPanel>("uart_answerPanel"); }
    void openPort();
    void closePort();
    bool isOpen() { return m_tab->portGroup()->isOpen(); }
    QString shown() { return child<QPlainTextEdit>("uart_recvEdit")->toPlainText(); }
    // Returns a default QTextCharFormat when the word is not in the receive area, which makes a
    // colour comparison fail rather than crash.
    QTextCharFormat formatOf(const QString &word);
    // Writes from the board and waits until the tab has taken all of it in one or more polls.
    void boardSends(const QByteArray &bytes);
    // Writes into the fixture's temporary directory; Truncate makes a second write to the same
    // name replace the content, and any write failure aborts the run.
    QString writeFile(const QString &name, const QByteArray &content);
    void checkFileDialogs(const QStringList &questions, const QString &filter, const QStringList &messages);
};

// The question boxes, the file dialog's filter and the messages a file action showed, in order;
// every box with its title and every file dialog in the program's directory.
void TestUartTab::checkFileDialogs(const QStringList &questions, const QString &filter,
                                   const QStringList &messages)
{
    // Questions and three-button choices are gathered into one list in the order they were asked,
    // because the file flows mix both kinds.
    QStringList asked;
    QString askedFilter;
    for (const auto &r : qAsConst(m_dialogs->requests)) {
        if (r.kind == Dialogs::Kind::Question || r.kind == Dialogs::Kind::Choice) {
            QCOMPARE(r.title, kQuestion);
            if (r.kind == Dialogs::Kind::Choice)
                QCOMPARE(r.buttons, (QStringList{"追加", "覆盖", "取消"}));
            asked << r.text;
        } else if (r.kind == Dialogs::Kind::OpenFile || r.kind == Dialogs::Kind::SaveFile) {
            QCOMPARE(r.title, QStringLiteral("选择文件"));
            QCOMPARE(r.directory, QCoreApplication::applicationDirPath());
            askedFilter = r.text;
        } else {
            // Every other request must be an error box, so an information message or a progress
            // during a file action fails the test.
            QCOMPARE(r.kind, Dialogs::Kind::Critical);
            QCOMPARE(r.title, kError);
        }
    }
    QCOMPARE(asked, questions);
    QCOMPARE(askedFilter, filter);
    QCOMPARE(m_dialogs->messages(), messages);
}

void TestUartTab::initTestCase()
{
    // The board's path goes into PELMORA_EXTRA_PORTS before any tab exists, so the PortLists built
    // in init() can offer it.
    QVERIFY(listBoard("board"));
}

void TestUartTab::init()
{
    // setUpTab() returns false when no pty could be opened or linked, and the test then stops
    // here.
    QVERIFY(setUpTab());
}

void TestUartTab::cleanup()
{
    tearDownTab();
}

void TestUartTab::openPort()
{
    // findText gives -1 when the board is not listed; the click then opens nothing and the check
    // below fails.
    auto *box = child<QComboBox>("uart_portBox");
    box->setCurrentIndex(box->findText(m_boardPath));
    child<QPushButton>("uart_OpenCloseButton")->click();
    // A failed QVERIFY only returns from this helper; the calling test still goes on, with the
    // failure already recorded.
    QVERIFY(isOpen());
}

void TestUartTab::closePort()
{
    child<QPushButton>("uart_OpenCloseButton")->click();
    QVERIFY(!isOpen());
}

void TestUartTab::boardSends(const QByteArray &bytes)
{
    // The count is taken before writing, so the wait below is for exactly these bytes whatever
    // arrived earlier.
    const quint64 before = m_tab->receivedCount();
    QVERIFY(m_board->write(bytes));
    // QTRY_COMPARE keeps the event loop running while it polls (up to five seconds by default),
    // which is what lets the tab read the pty.
    QTRY_COMPARE(m_tab->receivedCount(), before + quint64(bytes.size()));
}

QString TestUartTab::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestUartTab::formAndPortControls()
{
    struct Expect
    {
        const char *name, *text, *toolTip;
    };
    // An empty tool tip in the table means the widget must have none; every check box listed must
    // also start unchecked.
    const Expect texts[] = {
        {"uart_recvHex_ck", "16进制显示", ""},
        {"uart_revecho", "接收回发", "发送的内容都在接收区显示"},
        {"uart_file_ck", "接收数据到文件:", ""},
        {"uart_recv_cleanButton", "清接收区", ""},
        {"uart_recv_cleannumButton", "清空统计", ""},
        {"uart_sendHex_ck", "16进制发送", "例如输入1A，则发送的数据为0x1A"},
        {"uart_sendtimer_ck", "定时发送", ""},
        {"label_6", "毫秒", ""},
        {"uart_send_cleanButton", "清空发送区", ""},
        {"uart_sendButton", "发送", ""},
        {"uart_echo", "回显", "发送的内容都在接收区显示"},
        {"uart_send_clean", "发送完自动清空", "输入内容都直接发送出去"},
        {"uart_sendnewline_ck", "发送新行", ""},
        {"uart_sendButton_cycle", "循环发送", ""},
        {"label_8", "毫秒", ""},
        {"uart_openfile", "打开文件", ""},
        {"uart_sendfile", "发送文件", ""},
        {"label_9", "每次发送字节数：", "值为0表示一次发送整个文件。"},
        {"label_10", "发送间隔时间(ms)：", ""},
    };
    for (const Expect &e : texts) {
        QWidget *w = child<QWidget>(e.name);
        // Reading the "text" property lets labels, buttons and check boxes be checked by the same
        // loop.
        const QString text = w->property("text").toString();
        QCOMPARE(text, QString::fromUtf8(e.text));
        QCOMPARE(w->toolTip(), QString::fromUtf8(e.toolTip));
        if (auto *box = qobject_cast<QCheckBox *>(w))
            QVERIFY2(!box->isChecked(), e.name);
    }
    // Preset rows are numbered 1 to 10, each with its own edit, hex box and send button.
    for (int n = 1; n <= 10; ++n) {
        auto *hex = child<QCheckBox>(QStringLiteral("uart_sendHex_ck%1").arg(n));
        QCOMPARE(hex->text(), QStringLiteral("hex"));
        QCOMPARE(hex->toolTip(), QStringLiteral("16进制发送"));
        auto *button = child<QPushButton>(QStringLiteral("uart_sendButton%1").arg(n));
        QCOMPARE(button->text(), QStringLiteral("发送"));
        QVERIFY(child<QLineEdit>(QStringLiteral("uart_sendEdit%1").arg(n))->text().isEmpty());
    }
    struct Spin
    {
        const char *name;
        int min, max, value;
    };
    // The two timer periods start at 1 ms, while chunk size and pause may be 0, which the file
    // send treats as one whole write.
    const Spin spins[] = {{"uart_sendtime_ms", 1, 999999, 1000},
                          {"uart_cycletime_ms", 1, 999999, 1000},
                          {"uart_file_everynum", 0, 99999999, 0},
                          {"uart_file_everytime", 0, 999999999, 1000}};
    for (const Spin &s : spins) {
        auto *spin = child<QSpinBox>(s.name);
        QCOMPARE(spin->minimum(), s.min);
        QCOMPARE(spin->maximum(), s.max);
        QCOMPARE(spin->value(), s.value);
        QCOMPARE(spin->buttonSymbols(), QAbstractSpinBox::NoButtons);
    }
    QCOMPARE(child<QGroupBox>("uart_recvgroup")->title(), QStringLiteral("接收区"));
    QCOMPARE(child<QGroupBox>("groupBox_2")->title(), QStringLiteral("串口辅助"));
    QCOMPARE(child<QGroupBox>("groupBox_23")->title(), QStringLiteral("小提示"));
    QCOMPARE(
        child<QPlainTextEdit>("plainTextEdit")->toPlainText(),
        QStringLiteral(
            "1.每次发送字节数设为0时表示连续发送整个文件。\n2.发送间隔时间设为0时表示连续发送整个文件。\n"
            "3.支持回显功能。\n"));
    QVERIFY(child<QPlainTextEdit>("plainTextEdit")->isReadOnly());

    auto *area = child<QPlainTextEdit>("uart_recvEdit");
    QVERIFY(area->isReadOnly());
    // The 800-block limit here is what receiveAreaBounds relies on when it counts the lines left.
    QCOMPARE(area->maximumBlockCount(), 800);
    QCOMPARE(area->frameShape(), QFrame::StyledPanel);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QCOMPARE(area->palette().color(group, QPalette::Base), QColor(Qt::black));
        QCOMPARE(area->palette().color(group, QPalette::Text), QColor(Qt::white));
    }

    auto *tabs = child<QTabWidget>("tabWidget_2");
    QCOMPARE(tabs->tabShape(), QTabWidget::Triangular);
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tabs->count(), 4);
    QCOMPARE(tabs->tabText(3), QStringLiteral("自动应答"));
    QCOMPARE(tabs->tabText(0), QStringLiteral("单项发送"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("多项发送"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("发送文件"));
    QCOMPARE(tabs->widget(1)->objectName(), QStringLiteral("tab_4"));
    QCOMPARE(tabs->widget(2)->objectName(), QStringLiteral("tab_5"));
    QVERIFY(tabs->widget(0)->isAncestorOf(child<QWidget>("uart_sendEdit")));
    QVERIFY(tabs->widget(1)->isAncestorOf(child<QWidget>("uart_sendButton_cycle")));
    QVERIFY(tabs->widget(2)->isAncestorOf(child<QWidget>("uart_sendfileEdit")));

    // The send controls follow the port; the file chooser and the rest do not.
    QStringList following{"uart_sendButton", "uart_sendButton_cycle", "uart_sendfile", "uart_sendtimer_ck"};
    for (int n = 1; n <= 10; ++n)
        following << QStringLiteral("uart_sendButton%1").arg(n);
    // The sequence closed, open, closed checks both directions; on the first pass the port is not
    // open yet, so closePort is skipped.
    for (bool open : {false, true, false}) {
        if (open)
            openPort();
        else if (isOpen())
            closePort();
        for (const QString &name : following)
            QCOMPARE(child<QWidget>(name)->isEnabled(), open);
        QCOMPARE(child<QWidget>("uart_portBox")->isEnabled(), !open);
        QVERIFY(child<QWidget>("uart_openfile")->isEnabled());
        QVERIFY(child<QWidget>("uart_sendtime_ms")->isEnabled());
    }
}

void TestUartTab::sendStep_data()
{
    QTest::addColumn<int>("source"); // 0: the send area, N: preset row N
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<bool>("newLine");
    QTest::addColumn<bool>("portOpen");
    QTest::addColumn<QByteArray>("wire");

    // Every case runs for the send area and for presets 3 and 10, giving three rows per case with
    // the source in the row name.
    for (int source : {0, 3, 10}) {
        auto row = [source](const char *name) {
            // addRow returns a reference; the lambda hands back its address so each *row(...) can
            // stream the columns onto the new row.
            return &QTest::addRow(
                "%s, %s", source ? qPrintable(QStringLiteral("preset %1").arg(source)) : "send area", name);
        };
        *row("text with new line") << source << "AT" << false << true << true << QByteArray("AT\r\n");
        *row("hex pairs, mixed case") << source << "1A 2b" << true << false << true << QByteArray("\x1A\x2B");
        *row("hex dropping a trailing digit")
            << source << " 1A2" << true << false << true << QByteArray("\x1A");
        *row("hex without a pair, new line") << source << "zz" << true << true << true << QByteArray("\r\n");
        *row("hex without a pair") << source << "0x1A" << true << false << true << QByteArray();
        *row("hex zero byte") << source << "00 41" << true << false << true << QByteArray("\0A", 2);
        *row("Chinese as GB18030") << source << QStringLiteral("中文") << false << false << true
                                   << QByteArray("\xD6\xD0\xCE\xC4");
        *row("empty source sends nothing") << source << "" << false << true << true << QByteArray();
        *row("closed port sends nothing") << source << "AT" << false << true << false << QByteArray();
    }
}

// Checks the exact bytes on the wire and the sent counter for one press of a send button.
void TestUartTab::sendStep()
{
    QFETCH(int, source);
    QFETCH(QString, text);
    QFETCH(bool, hex);
    QFETCH(bool, newLine);
    QFETCH(bool, portOpen);
    QFETCH(QByteArray, wire);
    openPort();
    child<QCheckBox>("uart_sendnewline_ck")->setChecked(newLine);
    QPushButton *button;
    if (source == 0) {
        child<QPlainTextEdit>("uart_sendEdit")->setPlainText(text);
        child<QCheckBox>("uart_sendHex_ck")->setChecked(hex);
        button = child<QPushButton>("uart_sendButton");
    } else {
        child<QLineEdit>(QStringLiteral("uart_sendEdit%1").arg(source))->setText(text);
        child<QCheckBox>(QStringLiteral("uart_sendHex_ck%1").arg(source))->setChecked(hex);
        button = child<QPushButton>(QStringLiteral("uart_sendButton%1").arg(source));
    }
    // invokeMethod emits clicked() on the disabled button, which a mouse click could not do, so
    // the slot's own check of the closed port is reached.
    if (!portOpen) {
        closePort();
        // The buttons are off with the port closed; the slot itself must hold too.
        QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
    } else {
        button->click();
    }
    // readFor gathers everything that arrives within 300 ms, so an extra line end or a repeated
    // send would show up in the comparison.
    const QByteArray got = m_board->readFor(300);
    QCOMPARE(got, wire);
    const bool sends = portOpen && !text.isEmpty();
    // For "0x1A" the text is not empty but the wire is, so the expected count is still
    // wire.size(), namely 0.
    QCOMPARE(m_tab->sentCount(), sends ? quint64(wire.size()) : 0u);
    // Without the clear option the source keeps its text.
    if (source == 0)
        QCOMPARE(child<QPlainTextEdit>("uart_sendEdit")->toPlainText(), text);
}

void TestUartTab::checksumOnSend_data()
{
    QTest::addColumn<int>("source"); // 0: the send area, N: preset row N
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<bool>("newLine");
    QTest::addColumn<int>("checksum");
    QTest::addColumn<QByteArray>("wire");

    // Checksums are checked on the send area and on one preset row, two rows per case.
    for (int source : {0, 4}) {
        auto row = [source](const char *name) {
            return &QTest::addRow(
                "%s, %s", source ? qPrintable(QStringLiteral("preset %1").arg(source)) : "send area", name);
        };
        // A Modbus RTU read request: the CRC goes low byte first.
        *row("hex, CRC-16/MODBUS") << source << "01 03 00 00 00 0A" << true << false
                                   << int(Checksum::Crc16Modbus)
                                   << QByteArray("\x01\x03\x00\x00\x00\x0A\xC5\xCD", 8);
        // The checksum covers the data only and goes before the line end.
        *row("text, SUM-8, new line")
            << source << "AB" << false << true << int(Checksum::Sum8) << QByteArray("\x41\x42\x83\r\n");
        *row("GB18030 text, CRC-32") << source << QStringLiteral("中") << false << false
                                     << int(Checksum::Crc32)
                                     << withChecksum(Checksum::Crc32, QByteArray("\xD6\xD0"));
        *row("none") << source << "AB" << false << true << int(Checksum::None) << QByteArray("AB\r\n");
    }
}

// The checksum is picked by index, sent with echo on, and the echo must equal the wire bytes.
void TestUartTab::checksumOnSend()
{
    QFETCH(int, source);
    QFETCH(QString, text);
    QFETCH(bool, hex);
    QFETCH(bool, newLine);
    QFETCH(int, checksum);
    QFETCH(QByteArray, wire);
    openPort();
    auto *box = child<QComboBox>("uart_checksumBox");
    // A count of Crc32 + 1 means the indices run from 0 to Crc32, so the enum value can serve as
    // the index set below.
    QCOMPARE(box->count(), int(Checksum::Crc32) + 1);
    QCOMPARE(box->itemText(int(Checksum::Crc16Modbus)), QStringLiteral("CRC-16/MODBUS"));
    box->setCurrentIndex(checksum);
    child<QCheckBox>("uart_sendnewline_ck")->setChecked(newLine);
    child<QCheckBox>("uart_echo")->setChecked(true);
    // The send area's widgets have no number after the shared name, presets have theirs, so one
    // suffix picks either.
    const QString suffix = source ? QString::number(source) : QString();
    child<QCheckBox>("uart_sendHex_ck" + suffix)->setChecked(hex);
    if (source)
        child<QLineEdit>("uart_sendEdit" + suffix)->setText(text);
    else
        child<QPlainTextEdit>("uart_sendEdit")->setPlainText(text);
    child<QPushButton>("uart_sendButton" + suffix)->click();
    QCOMPARE(m_board->readFor(300), wire);
    // The counter includes the checksum and line end, e.g. 5 for "AB" with SUM-8 and a new line.
    QCOMPARE(m_tab->sentCount(), quint64(wire.size()));
    // The echo is what went out, checksum included (the area shows a CR LF as one line break).
    QTRY_COMPARE(shown(), bytes_to_text(wire).replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

// Covers the echo of a hex send, the order of received data and echoes, and emptying the source
// after sending.
void TestUartTab::echoAndClearAfterSend()
{
    openPort();
    auto *hexBox = child<QCheckBox>("uart_sendHex_ck");
    auto *edit = child<QPlainTextEdit>("uart_sendEdit");
    child<QCheckBox>("uart_echo")->setChecked(true);
    child<QCheckBox>("uart_recvHex_ck")->setChecked(true);

    // A hex send is echoed as text, also in hex display, and only up to a zero byte.
    hexBox->setChecked(true);
    edit->setPlainText("D6 D0 41 00 42");
    child<QPushButton>("uart_sendButton")->click();
    // read(5) waits for all five bytes: the zero byte goes over the wire even though the echo
    // stops before it.
    QCOMPARE(m_board->read(5), QByteArray("\xD6\xD0\x41\x00\x42", 5));
    QTRY_COMPARE(shown(), QStringLiteral("中A"));

    // Received data in hex display and an echo follow one another at the end, even when the user
    // has selected something in the area.
    boardSends("\x01");
    auto *area = child<QPlainTextEdit>("uart_recvEdit");
    // Selecting the first character moves the widget's cursor; new text must still be appended at
    // the end.
    QTextCursor c = area->textCursor();
    c.setPosition(0);
    c.setPosition(1, QTextCursor::KeepAnchor);
    area->setTextCursor(c);
    hexBox->setChecked(false);
    edit->setPlainText("ok");
    child<QPushButton>("uart_sendButton")->click();
    // "01 " is the board's byte in hex display, followed by the echoed "ok" as text.
    QTRY_COMPARE(shown(), QStringLiteral("中A01 ok"));

    // Clear after sending empties the source that was sent, preset or send area; the next press
    // then sends nothing.
    child<QCheckBox>("uart_echo")->setChecked(false);
    child<QCheckBox>("uart_send_clean")->setChecked(true);
    child<QLineEdit>("uart_sendEdit7")->setText("p7");
    child<QLineEdit>("uart_sendEdit8")->setText("p8");
    child<QPushButton>("uart_sendButton7")->click();
    QVERIFY(child<QLineEdit>("uart_sendEdit7")->text().isEmpty());
    QCOMPARE(child<QLineEdit>("uart_sendEdit8")->text(), QStringLiteral("p8"));
    child<QPushButton>("uart_sendButton")->click();
    QVERIFY(edit->toPlainText().isEmpty());
    // Taken after both clearing sends; the two presses that follow find empty sources and must not
    // change it.
    const quint64 sent = m_tab->sentCount();
    child<QPushButton>("uart_sendButton7")->click();
    child<QPushButton>("uart_sendButton")->click();
    // The board still holds the earlier "ok", which was never read, then "p7", then the send
    // area's "ok" that was cleared after going out.
    QCOMPARE(m_board->readFor(300), QByteArray("okp7ok"));
    QCOMPARE(m_tab->sentCount(), sent);
}

// The timed send runs on the send area's text at the interval in the spin box.
void TestUartTab::timedSend()
{
    openPort();
    auto *edit = child<QPlainTextEdit>("uart_sendEdit");
    edit->setPlainText("T");
    auto *interval = child<QSpinBox>("uart_sendtime_ms");
    auto *box = child<QCheckBox>("uart_sendtimer_ck");
    interval->setValue(100);
    box->setChecked(true);
    // At 100 ms over one second about 10 sends are due; 6 to 12 allows for timer slack.
    int n = m_board->readFor(1000).count('T');
    QVERIFY2(n >= 6 && n <= 12, qPrintable(QString::number(n)));

    // A new interval applies at once to the running timer.
    interval->setValue(400);
    // At 400 ms about two or three sends fit into one second, and 1 to 4 are accepted.
    n = m_board->readFor(1000).count('T');
    QVERIFY2(n >= 1 && n <= 4, qPrintable(QString::number(n)));

    // Closing the port only disables the box: the timer goes on and sends again after reopening.
    interval->setValue(100);
    closePort();
    QVERIFY(box->isChecked());
    QVERIFY(!box->isEnabled());
    // The timer keeps ticking while the port is closed, but the counter must stay the same over
    // the second wait, so closed ticks send nothing.
    QTest::qWait(300);
    QCOMPARE(m_tab->sentCount() > 0, true);
    const quint64 sentWhileClosed = m_tab->sentCount();
    QTest::qWait(300);
    QCOMPARE(m_tab->sentCount(), sentWhileClosed);
    openPort();
    // Drops whatever is already waiting on the board, so the count that follows starts afresh.
    m_board->readFor(50);
    n = m_board->readFor(600).count('T');
    // Six sends are due at 100 ms in 600 ms; at least 3 shows that the timer resumed after the
    // port reopened.
    QVERIFY2(n >= 3, qPrintable(QString::number(n)));

    // With clear after sending the first tick empties the area; later ticks find nothing to send.
    child<QCheckBox>("uart_send_clean")->setChecked(true);
    // The tick that empties the area may send one last "T"; after that the area is empty.
    QCOMPARE(m_board->readFor(600).count('T') <= 1, true);
    QVERIFY(edit->toPlainText().isEmpty());
    QCOMPARE(m_board->readFor(400), QByteArray());

    // Unchecking stops the timer.
    child<QCheckBox>("uart_send_clean")->setChecked(false);
    // With the clear option off and text restored, an empty read proves the timer itself stopped.
    box->setChecked(false);
    edit->setPlainText("T");
    QCOMPARE(m_board->readFor(400), QByteArray());
}

// Preset rows are sent in turn; the edit that is disabled marks the row the last tick handled.
void TestUartTab::cycleSend()
{
    openPort();
    auto *button = child<QPushButton>("uart_sendButton_cycle");
    auto *interval = child<QSpinBox>("uart_cycletime_ms");
    auto edit = [this](int n) { return child<QLineEdit>(QStringLiteral("uart_sendEdit%1").arg(n)); };
    edit(1)->setText("A");
    edit(3)->setText("43");
    child<QCheckBox>("uart_sendHex_ck3")->setChecked(true);

    // The mark, tick by tick (the timer is far off; the test gives the ticks).
    interval->setValue(999999);
    button->click();
    QCOMPARE(button->text(), QStringLiteral("停止"));
    for (int n = 1; n <= 10; ++n)
        QVERIFY(edit(n)->isEnabled());
    // The first tick marks preset 1 and sends its "A"; the other rows stay enabled.
    m_tab->uart_cycletimeout();
    QVERIFY(!edit(1)->isEnabled());
    QVERIFY(edit(10)->isEnabled());
    QCOMPARE(m_board->read(1, 500), QByteArray("A"));
    // The second tick moves the mark to preset 2, which is empty and sends nothing.
    m_tab->uart_cycletimeout();
    QVERIFY(edit(1)->isEnabled());
    QVERIFY(!edit(2)->isEnabled());
    // A closed port still takes its tick: the mark moves, nothing is sent.
    closePort();
    // The third tick reaches preset 3 with the port closed, so its hex byte is not written and the
    // read stays empty.
    m_tab->uart_cycletimeout();
    QVERIFY(!edit(3)->isEnabled());
    QVERIFY(edit(2)->isEnabled());
    QCOMPARE(m_board->readFor(200), QByteArray());
    openPort();
    // Stopping is still possible after reopening; stopping enables every edit again.
    QVERIFY(button->isEnabled());
    button->click();
    QCOMPARE(button->text(), QStringLiteral("循环发送"));
    for (int n = 1; n <= 10; ++n)
        QVERIFY(edit(n)->isEnabled());

    // On the timer: presets 1 and 3, the empty ones taking their ticks, so 1 -> 3 is two periods
    // and 3 -> 1 eight.
    BoardListener board(m_board);
    interval->setValue(60);
    button->click();
    // Two "A"s ensure at least the sequence A, C, A has been recorded before the timer is stopped.
    QTRY_VERIFY_WITH_TIMEOUT(board.all().count('A') >= 2, 5000);
    button->click();
    QByteArray order;
    QList<qint64> times;
    // Each character gets its piece's arrival time, so times.at(i) belongs to order.at(i).
    for (const auto &p : qAsConst(board.pieces)) {
        for (char c : p.second) {
            order += c;
            times << p.first;
        }
    }
    QVERIFY2(order.startsWith("ACA"), order.constData());
    // At 60 ms, 1 to 3 is two ticks (about 120 ms, accepted 80 to 400) and 3 to 1 is eight ticks
    // (about 480 ms, accepted 380 to 1000).
    const qint64 oneToThree = times.at(1) - times.at(0);
    const qint64 threeToOne = times.at(2) - times.at(1);
    QVERIFY2(oneToThree >= 80 && oneToThree <= 400, qPrintable(QString::number(oneToThree)));
    QVERIFY2(threeToOne >= 380 && threeToOne <= 1000, qPrintable(QString::number(threeToOne)));
    QVERIFY(threeToOne > 2 * oneToThree);

    // A new interval applies at once.
    board.pieces.clear();
    // Started with a period that never fires, an "A" within 1.5 s can only come from the 20 ms
    // period set while the timer runs.
    interval->setValue(999999);
    button->click();
    interval->setValue(20);
    QTRY_VERIFY_WITH_TIMEOUT(board.all().contains('A'), 1500);
    button->click();
}

void TestUartTab::receiveDisplay_data()
{
    QTest::addColumn<QList<QByteArray>>("polls");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("expected");

    // The four bytes of this character are later split 1, 2 and 1 over three polls, with "!" added
    // to the last.
    const QByteArray smile = text_to_bytes(QString::fromUcs4(U"\U0001F600", 1));
    QTest::newRow("zero byte hides the rest of its chunk")
        << QList<QByteArray>{QByteArray("AB\0CD", 5)} << false << "AB";
    QTest::newRow("next chunk after a zero byte shows")
        << QList<QByteArray>{QByteArray("A\0B", 3), "C"} << false << "AC";
    QTest::newRow("hex shows every byte")
        << QList<QByteArray>{QByteArray("AB\0CD", 5)} << true << "41 42 00 43 44 ";
    QTest::newRow("hex pads and ends with a space")
        << QList<QByteArray>{"\x0A\xFF", "\x01"} << true << "0A FF 01 ";
    QTest::newRow("two-byte character split over two polls")
        << QList<QByteArray>{"x\xD6", "\xD0y"} << false << QStringLiteral("x中y");
    QTest::newRow("four-byte character split over three polls")
        << QList<QByteArray>{smile.left(1), smile.mid(1, 2), smile.mid(3) + "!"} << false
        << (QString::fromUcs4(U"\U0001F600", 1) + "!");
    QTest::newRow("line breaks come from the data only")
        << QList<QByteArray>{"one\r\n", "two", "three\n"} << false << "one\ntwothree\n";
}

// Each row's chunks arrive in separate polls and the area must show the expected text built from
// them.
void TestUartTab::receiveDisplay()
{
    QFETCH(QList<QByteArray>, polls);
    QFETCH(bool, hex);
    QFETCH(QString, expected);
    child<QCheckBox>("uart_recvHex_ck")->setChecked(hex);
    openPort();
    int total = 0;
    for (const QByteArray &chunk : polls) {
        // Waiting for each chunk before writing the next keeps the chunks in separate reads, so
        // characters split across them are tested.
        boardSends(chunk);
        total += chunk.size();
    }
    QTRY_COMPARE(shown(), expected);
    QCOMPARE(m_tab->receivedCount(), quint64(total));
    // Nothing is sent back by default, so the sent counter stays at zero.
    QCOMPARE(m_tab->sentCount(), 0u);

    child<QPushButton>("uart_recv_cleanButton")->click();
    QVERIFY(shown().isEmpty());
    // Clearing the area leaves the received count as it was.
    QCOMPARE(m_tab->receivedCount(), quint64(total));
}

void TestUartTab::textAfterHexStartsALine()
{
    auto *hex = child<QCheckBox>("uart_recvHex_ck");
    hex->setChecked(true);
    openPort();
    // In hex display "AB" appears as "41 42 "; the text that follows must then start a new line.
    boardSends("AB");
    hex->setChecked(false);
    boardSends("ok");
    boardSends("!");
    // Only the first text after the dump is moved to a line of its own; the rest continues it.
    QTRY_COMPARE(shown(), QStringLiteral("41 42 \nok!"));

    // An emptied area needs no new line first.
    hex->setChecked(true);
    boardSends("C");
    // Clearing after the hex bytes leaves an empty area, so "go" needs no line break in front.
    child<QPushButton>("uart_recv_cleanButton")->click();
    hex->setChecked(false);
    boardSends("go");
    QTRY_COMPARE(shown(), QStringLiteral("go"));
}

QTextCharFormat TestUartTab::formatOf(const QString &word)
{
    auto *area = child<QPlainTextEdit>("uart_recvEdit");
    const int at = area->toPlainText().indexOf(word);
    if (at < 0)
        return QTextCharFormat();
    QTextCursor c(area->document());
    // A cursor's char format is that of the character before it, so the position one past the
    // word's start gives the word's own format.
    c.setPosition(at + 1);
    return c.charFormat();
}

// A board's coloured log with time stamps on: coloured lines, each with its stamp, and the raw
// bytes in the record file.
void TestUartTab::stampsAndColours()
{
    auto *stamps = child<QCheckBox>("uart_timestampCheck");
    QVERIFY(!stamps->isChecked());
    QVERIFY(child<QCheckBox>("uart_ansiCheck")->isChecked());
    stamps->setChecked(true);
    QTemporaryDir dir;
    const QString record = dir.filePath("log.bin");
    // Creating the record file empty means switching recording on asks nothing, as in the
    // empty-file case of receiveToFile.
    QVERIFY(QFile(record).open(QIODevice::WriteOnly));
    child<QLineEdit>("uart_fileEdit")->setText(record);
    openPort();
    child<QCheckBox>("uart_file_ck")->setChecked(true);
    QVERIFY(child<QCheckBox>("uart_file_ck")->isChecked());

    const QByteArray log = "\x1b[0;32mI (31) boot: ready\x1b[0m\r\n"
                           "\x1b[1;31mE (42) wifi: failed\x1b[0m\r\n"
                           "\x1b]0;esp32\x07plain tail\r\n";
    // Cut inside the first sequence.
    boardSends(log.left(4));
    boardSends(log.mid(4));
    QTRY_VERIFY(shown().endsWith(QLatin1String("plain tail\n")));

    // A stamp is "[HH:mm:ss.zzz] " before the line; group 2 holds the line's text with the escape
    // sequences removed.
    const QRegularExpression form(QStringLiteral("^\\[(\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d)\\] (.*)$"));
    // SkipEmptyParts drops the empty piece after the final line break.
    const QStringList lines = shown().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList bodies{"I (31) boot: ready", "E (42) wifi: failed", "plain tail"};
    QCOMPARE(lines.size(), bodies.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = form.match(lines.at(i));
        QVERIFY2(m.hasMatch(), qPrintable(lines.at(i)));
        QCOMPARE(m.captured(2), bodies.at(i));
        // The time the line came, as a clock shows it.
        const int off =
            QTime::fromString(m.captured(1), QStringLiteral("HH:mm:ss.zzz")).msecsTo(QTime::currentTime());
        // 86340000 is 86400000 minus 60000: a difference close to a whole day appears when
        // midnight passes between the stamp and this check.
        QVERIFY2(qAbs(off) < 60000 || qAbs(off) > 86340000, qPrintable(m.captured(1)));
    }

    QCOMPARE(formatOf(QStringLiteral("boot")).foreground().color(), ansiColour(2));
    const QTextCharFormat failed = formatOf(QStringLiteral("failed"));
    QCOMPARE(failed.foreground().color(), ansiColour(1));
    QCOMPARE(failed.fontWeight(), int(QFont::Bold));
    // The plain tail has no colour set, and the OSC title sequence before it leaves no visible
    // text.
    QVERIFY(!formatOf(QStringLiteral("tail")).hasProperty(QTextFormat::ForegroundBrush));
    // The stamp in front of the coloured line is not coloured itself.
    QVERIFY(!formatOf(QStringLiteral("] I")).hasProperty(QTextFormat::ForegroundBrush));

    // Flushing here instead of waiting for the timer; the file must hold the raw bytes, escapes
    // and CR LF included.
    m_tab->flushReceiveFile();
    QFile f(record);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), log);
}

// Both boxes are kept between runs, and the display follows what was restored.
void TestUartTab::displayChoicesRemembered()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("pelmora.conf");
    {
        SettingsStore store(file);
        UartTab tab(m_lists, &store);
        // Building the tab puts the defaults into the store: stamps off and colours on.
        QCOMPARE(store.values().value("uart/timestamps"), QStringLiteral("false"));
        QCOMPARE(store.values().value("uart/ansiColours"), QStringLiteral("true"));
        tab.findChild<QCheckBox *>("uart_timestampCheck")->setChecked(true);
        tab.findChild<QCheckBox *>("uart_ansiCheck")->setChecked(false);
        QVERIFY(store.save());
    }
    SettingsStore store(file);
    // The fixture's tab is replaced by one built on the saved store; cleanup() deletes the new
    // one.
    delete m_tab;
    m_tab = new UartTab(m_lists, &store);
    QVERIFY(child<QCheckBox>("uart_timestampCheck")->isChecked());
    QVERIFY(!child<QCheckBox>("uart_ansiCheck")->isChecked());
    openPort();
    // With colours off the escape sequence is shown as plain characters after the stamp.
    boardSends("\x1b[32mok\n");
    QTRY_VERIFY(QRegularExpression(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\\] \x1b\\[32mok\n$"))
                    .match(shown())
                    .hasMatch());
}

void TestUartTab::receiveAreaBounds()
{
    openPort();
    auto *area = child<QPlainTextEdit>("uart_recvEdit");

    // Text: the newest 800 lines stay.
    QByteArray lines;
    // 30000 lines are far more than the area's 800 blocks, so most of them must be dropped.
    for (int i = 0; i < 30000; ++i)
        lines += "line " + QByteArray::number(i) + "\n";
    boardSends(lines);
    // The stream ends with a line break, so the last block is empty and the newest line is the one
    // before it.
    QTRY_COMPARE(area->document()->lastBlock().previous().text(), QStringLiteral("line 29999"));
    QVERIFY(area->blockCount() <= 800);
    // What stays is one unbroken tail of the stream, however the polls and insertions fell.
    int expected = 29999;
    for (QTextBlock b = area->document()->lastBlock().previous(); b.isValid(); b = b.previous())
        QCOMPARE(b.text(), QStringLiteral("line %1").arg(expected--));
    // At most 800 blocks remain, so at most 800 lines were compared and expected cannot fall below
    // 29199.
    QVERIFY(expected >= 29199);

    // Hex: one endless line, bounded by characters and ending in the newest bytes.
    child<QCheckBox>("uart_recvHex_ck")->setChecked(true);
    QByteArray bytes;
    // Each byte is shown as three characters in hex display, so one round is three times the
    // area's character bound.
    for (int i = 0; i < UartTab::kReceiveAreaChars; ++i)
        bytes += char(i * 7);
    QString stream;
    for (int round = 0; round < 3; ++round) {
        boardSends(bytes);
        stream += bytes_to_hex_text(bytes);
        // The bytes repeat every 256, so the area can end like the stream while it still holds
        // the last reads back: bring them in first.
        area->findChild<ReceiveView *>()->flush();
        QTRY_VERIFY(shown().endsWith(bytes_to_hex_text(bytes.right(1000))));
        const QString text = shown();
        QVERIFY(stream.endsWith(text));
        // After each round the area must hold between three quarters and five quarters of
        // kReceiveAreaChars characters, plus one.
        QVERIFY2(text.size() >= UartTab::kReceiveAreaChars * 3 / 4 &&
                     text.size() <= UartTab::kReceiveAreaChars * 5 / 4 + 1,
                 qPrintable(QString::number(text.size())));
    }
    // Small chunks after that keep it within the bound too.
    for (int round = 0; round < 40; ++round) {
        // 40 rounds of 5000 bytes are 15000 characters each, so trimming happens many times over.
        boardSends(bytes.left(5000));
        stream += bytes_to_hex_text(bytes.left(5000));
    }
    QTRY_VERIFY(shown().endsWith(bytes_to_hex_text(bytes.left(5000))));
    QVERIFY(stream.endsWith(shown()));
    QVERIFY(shown().size() <= UartTab::kReceiveAreaChars * 5 / 4 + 1);
}

// Checks echo back, the counters and the statistics text in the group box title.
void TestUartTab::echoBackAndStatistics()
{
    auto *group = child<QGroupBox>("uart_recvgroup");
    QCOMPARE(group->title(), QStringLiteral("接收区"));
    openPort();
    child<QCheckBox>("uart_revecho")->setChecked(true);
    // Echo back returns all five bytes, the zero byte included.
    boardSends(QByteArray("he\0lo", 5));
    QCOMPARE(m_board->read(5), QByteArray("he\0lo", 5));
    QCOMPARE(m_tab->receivedCount(), 5u);
    // Bytes echoed back count as sent.
    QCOMPARE(m_tab->sentCount(), 5u);
    child<QPlainTextEdit>("uart_sendEdit")->setPlainText("AT");
    child<QPushButton>("uart_sendButton")->click();
    QCOMPARE(m_board->read(2), QByteArray("AT"));

    // updateStatistics is called directly: the speed is the bytes received since the last call, so
    // 5, then 3 after "abc", then 0 on an immediate repeat; sent is 5 echoed plus 2 for "AT" = 7,
    // then 10 with "abc" echoed back.
    m_tab->updateStatistics();
    QCOMPARE(group->title(), QStringLiteral("接收区：共接收5字节，速度5字节/秒。共发送7字节。"));
    boardSends("abc");
    m_tab->updateStatistics();
    QCOMPARE(group->title(), QStringLiteral("接收区：共接收8字节，速度3字节/秒。共发送10字节。"));
    m_tab->updateStatistics();
    QCOMPARE(group->title(), QStringLiteral("接收区：共接收8字节，速度0字节/秒。共发送10字节。"));
    // The echo back is not shown, the received data is.
    QTRY_COMPARE(shown(), QStringLiteral("heabc"));

    boardSends("xy");
    // Clearing the statistics after "xy" arrived resets both counters to zero.
    child<QPushButton>("uart_recv_cleannumButton")->click();
    m_tab->updateStatistics();
    QCOMPARE(group->title(), QStringLiteral("接收区：共接收0字节，速度0字节/秒。共发送0字节。"));
}

void TestUartTab::receiveToFile_data()
{
    // Paths: "target" is the file that exists or is chosen, "missing" names nothing, "dir" a folder.
    QTest::addColumn<QString>("typed");
    // A null QByteArray means the target file is not created at all; an empty but non-null one
    // creates an empty file.
    QTest::addColumn<QByteArray>("existing"); // the target's content beforehand; null: no target
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QList<int>>("choices"); // 0 追加, 1 覆盖, 2 取消
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<QByteArray>("content"); // the target's content after "n\0w" arrived
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("messages");
    // editAfter is the token whose path the file edit must show after the checkbox was ticked.
    QTest::addColumn<QString>("editAfter");

    const QString notEmpty = QStringLiteral("文件非空，追加到末尾还是覆盖？");
    const QString reChoose = QStringLiteral("打开文件失败，是否重新选择文件");
    const QString all = QStringLiteral("所有文件(*.*)");
    const QString failed = QStringLiteral("打开文件失败");
    // Bytes a text-mode open or a truncation would change.
    const QByteArray old("o\r\nl\0d", 6);
    const QByteArray fresh("n\0w", 3);
    const QList<bool> none;
    QTest::newRow("named, not empty, append")
        << "target" << old << none << QList<int>{0} << QStringList() << true << old + fresh
        << QStringList{notEmpty} << QString() << QStringList() << "target";
    QTest::newRow("named, not empty, overwrite")
        << "target" << old << none << QList<int>{1} << QStringList() << true << fresh << QStringList{notEmpty}
        << QString() << QStringList() << "target";
    QTest::newRow("named, not empty, cancelled")
        << "target" << old << none << QList<int>{2} << QStringList() << false << old << QStringList{notEmpty}
        << QString() << QStringList() << "target";
    QTest::newRow("named, empty file")
        << "target" << QByteArray("") << none << QList<int>() << QStringList() << true << fresh
        << QStringList() << QString() << QStringList() << "target";
    QTest::newRow("named missing, declined")
        << "missing" << QByteArray() << QList<bool>{false} << QList<int>() << QStringList() << false
        << QByteArray() << QStringList{reChoose} << QString() << QStringList() << "missing";
    // The typed name is missing, but target exists with old content, so the file chosen next leads
    // to the append-or-overwrite choice.
    QTest::newRow("named missing, another chosen")
        << "missing" << old << QList<bool>{true} << QList<int>{0} << QStringList{"target"} << true
        << old + fresh << QStringList{reChoose, notEmpty} << "*.*" << QStringList() << "target";
    // An empty answer stands for a cancelled save dialog; recording stays off, an error is shown
    // and the edit is emptied.
    QTest::newRow("named missing, dialog cancelled")
        << "missing" << QByteArray() << QList<bool>{true} << QList<int>() << QStringList{""} << false
        << QByteArray() << QStringList{reChoose} << "*.*" << QStringList{failed} << "";
    // Cancelling the dialog with no name typed shows no message, unlike the case of a typed
    // missing name.
    QTest::newRow("no name, dialog cancelled")
        << "" << QByteArray() << none << QList<int>() << QStringList{""} << false << QByteArray()
        << QStringList() << all << QStringList() << "";
    QTest::newRow("no name, new file named")
        << "" << QByteArray() << none << QList<int>() << QStringList{"target"} << true << fresh
        << QStringList() << all << QStringList() << "target";
    QTest::newRow("no name, file chosen, overwrite")
        << "" << old << none << QList<int>{1} << QStringList{"target"} << true << fresh
        << QStringList{notEmpty} << all << QStringList() << "target";
    QTest::newRow("no name, file chosen, cancelled")
        << "" << old << none << QList<int>{2} << QStringList{"target"} << false << old
        << QStringList{notEmpty} << all << QStringList() << "";
    // A folder opens as no file: no question is asked, only the error.
    QTest::newRow("a folder cannot be opened")
        << "dir" << QByteArray() << none << QList<int>() << QStringList() << false << QByteArray()
        << QStringList() << QString() << QStringList{failed} << "dir";
}

void TestUartTab::receiveToFile()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, existing);
    QFETCH(QList<bool>, answers);
    QFETCH(QList<int>, choices);
    QFETCH(QStringList, chosen);
    QFETCH(bool, recording);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, questions);
    QFETCH(QString, filter);
    QFETCH(QStringList, messages);
    QFETCH(QString, editAfter);

    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    auto pathOf = [&dir](const QString &token) {
        if (token == QLatin1String("target"))
            return dir.filePath("rx.bin");
        if (token == QLatin1String("missing"))
            return dir.filePath("nothere.bin");
        if (token == QLatin1String("dir"))
            return dir.filePath("folder");
        return QString();
    };
    // isNull, not isEmpty: the "named, empty file" row must still create an empty target.
    if (!existing.isNull()) {
        QFile f(pathOf("target"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(existing);
    }
    // The edit receives native separators, as a user would type them; editAfter is compared the
    // same way.
    child<QLineEdit>("uart_fileEdit")->setText(QDir::toNativeSeparators(pathOf(typed)));
    m_dialogs->questionAnswers = answers;
    m_dialogs->choiceAnswers = choices;
    // Recording picks its file through a save dialog, so the chosen paths go into saveAnswers.
    for (const QString &c : chosen)
        m_dialogs->saveAnswers << pathOf(c);

    openPort();
    auto *box = child<QCheckBox>("uart_file_ck");
    box->setChecked(true);
    // Whether the box stays ticked tells whether recording started.
    QCOMPARE(box->isChecked(), recording);
    QCOMPARE(child<QLineEdit>("uart_fileEdit")->text(), QDir::toNativeSeparators(pathOf(editAfter)));

    checkFileDialogs(questions, filter, messages);
    // A failing check in the helper only returns from the helper, so the test stops here itself.
    if (QTest::currentTestFailed())
        return;
    // The chooser takes a new name, and the system asks nothing of its own about an existing file:
    // the question above is the only one.
    for (const auto &r : qAsConst(m_dialogs->requests)) {
        QVERIFY(r.kind != Dialogs::Kind::OpenFile);
        if (r.kind == Dialogs::Kind::SaveFile)
            QVERIFY(!r.confirmOverwrite);
    }
    // Every scripted choice must have been used; a remaining one means the tab asked fewer choices
    // than expected.
    QVERIFY(m_dialogs->choiceAnswers.isEmpty());

    boardSends(QByteArray("n\0w", 3));
    // The one-second flush brings what arrived to the disk while recording goes on.
    m_tab->flushReceiveFile();
    // Without a target content there is no file to check.
    if (!content.isNull()) {
        QFile f(pathOf("target"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    }
    // Unchecking ends recording: later data stays out of the file.
    box->setChecked(false);
    boardSends("late");
    if (!content.isNull()) {
        QFile f(pathOf("target"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    }
}

// Ten bytes in chunks of 4 with a 100 ms pause go out as 4, 4 and 2 bytes.
void TestUartTab::pacedFileSend()
{
    // The third byte is a zero: the echo of the first chunk stops there, the wire carries it.
    const QByteArray data("ab\0defghij", 10);
    child<QLineEdit>("uart_sendfileEdit")->setText(writeFile("ten.bin", data));
    child<QSpinBox>("uart_file_everynum")->setValue(4);
    child<QSpinBox>("uart_file_everytime")->setValue(100);
    child<QCheckBox>("uart_echo")->setChecked(true);
    openPort();
    BoardListener board(m_board);
    auto *button = child<QPushButton>("uart_sendfile");

    // A second press while the send runs is refused: the button is off and the slot returns.
    bool offDuringSend = false;
    // At 150 ms the second chunk is out and the third is waiting; the slot is called directly,
    // past the disabled button, and must not start a second send.
    QTimer::singleShot(150, this, [&] {
        offDuringSend = !button->isEnabled();
        QVERIFY(m_tab->isSendingFile());
        QMetaObject::invokeMethod(m_tab, "on_uart_sendfile_clicked");
    });
    QElapsedTimer clock;
    clock.start();
    button->click();
    // The click only starts it: the chunks go out from the event loop.
    QVERIFY2(clock.elapsed() < 80, qPrintable(QString::number(clock.elapsed())));
    QTRY_VERIFY_WITH_TIMEOUT(!m_tab->isSendingFile(), 2000);
    const qint64 ended = clock.elapsed();
    QVERIFY(offDuringSend);
    QVERIFY(button->isEnabled());

    // The board gets the ten bytes exactly once, which also shows the second call started nothing.
    QCOMPARE(board.all(), data);
    QList<int> sizes;
    for (const auto &p : qAsConst(board.pieces))
        sizes << p.second.size();
    QCOMPARE(sizes, (QList<int>{4, 4, 2}));
    // Arrival times at the board: the port writes each chunk a little after it was handed over.
    for (int i = 1; i < 3; ++i) {
        const qint64 gap = board.pieces.at(i).first - board.pieces.at(i - 1).first;
        // Each gap is close to the 100 ms pause; 50 to 300 allows for scheduling.
        QVERIFY2(gap >= 50 && gap <= 300, qPrintable(QString::number(gap)));
    }
    // The pause follows the last chunk too.
    QVERIFY2(ended >= 280 && ended <= 800, qPrintable(QString::number(ended)));
    QCOMPARE(m_tab->sentCount(), quint64(data.size()));
    // The first chunk "ab", zero, "d" echoes as "ab"; "efgh" and "ij" follow whole.
    QTRY_COMPARE(shown(), QStringLiteral("abefghij"));
    // A paced send that succeeds shows no dialog.
    QVERIFY(m_dialogs->requests.isEmpty());
}

void TestUartTab::pacedSendStopsWhenPortCloses()
{
    child<QLineEdit>("uart_sendfileEdit")->setText(writeFile("ten.bin", "0123456789"));
    child<QSpinBox>("uart_file_everynum")->setValue(2);
    child<QSpinBox>("uart_file_everytime")->setValue(100);
    openPort();
    BoardListener board(m_board);
    // Data keeps arriving and is shown while the send waits.
    QTimer::singleShot(50, this, [this] { m_board->write("rx"); });
    // Closing at 150 ms lets the chunks at 0 and 100 ms out, "01" and "23", and stops the send
    // before the third.
    QTimer::singleShot(150, this, [this] { closePort(); });
    QElapsedTimer clock;
    clock.start();
    child<QPushButton>("uart_sendfile")->click();
    // Waiting between chunks must not block the click.
    QVERIFY2(clock.elapsed() < 600, qPrintable(QString::number(clock.elapsed())));
    QTest::qWait(300);
    QCOMPARE(board.all(), QByteArray("0123"));
    QCOMPARE(m_tab->sentCount(), 4u);
    QTRY_COMPARE(shown(), QStringLiteral("rx"));
    QVERIFY(!m_tab->isSendingFile());
    openPort();
    // After the closed port ended the send, reopening enables the send button again.
    QVERIFY(child<QPushButton>("uart_sendfile")->isEnabled());
}

// Each row names the file token, the answers to the dialogs, the chunk and pause and whether the
// ten bytes must arrive.
void TestUartTab::fileSend_data()
{
    // Paths: "file" holds ten bytes, "empty" none, "missing" names nothing, "dir" a folder.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<int>("chunk");
    QTest::addColumn<int>("pause");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("editAfter");

    const QString reChoose = QStringLiteral("文件不存在，是否重新选择文件");
    const QString all = QStringLiteral("所有文件(*.*)");
    const QStringList none;
    // A chunk size of 0, a pause of 0 or a chunk at least as large as the file each send the file
    // in one write.
    QTest::newRow("whole: no chunk size")
        << "file" << QList<bool>() << none << 0 << 1000 << true << none << QString() << none << "file";
    QTest::newRow("whole: no pause") << "file" << QList<bool>() << none << 4 << 0 << true << none << QString()
                                     << none << "file";
    QTest::newRow("whole: chunk as large as the file")
        << "file" << QList<bool>() << none << 10 << 1000 << true << none << QString() << none << "file";
    QTest::newRow("named missing, declined")
        << "missing" << QList<bool>{false} << none << 0 << 1000 << false << QStringList{reChoose} << QString()
        << QStringList{kMissing} << "missing";
    // Declining is false, choosing again is true; the chosen "file" is then sent and shown in the
    // edit.
    QTest::newRow("named missing, another chosen")
        << "missing" << QList<bool>{true} << QStringList{"file"} << 0 << 1000 << true << QStringList{reChoose}
        << "*.*" << none << "file";
    QTest::newRow("named missing, dialog cancelled")
        << "missing" << QList<bool>{true} << QStringList{""} << 0 << 1000 << false << QStringList{reChoose}
        << "*.*" << QStringList{kCannotOpen} << "";
    QTest::newRow("no name, dialog cancelled") << "" << QList<bool>() << QStringList{""} << 0 << 1000 << false
                                               << none << all << QStringList{kMissing} << "";
    QTest::newRow("no name, file chosen")
        << "" << QList<bool>() << QStringList{"file"} << 0 << 1000 << true << none << all << none << "file";
    // An existing empty file is refused with its own message, without a question.
    QTest::newRow("empty file") << "empty" << QList<bool>() << none << 0 << 1000 << false << none << QString()
                                << QStringList{kEmpty} << "empty";
    QTest::newRow("a folder cannot be opened") << "dir" << QList<bool>() << none << 0 << 1000 << false << none
                                               << QString() << QStringList{kCannotOpen} << "dir";
}

void TestUartTab::fileSend()
{
    QFETCH(QString, typed);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, chosen);
    QFETCH(int, chunk);
    QFETCH(int, pause);
    QFETCH(bool, sent);
    QFETCH(QStringList, questions);
    QFETCH(QString, filter);
    QFETCH(QStringList, messages);
    QFETCH(QString, editAfter);

    const QByteArray data("0123456789");
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    auto pathOf = [&dir](const QString &token) {
        if (token == QLatin1String("file"))
            return dir.filePath("ten.bin");
        if (token == QLatin1String("empty"))
            return dir.filePath("empty.bin");
        if (token == QLatin1String("missing"))
            return dir.filePath("nothere.bin");
        if (token == QLatin1String("dir"))
            return dir.filePath("folder");
        return QString();
    };
    // Both files are created for every row, so "file" and "empty" always exist.
    for (const auto &f :
         {qMakePair(QStringLiteral("file"), data), qMakePair(QStringLiteral("empty"), QByteArray())}) {
        QFile file(pathOf(f.first));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(f.second);
    }
    child<QLineEdit>("uart_sendfileEdit")->setText(QDir::toNativeSeparators(pathOf(typed)));
    child<QSpinBox>("uart_file_everynum")->setValue(chunk);
    child<QSpinBox>("uart_file_everytime")->setValue(pause);
    m_dialogs->questionAnswers = answers;
    // File send picks through an open dialog, so the chosen paths go into fileAnswers.
    for (const QString &c : chosen)
        m_dialogs->fileAnswers << pathOf(c);
    openPort();
    BoardListener board(m_board);

    QElapsedTimer clock;
    clock.start();
    child<QPushButton>("uart_sendfile")->click();
    QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
    // Time for a send that should not happen to reach the board before the checks.
    QTest::qWait(200);
    if (sent) {
        // In one go: one write, one piece on the wire.
        QCOMPARE(board.pieces.size(), 1);
        QCOMPARE(board.all(), data);
        QCOMPARE(m_tab->sentCount(), quint64(data.size()));
    } else {
        QCOMPARE(board.all(), QByteArray());
        QCOMPARE(m_tab->sentCount(), 0u);
    }
    QCOMPARE(child<QLineEdit>("uart_sendfileEdit")->text(), QDir::toNativeSeparators(pathOf(editAfter)));
    checkFileDialogs(questions, filter, messages);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!m_tab->isSendingFile());
}

void TestUartTab::chooseSendFile()
{
    auto *edit = child<QLineEdit>("uart_sendfileEdit");
    edit->setText("keep");
    // The empty answer cancels the first dialog and the edit keeps its text.
    m_dialogs->fileAnswers << QString();
    child<QPushButton>("uart_openfile")->click();
    QCOMPARE(edit->text(), QStringLiteral("keep"));
    const QString path = writeFile("chosen.bin", "x");
    m_dialogs->fileAnswers << path;
    child<QPushButton>("uart_openfile")->click();
    QCOMPARE(edit->text(), QDir::toNativeSeparators(path));
    // Exactly two open dialogs: the tab asked nothing else.
    QCOMPARE(m_dialogs->requests.size(), 2);
    for (const auto &r : qAsConst(m_dialogs->requests)) {
        QCOMPARE(r.kind, Dialogs::Kind::OpenFile);
        QCOMPARE(r.title, QStringLiteral("选择文件"));
        QCOMPARE(r.text, QStringLiteral("所有文件(*.*)"));
        QCOMPARE(r.directory, QCoreApplication::applicationDirPath());
    }
}

// Builds a rule from the given fields; the rest keep AnswerRule's defaults.
static AnswerRule answerRule(const QString &pattern, const QString &reply, int delayMs = 0, bool once = false)
{
    AnswerRule r;
    r.pattern = pattern;
    r.reply = reply;
    r.delayMs = delayMs;
    r.once = once;
    return r;
}

void TestUartTab::autoAnswer()
{
    auto *table = child<QTableWidget>("uart_answerTable");
    QCOMPARE(table->columnCount(), 5);
    const QStringList headers{"启用", "收到", "回复", "延时ms", "仅一次"};
    for (int c = 0; c < 5; ++c)
        QCOMPARE(table->horizontalHeaderItem(c)->text(), headers[c]);
    openPort();
    // The reply is exactly the rule's bytes: no new line, no checksum, but the echo and the counter.
    child<QCheckBox>("uart_sendnewline_ck")->setChecked(true);
    child<QComboBox>("uart_checksumBox")->setCurrentIndex(1);
    child<QCheckBox>("uart_echo")->setChecked(true);
    // A literal pattern with an escaped reply, a pattern in slashes, and a hex pattern answered
    // once after 300 ms.
    answers()->addRule(answerRule("Hit any key", "\\r"));
    answers()->addRule(answerRule("/RING\\d/", "ATA\\r\\n"));
    answers()->addRule(answerRule("hex:AA 55", "hex:01 02", 300, true));
    // Off until switched on.
    boardSends("Hit any key");
    // The answer checkbox starts unticked, so nothing is sent back yet.
    QCOMPARE(m_board->readFor(200), QByteArray());
    child<QCheckBox>("uart_answerCheck")->setChecked(true);

    // Split between two reads, it is answered once.
    boardSends("Hit a");
    // The pause keeps the two halves in separate reads; the rule must match across them once.
    QTest::qWait(50);
    boardSends("ny key to stop\r\n");
    QCOMPARE(m_board->read(1), QByteArray("\r"));
    QTRY_VERIFY(shown().contains("[自动应答 1] 收到 Hit any key，回复 \\r"));
    // The one byte of the reply is counted as sent.
    QCOMPARE(m_tab->sentCount(), 1u);

    boardSends("RING2");
    // The escapes in the reply become the bytes CR and LF.
    QCOMPARE(m_board->read(5), QByteArray("ATA\r\n"));
    QTRY_VERIFY2(shown().contains("RING2\n[自动应答 2] 收到 /RING\\d/，回复 ATA\\r\\n\nATA"),
                 qPrintable(shown()));

    // Delayed, and only once: the rule unticks itself.
    QElapsedTimer clock;
    clock.start();
    boardSends("\xAA\x55");
    QCOMPARE(m_board->read(2), QByteArray("\x01\x02"));
    // 290 leaves 10 ms of slack below the 300 ms delay.
    QVERIFY2(clock.elapsed() >= 290, qPrintable(QString::number(clock.elapsed())));
    // Column 0 of row 2 is the rule's enable box, unticked after its single answer.
    QCOMPARE(table->item(2, 0)->checkState(), Qt::Unchecked);
    boardSends("\xAA\x55");
    QCOMPARE(m_board->readFor(500), QByteArray());

    // A rule edited in the table takes effect at once.
    table->item(0, 2)->setText("hex:59");
    boardSends("Hit any key");
    QCOMPARE(m_board->read(1), QByteArray("Y"));

    // Fields that cannot be used as typed are marked as a hex send box marks them, with the reason.
    answers()->addRule(answerRule("/a(/", "hex:41 4G"));
    // The rule just added is the last row.
    const int row = table->rowCount() - 1;
    QVERIFY(table->item(row, 1)->toolTip().startsWith(QStringLiteral("正则表达式有误")));
    // The unusable reply gets the same background a hex send box gives its unsent text.
    QCOMPARE(table->item(row, 2)->background().color(), HexInputMarker::unsentFormat().background().color());
    QVERIFY(table->item(row, 2)->toolTip().startsWith(QStringLiteral("将发送1个字节。")));
    // The valid first rule's fields carry no tooltip and no background.
    QVERIFY(table->item(0, 1)->toolTip().isEmpty());
    QCOMPARE(table->item(0, 2)->background().style(), Qt::NoBrush);
}

void TestUartTab::autoAnswerNeverAnswersItself()
{
    openPort();
    child<QCheckBox>("uart_echo")->setChecked(true);
    child<QCheckBox>("uart_revecho")->setChecked(true);
    child<QCheckBox>("uart_answerCheck")->setChecked(true);
    answers()->addRule(answerRule("PING", "PING"));
    boardSends("PING");
    // The bytes sent back and the reply, and then nothing: neither is matched again.
    QCOMPARE(m_board->read(8), QByteArray("PINGPING"));
    QCOMPARE(m_board->readFor(400), QByteArray());
    // No reply was dropped on the way.
    QCOMPARE(answers()->droppedReplies(), 0u);
}

void TestUartTab::autoAnswerRemembered()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("pelmora.conf");
    // A regex with a hex reply, and a pattern with a comma and quotes, exercise storage of the
    // rules.
    const QVector<AnswerRule> rules{answerRule("/OK\\d+/", "hex:0D 0A", 25, true),
                                    answerRule("a,\"b\"", "中\\t")};
    {
        SettingsStore store(file);
        UartTab tab(m_lists, &store);
        auto *panel = tab.findChild<AnswerPanel *>("uart_answerPanel");
        panel->setRules(rules);
        // Row 1 is unticked before saving, so its restored rule must be disabled.
        panel->table()->item(1, 0)->setCheckState(Qt::Unchecked);
        tab.findChild<QCheckBox *>("uart_answerCheck")->setChecked(true);
        QVERIFY(store.save());
    }
    SettingsStore store(file);
    delete m_tab;
    m_tab = new UartTab(m_lists, &store);
    QVERIFY(child<QCheckBox>("uart_answerCheck")->isChecked());
    QVector<AnswerRule> expected = rules;
    expected[1].enabled = false;
    // The restored rules must equal the saved ones field by field, with the second disabled.
    QCOMPARE(answers()->rules(), expected);
}

QTEST_MAIN(TestUartTab)
#include "tst_uarttab.moc"
