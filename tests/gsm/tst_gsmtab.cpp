// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/conversions.h"
#include "modemsim.h"
#include "scripteddialogs.h"
#include "serial/serialportgroup.h"
#include "serialtabfixture.h"
#include "tools/gsm/atcatalogue.h"
#include "tools/gsm/gsmtab.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTextBlock>
#include <QTextBrowser>
#include <QtTest>

namespace {
// How late the board may see a write on a busy machine (the sanitizers beside other builds).
constexpr qint64 kLateArrivalMs = 400;
} // namespace

namespace {

// Time stamps as the panes show them.
const QRegularExpression kStamp(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\]$"));

// Each write k of a sequence clicked at `clicked` (on the board's clock) goes out k pauses after the
// click: the board never sees it earlier, and sees it late by no more than a busy machine delays
// a read. (Gaps between arrivals would not do: one arrival seen late and the next on time make a
// short gap out of a whole pause.)
void checkSchedule(const BoardListener &heard, qint64 clicked)
{
    for (int k = 0; k < heard.pieces.size(); ++k) {
        const qint64 at = heard.pieces.at(k).first - clicked;
        const qint64 due = k * GsmTab::kCommandPauseMs;
        // A few milliseconds for the clocks' rounding and a timer's own.
        QVERIFY2(at >= due - 5 && at < due + kLateArrivalMs,
                 qPrintable(QStringLiteral("write %1 at %2 ms, due at %3 ms").arg(k).arg(at).arg(due)));
    }
}

} // namespace

class TestGsmTab : public QObject, protected SerialTabFixture<GsmTab>
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(listBoard("modem")); }
    void init();
    void cleanup();

    void controlsFollowThePort();
    void catalogueButtons_data();
    void catalogueButtons();
    void receivePaneRendering_data();
    void receivePaneRendering();
    void historyPane();
    void presetsAreNotRecorded();
    void messages_data();
    void messages();
    void callsAndPhoneBook();
    void gprs_data();
    void gprs();
    void gprsSequencesArePaced();
    void receiveToFile();
    void converters();
    void windowStaysLiveDuringASequence();
    void aSequencePressedDuringAnotherWaitsForIt();
    void nothingHalfDoneAfterCloseOrTeardown_data();
    void nothingHalfDoneAfterCloseOrTeardown();
    void panesAreBounded();

private:
    void openPort();
    QString received() const { return child<QTextBrowser>("gsm_recvEdit")->toPlainText(); }
    QString history() const { return child<QTextBrowser>("gsm_txEdit")->toPlainText(); }
    template <class T> T *child(const QString &name) const
    {
        T *c = m_tab->template findChild<T *>(name);
        if (!c)
            qFatal("no widget %s", qPrintable(name));
        return c;
    }
    // Waits until the modem has heard this many writes and the tab has shown all it was sent.
    void waitForWrites(int n);

    ModemSim *m_modem = nullptr;
};

void TestGsmTab::init()
{
    QVERIFY(setUpTab());
    m_modem = new ModemSim(m_board);
}

void TestGsmTab::cleanup()
{
    delete m_modem;
    m_modem = nullptr;
    tearDownTab();
}

void TestGsmTab::openPort()
{
    auto *box = child<QComboBox>("gsm_portBox");
    box->setCurrentIndex(box->findText(m_boardPath));
    child<QPushButton>("gsm_OpenCloseButton")->click();
    QVERIFY(m_tab->portGroup()->isOpen());
}

void TestGsmTab::waitForWrites(int n)
{
    QTRY_COMPARE_WITH_TIMEOUT(m_modem->writes().size(), n, 3000);
}

void TestGsmTab::controlsFollowThePort()
{
    const QStringList modem{"gsm_CNUMButton",     "gsm_ATE0Button",      "gsm_callButton",
                            "gsm_hangoffButton",  "gsm_sendsmsButton",   "gsm_volumeslider",
                            "gsm_set_myphonenum", "gsm_sendButton",      "gsm_sendButton8",
                            "gsm_IPinit",         "gsm_CIPSTATUSButton", "gsm_GPRSsend"};
    const QStringList always{"gsm_ch2ucs2Button",  "gsm_gsm_hex2stringButton", "gsm_recv_cleanButton",
                             "gsm_tx_cleanButton", "gsm_send_cleanButton",     "gsm_file_ck",
                             "gsm_sendEdit"};
    for (const QString &name : modem)
        QVERIFY2(!child<QWidget>(name)->isEnabled(), qPrintable(name));
    for (const QString &name : always)
        QVERIFY2(child<QWidget>(name)->isEnabled(), qPrintable(name));
    openPort();
    for (const QString &name : modem)
        QVERIFY2(child<QWidget>(name)->isEnabled(), qPrintable(name));
    QCOMPARE(child<QPushButton>("gsm_OpenCloseButton")->text(), QStringLiteral("关闭串口"));
    QVERIFY(!child<QComboBox>("gsm_baudRateBox")->isEnabled());
    QCOMPARE(child<QTextBrowser>("gsm_txEdit")->toolTip(),
             QStringLiteral(
                 "<html><head/><body><p>常见十六进制与按键对应关系：</p><p>0x1A == ctrl-Z </p><p>0x1B == "
                 "ESC </p><p>0x0D == CR (即C语言里的'\\r') </p><p>0x0A == Enter "
                 "(即C语言里的'\\n')</p></body></html>"));
    QCOMPARE(child<QLabel>("gsm_volumetest")->text(), QStringLiteral("无效"));
}

void TestGsmTab::catalogueButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("hasSample");
    QTest::newRow("CNUM") << "gsm_CNUMButton" << QByteArray("AT+CNUM\r") << "AT+CNUM 本机号码" << true;
    QTest::newRow("COPS") << "gsm_COPSButton" << QByteArray("AT+COPS?\r") << "AT+COPS?  查询运营商" << true;
    QTest::newRow("CPIN") << "gsm_CPINButton" << QByteArray("AT+CPIN?\r") << "AT+CPIN? 查询SIM卡的PIN码"
                          << true;
    QTest::newRow("CSQ") << "gsm_CSQButton" << QByteArray("AT+CSQ\r") << "AT+CSQ  信号质量查询" << true;
    QTest::newRow("CGMI") << "gsm_CGMIButton" << QByteArray("AT+CGMI\r") << "AT+CGMI    查询制造商名称"
                          << true;
    QTest::newRow("CGMM") << "gsm_CGMMButton" << QByteArray("AT+CGMM\r") << "AT+CGMM  查询模块型号" << true;
    QTest::newRow("CGSN") << "gsm_CGSNButton" << QByteArray("AT+CGSN\r") << "AT+CGSN 查询产品序列号" << true;
    QTest::newRow("ATE1") << "gsm_ATE1Button" << QByteArray("ATE1\r") << "ATE1 开启回显" << false;
    QTest::newRow("ATE0") << "gsm_ATE0Button" << QByteArray("ATE0\r") << "ATE0 关闭回显" << false;
    QTest::newRow("ATA") << "gsm_answerButton" << QByteArray("ATA\r") << "ATA    呼叫应答" << true;
    QTest::newRow("ATH") << "gsm_hangoffButton" << QByteArray("ATH\r") << "ATH    挂机控制" << true;
    QTest::newRow("ATDL") << "gsm_ATDLButton" << QByteArray("ATDL\r") << "ATDL  重拨上次呼叫号码" << true;
    QTest::newRow("CLIP1") << "gsm_CLIP1Button" << QByteArray("AT+CLIP=1\r") << "AT+CLIP  设置指示来电号码"
                           << true;
    QTest::newRow("CLIP0") << "gsm_CLIP0Button" << QByteArray("AT+CLIP=0\r") << "AT+CLIP  设置指示来电号码"
                           << true;
    QTest::newRow("COLP1") << "gsm_COLP1Button" << QByteArray("AT+COLP=1\r") << "AT+COLP    设置被叫号码显示"
                           << true;
    QTest::newRow("COLP0") << "gsm_COLP0Button" << QByteArray("AT+COLP=0\r") << "AT+COLP    设置被叫号码显示"
                           << true;
    QTest::newRow("CPMS") << "gsm_querysmsButton" << QByteArray("AT+CPMS?\r") << "AT+CPMS  优选消息存储器"
                          << true;
}

// Every button sends its command, records it and explains it: a red title, the sample under its
// heading where there is one, then the explanation as plain text, scrolled to the top.
void TestGsmTab::catalogueButtons()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, command);
    QFETCH(QString, title);
    QFETCH(bool, hasSample);
    openPort();
    child<QPushButton>(button)->click();
    waitForWrites(1);
    QCOMPARE(m_modem->writes().first(), command);
    QCOMPARE(history(), QString::fromLatin1(command.left(command.size() - 1)) + QLatin1Char('\n'));

    auto *info = child<QTextEdit>("gsm_cmd_info");
    QTextDocument *doc = info->document();
    const QTextBlock first = doc->firstBlock();
    QCOMPARE(first.text(), title);
    QCOMPARE(first.begin().fragment().charFormat().foreground().color(), QColor(Qt::red));
    const QString shown = info->toPlainText();
    QCOMPARE(shown.contains(QStringLiteral("响应实例：")), hasSample);
    const QTextBlock heading = doc->find(QStringLiteral("响应详解：")).block();
    QVERIFY(heading.isValid());
    QCOMPARE(heading.begin().fragment().charFormat().foreground().color(), QColor(Qt::blue));
    // The explanation itself is black.
    QCOMPARE(heading.next().next().begin().fragment().charFormat().foreground().color(), QColor(Qt::black));
    const QString rowName = QString::fromLatin1(QTest::currentDataTag());
    for (const AtButton &b : atButtons()) {
        if (QLatin1String(b.objectName) != button)
            continue;
        const AtHelp &help = atHelp(b.help);
        // Line breaks of any kind end a line; the text is never read as markup.
        const auto lines = [](const char *text) {
            return QString::fromUtf8(text)
                .replace(QLatin1String("\r\n"), QLatin1String("\n"))
                .replace('\r', '\n');
        };
        QVERIFY2(shown.endsWith(lines(help.explanation)), qPrintable(rowName));
        if (hasSample)
            QVERIFY2(shown.contains(lines(help.sample)), qPrintable(rowName));
    }
    QCOMPARE(info->textCursor().position(), 0);
}

void TestGsmTab::receivePaneRendering_data()
{
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QStringList>("shown"); // what follows each time stamp; without stamps, joined
    QTest::newRow("zero byte hides the rest")
        << false << QList<QByteArray>{QByteArray("OK\0\r", 4)} << QStringList{"OK"};
    QTest::newRow("hex") << true << QList<QByteArray>{QByteArray("OK\0\r", 4)} << QStringList{"4F 4B 00 0D "};
    QTest::newRow("reply in two polls")
        << false << QList<QByteArray>{"\r\nOK", "\r\n"} << QStringList{"\nOK", "\n"};
    // 你 in GB18030 is C4 E3: split between two reads it still shows whole.
    QTest::newRow("character split between reads") << false
                                                   << QList<QByteArray>{QByteArray("A\xC4"), QByteArray("\xE3"
                                                                                                        "B")}
                                                   << QStringList{"A", "你B"};
}

void TestGsmTab::receivePaneRendering()
{
    QFETCH(bool, hex);
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QStringList, shown);
    child<QCheckBox>("gsm_recvHex_ck")->setChecked(hex);
    openPort();
    for (bool stamps : {false, true}) {
        child<QPushButton>("gsm_recv_cleanButton")->click();
        child<QCheckBox>("gsm_sendtime_ck")->setChecked(stamps);
        for (const QByteArray &chunk : chunks) {
            QVERIFY(m_board->write(chunk));
            // Each chunk is its own read: let the tab take it before the next one goes out.
            QTest::qWait(60);
        }
        QTest::qWait(50);
        if (!stamps) {
            QCOMPARE(received(), shown.join(QString()));
            continue;
        }
        // Every read starts a new line with its time stamp; its text follows on that line.
        const QStringList lines = received().split(QLatin1Char('\n'));
        QString rest;
        int stampsSeen = 0;
        for (const QString &line : lines) {
            const QString head = line.left(10);
            if (kStamp.match(head).hasMatch()) {
                ++stampsSeen;
                rest += QLatin1Char('|') + line.mid(10);
            } else {
                rest += QLatin1Char('\n') + line;
            }
        }
        QCOMPARE(stampsSeen, chunks.size());
        QCOMPARE(rest, QStringLiteral("\n|") + shown.join(QLatin1Char('|')));
    }
}

void TestGsmTab::historyPane()
{
    openPort();
    child<QPlainTextEdit>("gsm_sendEdit")->setPlainText(QStringLiteral("AT"));
    child<QCheckBox>("gsm_sendtime_ck")->setChecked(true);
    child<QPushButton>("gsm_sendButton")->click(); // never stamped
    child<QCheckBox>("gsm_recvHex_ck")->setChecked(true);
    child<QPushButton>("gsm_CSQButton")->click(); // stamped, in hex
    QTRY_COMPARE(m_modem->heard().all(), QByteArray("AT\r\nAT+CSQ\r"));
    const QStringList lines = history().split(QLatin1Char('\n'));
    // "AT", the line the CR LF sent after it ended, the time stamp on a new line, the command.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), QStringLiteral("AT"));
    QCOMPARE(lines.at(1), QString());
    QVERIFY2(kStamp.match(lines.at(2)).hasMatch(), qPrintable(lines.at(2)));
    QCOMPARE(lines.at(3), QStringLiteral("41 54 2B 43 53 51 0D "));
    // The explanation pane shows text, not hex.
    QCOMPARE(child<QTextEdit>("gsm_cmd_info")->document()->firstBlock().text(),
             QStringLiteral("AT+CSQ  信号质量查询"));
    // And the reply shows in the receive pane, in hex, as does what the modem says unasked.
    QTRY_VERIFY(received().contains(QStringLiteral("2B 43 53 51 3A 20 31 36 2C 30 ")));
    m_modem->unsolicited("RING");
    QTRY_VERIFY(received().contains(QStringLiteral("52 49 4E 47 ")));

    child<QPushButton>("gsm_tx_cleanButton")->click();
    QCOMPARE(history(), QString());
    child<QCheckBox>("gsm_sendtime_ck")->setChecked(false);
    child<QPushButton>("gsm_ATE0Button")->click();
    QCOMPARE(history(), QStringLiteral("41 54 45 30 0D "));
}

void TestGsmTab::presetsAreNotRecorded()
{
    openPort();
    child<QLineEdit>("gsm_sendEdit3")->setText(QStringLiteral("41 54"));
    child<QCheckBox>("gsm_sendHex_ck3")->setChecked(true);
    child<QCheckBox>("gsm_sendd_clean")->setChecked(true);
    child<QPushButton>("gsm_sendButton3")->click();
    child<QLineEdit>("gsm_sendEdit5")->setText(QStringLiteral("ATI"));
    child<QCheckBox>("gsm_senddnewline_ck")->setChecked(false);
    child<QPushButton>("gsm_sendButton5")->click();
    QTRY_COMPARE(m_modem->heard().all(), QByteArray("AT\r\nATI"));
    QCOMPARE(history(), QString());
    QCOMPARE(child<QLineEdit>("gsm_sendEdit3")->text(), QString());
}

void TestGsmTab::messages_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::newRow("defaults") << "112"
                              << "hello world!"
                              << QList<QByteArray>{"AT+CSCS=\"GSM\"\r", "AT+CMGF=1\r", "AT+CMGS=\"112\"\r",
                                                   "hello world!\x1A"};
    QTest::newRow("empty text") << "112"
                                << ""
                                << QList<QByteArray>{"AT+CSCS=\"GSM\"\r", "AT+CMGF=1\r", "AT+CMGS=\"112\"\r",
                                                     "\x1A"};
    QTest::newRow("ascii lines") << "10086"
                                 << "a\nb"
                                 << QList<QByteArray>{"AT+CSCS=\"GSM\"\r", "AT+CMGF=1\r",
                                                      "AT+CMGS=\"10086\"\r", "a\nb\x1A"};
    const QList<QByteArray> ucs2Head{"AT+CSCS=\"UCS2\"\r", "AT+CMGF=1\r", "AT+CSMP=17,167,0,8\r",
                                     "AT+CMGS=\"003100310032\"\r"};
    QTest::newRow("chinese") << "112" << QStringLiteral("你好")
                             << ucs2Head + QList<QByteArray>{"4f60597d\r", "\x1A"};
    QTest::newRow("one accent makes it all ucs2")
        << "112" << QStringLiteral("caf\u00e9\nx")
        << ucs2Head + QList<QByteArray>{"00630061006600e9000a0078\r", "\x1A"};
    QTest::newRow("outside the basic plane")
        << "112" << QString::fromUcs4(U"\U0001F600") << ucs2Head + QList<QByteArray>{"d83dde00\r", "\x1A"};
}

// A message goes out as its commands, each 100 ms after the one before, whatever the modem answers.
void TestGsmTab::messages()
{
    QFETCH(QString, number);
    QFETCH(QString, text);
    QFETCH(QList<QByteArray>, writes);
    openPort();
    child<QLineEdit>("gsm_numEdit")->setText(number);
    child<QPlainTextEdit>("gsm_smstextEdit")->setPlainText(text);
    const qint64 clicked = m_modem->heard().now();
    child<QPushButton>("gsm_sendsmsButton")->click();
    waitForWrites(writes.size());
    QCOMPARE(m_modem->writes(), writes);
    checkSchedule(m_modem->heard(), clicked);
    QCOMPARE(child<QTextEdit>("gsm_cmd_info")->document()->firstBlock().text(), QString());
    QVERIFY(
        child<QTextEdit>("gsm_cmd_info")->toPlainText().contains(QStringLiteral("AT+CSCS  选择TE字符集。")));
    // The modem's prompt and result came back into the receive pane meanwhile.
    QTRY_VERIFY(received().contains(QStringLiteral("+CMGS: 7")));
}

void TestGsmTab::callsAndPhoneBook()
{
    openPort();
    child<QPushButton>("gsm_callButton")->click(); // the default number, 112
    waitForWrites(1);
    QCOMPARE(m_modem->writes().last(), QByteArray("ATD112;\r"));
    QCOMPARE(child<QTextEdit>("gsm_cmd_info")->document()->firstBlock().text(),
             QStringLiteral("ATD    移动台呼叫某一号码"));

    child<QLineEdit>("gsm_smsnum")->setText(QStringLiteral("abc"));
    child<QPushButton>("gsm_readsmsButton")->click();
    waitForWrites(2);
    QCOMPARE(m_modem->writes().last(), QByteArray("AT+CMGR=abc\r"));

    auto *slider = child<QSlider>("gsm_volumeslider");
    QVERIFY(!slider->hasTracking());
    slider->setValue(57);
    waitForWrites(3);
    QCOMPARE(m_modem->writes().last(), QByteArray("AT+CLVL=57\r"));
    QCOMPARE(child<QLabel>("gsm_volumetest")->text(), QStringLiteral("57"));

    // Storing the own number asks first; "取消" sends nothing.
    m_dialogs->questionAnswers = {false, true};
    child<QPushButton>("gsm_set_myphonenum")->click();
    child<QPushButton>("gsm_set_myphonenum")->click();
    waitForWrites(5);
    QCOMPARE(m_modem->writes().mid(3), (QList<QByteArray>{"AT+CPBS=\"ON\"\r", "AT+CPBW=1,\"112\"\r"}));
    QCOMPARE(m_dialogs->requests.size(), 2);
    QCOMPARE(m_dialogs->requests.at(0).text,
             QStringLiteral("存储为本机号码，是在查询本机号码时没识别到号码时使用。请确保你配置的号码112与本"
                            "机号码一致。是否继续？"));

    // Without a number or a position nothing goes out.
    m_dialogs->clear();
    child<QLineEdit>("gsm_numEdit")->clear();
    child<QLineEdit>("gsm_smsnum")->clear();
    child<QPushButton>("gsm_callButton")->click();
    child<QPushButton>("gsm_sendsmsButton")->click();
    child<QPushButton>("gsm_readsmsButton")->click();
    QTest::qWait(150);
    QCOMPARE(m_modem->writes().size(), 5);
    QCOMPARE(m_dialogs->messages(),
             (QStringList{"没有电话号码！", "没有电话号码！", "没有指定短信存储位置！"}));
    QCOMPARE(m_dialogs->requests.at(0).title, QStringLiteral("出错啦！"));
    QCOMPARE(m_dialogs->requests.at(2).title, QStringLiteral("错误"));
    QCOMPARE(m_dialogs->requests.at(2).kind, Dialogs::Kind::Critical);
}

void TestGsmTab::gprs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("newLine");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("hello") << "hello" << false << false << QByteArray("hello\x1A");
    QTest::newRow("two lines") << "a\nb" << false << false << QByteArray("a\r\nb\x1A");
    QTest::newRow("two lines, new line") << "a\nb" << true << false << QByteArray("a\r\nb\r\n\x1A");
    QTest::newRow("hex stops at zero") << "31 32 00 33" << false << true << QByteArray("12\x1A");
    QTest::newRow("hex with new line") << "31 32 00 33" << true << true << QByteArray("12\x1A");
    // Bytes that are no GB18030 text still go out exactly as typed.
    QTest::newRow("hex high bytes") << "80 FF 41" << false << true
                                    << QByteArray("\x80\xFF"
                                                  "A\x1A");
    QTest::newRow("empty") << "" << false << false << QByteArray("\x1A");
}

void TestGsmTab::gprs()
{
    QFETCH(QString, text);
    QFETCH(bool, newLine);
    QFETCH(bool, hex);
    QFETCH(QByteArray, payload);
    openPort();
    child<QPlainTextEdit>("gsm_GPRStext")->setPlainText(text);
    child<QCheckBox>("gsm_gprssendnewline_ck")->setChecked(newLine);
    child<QCheckBox>("gsm_gprssendHex_ck")->setChecked(hex);
    const qint64 clicked = m_modem->heard().now();
    child<QPushButton>("gsm_GPRSsend")->click();
    waitForWrites(2);
    QCOMPARE(m_modem->writes(), (QList<QByteArray>{"AT+CIPSEND\r", payload}));
    checkSchedule(m_modem->heard(), clicked);
}

void TestGsmTab::gprsSequencesArePaced()
{
    openPort();
    const qint64 clicked = m_modem->heard().now();
    child<QPushButton>("gsm_IPinit")->click();
    waitForWrites(4);
    QCOMPARE(m_modem->writes(), (QList<QByteArray>{"AT+CGCLASS=\"B\"\r", "AT+CGDCONT=1,\"IP\",\"CMNET\"\r",
                                                   "AT+CGATT=1\r", "AT+CIPCSGP=1,\"CMNET\"\r"}));
    checkSchedule(m_modem->heard(), clicked);

    child<QPushButton>("gsm_TCPIPlink")->click();
    child<QPushButton>("gsm_UDPIPlink")->click();
    child<QPushButton>("gsm_IPlinkclose")->click();
    child<QPushButton>("gsm_CIPSHUTButton")->click();
    child<QPushButton>("gsm_CIPSTATUSButton")->click();
    // An empty address editor connects to 0.0.0.0. The last three go out at once, back to back.
    const QByteArray rest = "AT+CLPORT=\"TCP\",\"8000\"\r"
                            "AT+CIPSTART=\"TCP\",\"0.0.0.0\",\"8080\"\r"
                            "AT+CLPORT=\"UDP\",\"8000\"\r"
                            "AT+CIPSTART=\"UDP\",\"0.0.0.0\",\"8080\"\r"
                            "AT+CIPCLOSE=1\rAT+CIPSHUT\rAT+CIPSTATUS\r";
    const QByteArray init =
        "AT+CGCLASS=\"B\"\rAT+CGDCONT=1,\"IP\",\"CMNET\"\rAT+CGATT=1\rAT+CIPCSGP=1,\"CMNET\"\r";
    QTRY_COMPARE(m_modem->heard().all(), init + rest);
}

void TestGsmTab::receiveToFile()
{
    const QString path = m_dir.filePath("rx.bin");
    // A new name: the chooser creates the file.
    m_dialogs->saveAnswers << path;
    child<QCheckBox>("gsm_file_ck")->setChecked(true);
    QVERIFY(child<QCheckBox>("gsm_file_ck")->isChecked());
    openPort();
    const QByteArray bytes("OK\0\r\n\xC4\xE3\xFF", 8);
    QVERIFY(m_board->write(bytes));
    QTRY_COMPARE(received(), QStringLiteral("OK"));
    child<QCheckBox>("gsm_file_ck")->setChecked(false);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), bytes);
}

void TestGsmTab::converters()
{
    // They work with the port closed.
    child<QTextEdit>("gsm_chtextEdit")->setPlainText(QStringLiteral("你好\nA"));
    child<QPushButton>("gsm_ch2ucs2Button")->click();
    QCOMPARE(child<QTextEdit>("gsm_ucs2textEdit")->toPlainText(), QStringLiteral("4F60597D000A0041"));
    child<QTextEdit>("gsm_ucs2textEdit")->setPlainText(QStringLiteral("0000 0041 4F60"));
    child<QPushButton>("gsm_ucs22chButton")->click();
    QCOMPARE(child<QTextEdit>("gsm_chtextEdit")->toPlainText(), QStringLiteral("A你"));
    child<QPlainTextEdit>("gsm_stringEdit")->setPlainText(QStringLiteral("AT\n你"));
    child<QPushButton>("gsm_string2hexButton")->click();
    QCOMPARE(child<QPlainTextEdit>("gsm_hexEdit")->toPlainText(), QStringLiteral("41 54 0A C4 E3 "));
    child<QPlainTextEdit>("gsm_hexEdit")->setPlainText(QStringLiteral("41 00 42"));
    child<QPushButton>("gsm_gsm_hex2stringButton")->click();
    QCOMPARE(child<QPlainTextEdit>("gsm_stringEdit")->toPlainText(), QStringLiteral("A"));
}

// The pauses keep the event loop running: other timers tick and the modem's replies come in.
void TestGsmTab::windowStaysLiveDuringASequence()
{
    openPort();
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] {
        longest = qMax(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    ticker.start(5);
    child<QPlainTextEdit>("gsm_smstextEdit")->setPlainText(QStringLiteral("你好"));
    child<QPushButton>("gsm_sendsmsButton")->click(); // starts five steps 100 ms apart
    QVERIFY(m_tab->isSending());
    QTRY_VERIFY(!m_tab->isSending());
    QVERIFY(clock.elapsed() >= 450);
    QVERIFY2(longest < 100, qPrintable(QString::number(longest)));
    QVERIFY(received().contains(QStringLiteral("OK")));
}

// GPRS init pressed 250 ms into a message, and a single command during the pauses: each goes out
// whole after what was pressed before it, 100 ms after its last command, never inside it.
void TestGsmTab::aSequencePressedDuringAnotherWaitsForIt()
{
    openPort();
    child<QLineEdit>("gsm_numEdit")->setText(QStringLiteral("112"));
    child<QPlainTextEdit>("gsm_smstextEdit")->setPlainText(QStringLiteral("hello"));
    const qint64 clicked = m_modem->heard().now();
    child<QPushButton>("gsm_sendsmsButton")->click();
    QTimer::singleShot(250, this, [this] { child<QPushButton>("gsm_IPinit")->click(); });
    QTimer::singleShot(320, this, [this] { child<QPushButton>("gsm_CSQButton")->click(); });
    waitForWrites(9);
    QCOMPARE(m_modem->writes(),
             (QList<QByteArray>{"AT+CSCS=\"GSM\"\r", "AT+CMGF=1\r", "AT+CMGS=\"112\"\r", "hello\x1A",
                                "AT+CGCLASS=\"B\"\r", "AT+CGDCONT=1,\"IP\",\"CMNET\"\r", "AT+CGATT=1\r",
                                "AT+CIPCSGP=1,\"CMNET\"\r", "AT+CSQ\r"}));
    // One schedule from the first click: each later sequence goes on a pause after the one before.
    checkSchedule(m_modem->heard(), clicked);
    QTRY_VERIFY(!m_tab->isSending());
}

void TestGsmTab::nothingHalfDoneAfterCloseOrTeardown_data()
{
    QTest::addColumn<QString>("cut");
    QTest::newRow("port closed") << "close";
    QTest::newRow("board unplugged") << "unplug";
    QTest::newRow("tab gone") << "delete";
}

// A message cut short by the port closing, the board going or the tab going sends nothing more,
// now or after the port opens again.
void TestGsmTab::nothingHalfDoneAfterCloseOrTeardown()
{
    QFETCH(QString, cut);
    openPort();
    child<QLineEdit>("gsm_numEdit")->setText(QStringLiteral("112"));
    child<QPlainTextEdit>("gsm_smstextEdit")->setPlainText(QStringLiteral("hello"));
    child<QPushButton>("gsm_sendsmsButton")->click();
    QTest::qWait(150);
    const QList<QByteArray> heard{"AT+CSCS=\"GSM\"\r", "AT+CMGF=1\r"};
    if (cut == QLatin1String("delete")) {
        delete m_tab;
        m_tab = nullptr;
    } else if (cut == QLatin1String("unplug")) {
        // What the board heard before it went is all it will ever hear of this message.
        QCOMPARE(m_modem->writes(), heard);
        m_board->unplug();
        QTRY_VERIFY(!m_tab->portGroup()->isOpen());
        QVERIFY(!m_tab->isSending());
        return;
    } else {
        child<QPushButton>("gsm_OpenCloseButton")->click();
        QVERIFY(!m_tab->isSending());
        openPort();
    }
    QTest::qWait(400);
    QCOMPARE(m_modem->writes(), heard);
}

void TestGsmTab::panesAreBounded()
{
    openPort();
    QByteArray lines;
    for (int i = 0; lines.size() < 300 * 1024; ++i)
        lines += "+CSQ: " + QByteArray::number(i) + ",0\r\n";
    QVERIFY(m_board->write(lines));
    const QString last = QStringLiteral("+CSQ: %1,0\n").arg(lines.count('\n') - 1);
    QTRY_VERIFY_WITH_TIMEOUT(received().endsWith(last), 5000);
    const QString shown = received();
    QVERIFY2(shown.size() <= GsmTab::kPaneChars * 5 / 4, qPrintable(QString::number(shown.size())));
    // What stays is one unbroken tail of what came.
    const QString all = QString::fromLatin1(lines).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QVERIFY(all.endsWith(shown.mid(shown.indexOf(QLatin1Char('\n')) + 1)));
}

QTEST_MAIN(TestGsmTab)
#include "tst_gsmtab.moc"
