// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/gsm/atcatalogue.h"
#include "tools/gsm/gsmencoding.h"

#include <QtTest>

// Registers AtHelpId as a Qt metatype so that QTest::addColumn<AtHelpId> and QFETCH can store it
// in the data rows; the help columns in three of the tables need this.
Q_DECLARE_METATYPE(AtHelpId)

namespace {

// Gives one explicit UTF-8 decoding, used both for the expected literals in the data rows and for
// the catalogue's char strings, so the two sides of each comparison are decoded the same way.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// Each check is a pair of private slots: the _data slot fills a table of named rows, and QtTest
// runs the slot of the same name once per row, reading the columns with QFETCH. fixedCommands has
// no table and runs once.
class TestGsmUnits : public QObject
{
    Q_OBJECT
private slots:
    void buttons_data();
    void buttons();
    void helpTitlesAndSamples_data();
    void helpTitlesAndSamples();
    void helpExplanationsInFull_data();
    void helpExplanationsInFull();
    void helpExplanationsOutline_data();
    void helpExplanationsOutline();
    void smsCommands_data();
    void smsCommands();
    void gprsPayload_data();
    void gprsPayload();
    void fixedCommands();
    void converters_data();
    void converters();
};

// The row column is an index into atButtons(), so the table fixes both what each button holds and
// the order of the buttons, 0 to 16. Two buttons can share one help entry, as the CLIP and COLP
// on/off pairs do.
void TestGsmUnits::buttons_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QByteArray>("objectName");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<AtHelpId>("help");
    QTest::newRow("gsm_CNUMButton") << 0 << QByteArray("gsm_CNUMButton") << QByteArray("AT+CNUM\r")
                                    << AtHelpId::CNUM;
    QTest::newRow("gsm_COPSButton") << 1 << QByteArray("gsm_COPSButton") << QByteArray("AT+COPS?\r")
                                    << AtHelpId::COPS;
    QTest::newRow("gsm_CPINButton") << 2 << QByteArray("gsm_CPINButton") << QByteArray("AT+CPIN?\r")
                                    << AtHelpId::CPIN;
    QTest::newRow("gsm_CSQButton") << 3 << QByteArray("gsm_CSQButton") << QByteArray("AT+CSQ\r")
                                   << AtHelpId::CSQ;
    QTest::newRow("gsm_CGMIButton") << 4 << QByteArray("gsm_CGMIButton") << QByteArray("AT+CGMI\r")
                                    << AtHelpId::CGMI;
    QTest::newRow("gsm_CGMMButton") << 5 << QByteArray("gsm_CGMMButton") << QByteArray("AT+CGMM\r")
                                    << AtHelpId::CGMM;
    QTest::newRow("gsm_CGSNButton") << 6 << QByteArray("gsm_CGSNButton") << QByteArray("AT+CGSN\r")
                                    << AtHelpId::CGSN;
    QTest::newRow("gsm_ATE1Button") << 7 << QByteArray("gsm_ATE1Button") << QByteArray("ATE1\r")
                                    << AtHelpId::ATE1;
    QTest::newRow("gsm_ATE0Button") << 8 << QByteArray("gsm_ATE0Button") << QByteArray("ATE0\r")
                                    << AtHelpId::ATE0;
    QTest::newRow("gsm_answerButton")
        << 9 << QByteArray("gsm_answerButton") << QByteArray("ATA\r") << AtHelpId::ATA;
    QTest::newRow("gsm_hangoffButton")
        << 10 << QByteArray("gsm_hangoffButton") << QByteArray("ATH\r") << AtHelpId::ATH;
    QTest::newRow("gsm_ATDLButton") << 11 << QByteArray("gsm_ATDLButton") << QByteArray("ATDL\r")
                                    << AtHelpId::ATDL;
    QTest::newRow("gsm_CLIP1Button") << 12 << QByteArray("gsm_CLIP1Button") << QByteArray("AT+CLIP=1\r")
                                     << AtHelpId::CLIP;
    QTest::newRow("gsm_CLIP0Button") << 13 << QByteArray("gsm_CLIP0Button") << QByteArray("AT+CLIP=0\r")
                                     << AtHelpId::CLIP;
    QTest::newRow("gsm_COLP1Button") << 14 << QByteArray("gsm_COLP1Button") << QByteArray("AT+COLP=1\r")
                                     << AtHelpId::COLP;
    QTest::newRow("gsm_COLP0Button") << 15 << QByteArray("gsm_COLP0Button") << QByteArray("AT+COLP=0\r")
                                     << AtHelpId::COLP;
    QTest::newRow("gsm_querysmsButton")
        << 16 << QByteArray("gsm_querysmsButton") << QByteArray("AT+CPMS?\r") << AtHelpId::CPMS;
}

// Every command is printable ASCII followed by a single CR.
void TestGsmUnits::buttons()
{
    QFETCH(int, row);
    QFETCH(QByteArray, objectName);
    QFETCH(QByteArray, command);
    QFETCH(AtHelpId, help);
    // The int row is converted to std::size_t to match the index type that at() takes.
    const AtButton &button = atButtons().at(std::size_t(row));
    // Both sides are wrapped in QByteArray, so the comparison is byte by byte on the text rather
    // than on pointers.
    QCOMPARE(QByteArray(button.objectName), objectName);
    QCOMPARE(QByteArray(button.command), command);
    QCOMPARE(button.help, help);
    const QByteArray sent(button.command);
    // The command must end in CR and hold no other CR. For example, "AT+COPS?\r" passes, but a
    // command with a CR inside it would give a count of 2.
    QVERIFY(sent.endsWith('\r'));
    QCOMPARE(sent.count('\r'), 1);
    // Every byte before the final CR must fall in 0x21 to 0x7E, which rules out spaces and control
    // characters as well as bytes of 0x7F and above. On failure, QVERIFY2 prints the offending
    // command.
    for (char c : sent.chopped(1))
        QVERIFY2(c > ' ' && c < 0x7F, sent.constData());
}

// Titles are compared exactly, including the runs of spaces between the command and its
// description. ATE1 and ATE0 have empty samples, and SMS has an empty title and an empty sample.
void TestGsmUnits::helpTitlesAndSamples_data()
{
    QTest::addColumn<AtHelpId>("id");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("sample");
    QTest::newRow("CNUM") << AtHelpId::CNUM << u8("AT+CNUM 本机号码")
                          << u8("+CNUM: \"\",\"150xxxxxxxx\",129,7,4\r\n\r\nOK");
    QTest::newRow("COPS") << AtHelpId::COPS << u8("AT+COPS?  查询运营商")
                          << u8("+COPS: 0,0,\"CHINA MOBILE\"\r\nOK");
    QTest::newRow("CPIN") << AtHelpId::CPIN << u8("AT+CPIN? 查询SIM卡的PIN码") << u8("+CPIN: READY\r\nOK");
    QTest::newRow("CSQ") << AtHelpId::CSQ << u8("AT+CSQ  信号质量查询") << u8("+CSQ: 16,0\r\nOK");
    QTest::newRow("CGMI") << AtHelpId::CGMI << u8("AT+CGMI    查询制造商名称") << u8("SIMCOM_Ltd\r\nOK");
    QTest::newRow("CGMM") << AtHelpId::CGMM << u8("AT+CGMM  查询模块型号") << u8("SIMCOM_SIM900A\r\nOK");
    QTest::newRow("CGSN") << AtHelpId::CGSN << u8("AT+CGSN 查询产品序列号") << u8("862118028960xxx\r\nOK");
    QTest::newRow("ATE1") << AtHelpId::ATE1 << u8("ATE1 开启回显") << u8("");
    QTest::newRow("ATE0") << AtHelpId::ATE0 << u8("ATE0 关闭回显") << u8("");
    QTest::newRow("ATA") << AtHelpId::ATA << u8("ATA    呼叫应答") << u8("OK");
    QTest::newRow("ATH") << AtHelpId::ATH << u8("ATH    挂机控制") << u8("OK");
    QTest::newRow("ATDL") << AtHelpId::ATDL << u8("ATDL  重拨上次呼叫号码")
                          << u8("+COLP: \"10086\",129,\"\",0,\"y@R@[@g\"\r\n\r\nOK");
    QTest::newRow("CLIP") << AtHelpId::CLIP << u8("AT+CLIP  设置指示来电号码") << u8("OK");
    QTest::newRow("COLP") << AtHelpId::COLP << u8("AT+COLP    设置被叫号码显示") << u8("OK");
    QTest::newRow("CPMS")
        << AtHelpId::CPMS << u8("AT+CPMS  优选消息存储器")
        << u8("+CPMS:<mem1>,<used1>,<total1>,<mem2>,<used2>,<total2>,<mem3>,<used3>,<total3>\nOK ");
    QTest::newRow("ATD") << AtHelpId::ATD << u8("ATD    移动台呼叫某一号码")
                         << u8("+COLP: \"10086\",129,\"\",0,\"y@R@[@g\"\r\n\r\nOK");
    QTest::newRow("CMGR") << AtHelpId::CMGR << u8("AT+CMGR  读取短消息")
                          << u8("+CMGR: \"REC UNREAD\", \"+86139xxxxxxxx\", ,,\"02/01/30,20:40:31+00\" This "
                                "is a test \n\r \n\rOK\n\r");
    QTest::newRow("SMS") << AtHelpId::SMS << u8("") << u8("");
}

void TestGsmUnits::helpTitlesAndSamples()
{
    QFETCH(AtHelpId, id);
    QFETCH(QString, title);
    QFETCH(QString, sample);
    const AtHelp &help = atHelp(id);
    QCOMPARE(u8(help.title), title);
    QCOMPARE(u8(help.sample), sample);
    // Every id in the table must have a non-empty explanation, including SMS, whose title and
    // sample are empty.
    QVERIFY(qstrlen(help.explanation) > 0);
}

// These rows fix the whole explanation text, trailing spaces included. CMGR's text mixes "\n\r"
// and "\r\n" line endings, and the comparison requires them exactly as stored.
void TestGsmUnits::helpExplanationsInFull_data()
{
    QTest::addColumn<AtHelpId>("id");
    QTest::addColumn<QString>("explanation");
    QTest::newRow("COPS")
        << AtHelpId::COPS
        << u8("TA 返回当前的模式和当前选择的运营商。如果没有运营商，<format> 和<oper>会被省略掉。 \r\n"
              "+COPS: <mode>[,<format>, <oper>] \r\n"
              " \r\n"
              "OK \r\n"
              "如果错误与 ME 功能相关，则返回： \r\n"
              "+CME ERROR: <err> \r\n"
              "\r\n");
    QTest::newRow("ATE0") << AtHelpId::ATE0
                          << u8("此命令设置 TA 在命令模式下，不回显从 TE 接收到的字符。 \r\n"
                                "OK \r\n");
    QTest::newRow("ATA") << AtHelpId::ATA
                         << u8("若语音呼叫连接建立成功，响应为 :\r\n"
                               "OK \r\n"
                               "\r\n"
                               "若不能建立连接，响应为:\r\n"
                               "NO CARRIER\r\n");
    QTest::newRow("CPMS")
        << AtHelpId::CPMS
        << u8("参数说明 \r\n"
              "<mem1>    读取和删除消息时使用的存储器 \r\n"
              "  \"SM\"  SIM  卡消息存储器 \r\n"
              "<mem2>    读取和删除消息时使用的存储器 \r\n"
              "  \"SM\"  SIM 卡消息存储器 \r\n"
              "<mem3>    若没有建立到 PC 的路由，则将收到的消息存储在改存储器(\"+CNMI\") \r\n"
              "  \"SM\"  SIM  卡消息存储器   \r\n"
              "<usedx>   整型；<memx>中当前消息的数量 \r\n"
              "<totalx>  整型；<memx>中可存储的消息数量\r\n");
    QTest::newRow("CMGR")
        << AtHelpId::CMGR
        << u8("命令说明\r\n"
              "AT+CMGR=<index>[,<mode>]\n\r"
              "\n\r"
              "参数说明 \n\r"
              "<index>    整型，关联存储器支持的地址编号范围内取值 \n\r"
              "<mode>    0      正常 \n\r"
              "不改变指定消息记录状态\n\r"
              "\n\r"
              "\r\n"
              "\r\n"
              "参数说明\r\n"
              "响应 \r\n"
              "可将消息存储器<mem1>中，索引为<index>的消息返回 "
              "TE。若该消息处于\"已接收未读\"状态，则将其状态变为\"已接收已读\"。 \r\n"
              "1)  文本模式(+CMGF=1)且该命令执行成功： \r\n"
              "对于  SMS-DELIVER: \r\n"
              "+CMGR: "
              "<stat>,<oa>[,<alpha>],<scts>[,<tooa>,<fo>,<pid>,<dcs>,<sca>,<tosca>,<length>]<CR><LF><data> "
              "\r\n"
              "对于 SMS-SUBMIT: \r\n"
              "+CMGR: "
              "<stat>,<da>[,<alpha>][,<toda>,<fo>,<pid>,<dcs>[,<vp>],<sca>,<tosca>,<length>]<CR><LF><data> "
              "\r\n"
              "对于  SMS-STATUS-REPORTs: \r\n"
              "+CMGR: <stat>,<fo>,<mr>[,<ra>][,<tora>],<scts>,<dt>,<st> \r\n"
              "对于 SMS-COMMANDs: \r\n"
              "+CMGR: <stat>,<fo>,<ct>[,<pid> [,<mn>][,<da>][,<toda>],<length><CR><LF><cdata>] \r\n"
              "对于  CBM storage: \r\n"
              "+CMGR: <stat>,<sn>,<mid>,<dcs>,<page>,<pages><CR><LF><data>\r\n"
              "2) PDU  模式  (+CMGF=0)  且该命令执行成功： \r\n"
              "+CMGR: <stat>[,<alpha>],<length><CR><LF><pdu>   \r\n"
              " \r\n"
              "OK");
    QTest::newRow("SMS") << AtHelpId::SMS
                         << u8("AT+CSCS  选择TE字符集。\r\n"
                               "    AT+CSCS=\"GSM\" 即选择GSM 7位缺省字符集(3GPP TS 23.038)。\r\n"
                               "\r\n"
                               "AT+CMGF  选择短消息格式。\r\n"
                               "    AT+CMGF=1 选择文本模式；AT+CMGF=0 选择 PDU 模式。\r\n"
                               "\r\n"
                               "AT+CMGS  发送短消息。\r\n"
                               "    1)文本模式(+CMGF=1):+CMGS=<da>[,<toda>]<CR>text is entered<ctrl-Z/ESC> "
                               "。其中，ESC 退出发送，ctrl-Z确认发送 \r\n"
                               "\r\n"
                               "    2)PDU模式(+CMGF=0):+CMGS=<length><CR>PDU is given<ctrl-Z/ESC> ");
}

void TestGsmUnits::helpExplanationsInFull()
{
    QFETCH(AtHelpId, id);
    QFETCH(QString, explanation);
    // The comparison is exact, so a change to any character, space or line ending in these
    // explanations fails the row.
    QCOMPARE(u8(atHelp(id).explanation), explanation);
}

// The remaining explanations: their first and last twelve characters and their length in UTF-16
// code units.
void TestGsmUnits::helpExplanationsOutline_data()
{
    QTest::addColumn<AtHelpId>("id");
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("tail");
    QTest::addColumn<int>("length");
    QTest::newRow("CNUM") << AtHelpId::CNUM << u8("+CNUM: [<alp") << u8("\n\t5    传真 \r\n") << 463;
    QTest::newRow("CPIN") << AtHelpId::CPIN << u8("用户终端返回一个字符串，") << u8("ROR:18 返回。\r\n")
                          << 328;
    QTest::newRow("CSQ") << AtHelpId::CSQ << u8("+CSQ: <rssi>") << u8("   未知或者不可测\r\n") << 271;
    QTest::newRow("CGMI") << AtHelpId::CGMI << u8("TA 返回生产厂商名称 ") << u8(">  生产厂商名称 \r\n") << 73;
    QTest::newRow("CGMM") << AtHelpId::CGMM << u8("TA 返回模块型号 \r\n") << u8("格式的模块型号标识 \r\n")
                          << 62;
    QTest::newRow("CGSN") << AtHelpId::CGSN << u8("参考命令  AT+GSN") << u8("备标识(IMEI) \r\n") << 59;
    QTest::newRow("ATE1") << AtHelpId::ATE1 << u8("此命令设置 TA 在命令") << u8("的字符。 \r\nOK \r\n") << 38;
    QTest::newRow("ATH") << AtHelpId::ATH << u8("通过本地 TE 挂断当前") << u8("S）。 \r\n(拒绝来电)") << 447;
    QTest::newRow("ATDL") << AtHelpId::ATDL << u8("此命令用于重拨 ATD ") << u8("功且为语音呼叫 \r\nOK")
                          << 446;
    QTest::newRow("CLIP") << AtHelpId::CLIP << u8("用户终端使能或者屏蔽 T") << u8("闭 \r\n1  开启 \r\n")
                          << 152;
    QTest::newRow("COLP") << AtHelpId::COLP << u8("当主叫方在发起呼叫时，使") << u8("例如：没有网络等等)\r\n")
                          << 316;
    QTest::newRow("ATD") << AtHelpId::ATD << u8("执行命令用于建立语音、数") << u8("为语音呼叫 \r\nOK\r\n")
                         << 451;
}

void TestGsmUnits::helpExplanationsOutline()
{
    QFETCH(AtHelpId, id);
    QFETCH(QString, head);
    QFETCH(QString, tail);
    QFETCH(int, length);
    // The same u8 decoding is used here so that head, tail and length are measured in the same
    // QString units as the expected values.
    const QString explanation = u8(atHelp(id).explanation);
    // If the explanation is shorter than head, left() returns the whole string and the comparison
    // fails. The length check below then fixes the middle part that head and tail do not cover.
    QCOMPARE(explanation.left(head.size()), head);
    QCOMPARE(explanation.right(tail.size()), tail);
    QCOMPARE(explanation.size(), length);
}

// The expected command lists show two paths. Text that stays in GSM mode gives four commands: CSCS
// "GSM", CMGF=1, CMGS with the plain number, and the body with Ctrl-Z appended. Other text gives
// six commands: CSCS "UCS2", CMGF=1, CSMP, CMGS with the number as UCS-2 hex, the hex body ended
// by CR, and a lone Ctrl-Z.
void TestGsmUnits::smsCommands_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QByteArray>>("commands");

    const QByteArray gsm("AT+CSCS=\"GSM\"\r");
    const QByteArray ucs2("AT+CSCS=\"UCS2\"\r");
    const QByteArray textFormat("AT+CMGF=1\r");
    // This command is sent only on the UCS-2 path, between CMGF and CMGS.
    const QByteArray ucs2Data("AT+CSMP=17,167,0,8\r");
    const QByteArray to112("AT+CMGS=\"112\"\r");
    // "112" as UCS-2 hex: each digit becomes four hex digits, so '1' is 0031 and '2' is 0032.
    const QByteArray to112Ucs2("AT+CMGS=\"003100310032\"\r");
    // Byte 0x1A (Ctrl-Z) ends the body. On the GSM path it is appended to the text with no CR; on
    // the UCS-2 path it is sent as its own entry.
    const QByteArray ctrlZ("\x1A");

    QTest::newRow("defaults") << "112"
                              << "hello world!"
                              << QList<QByteArray>{gsm, textFormat, to112, "hello world!\x1A"};
    // Empty text still takes the GSM path, and the body is Ctrl-Z alone.
    QTest::newRow("empty text") << "112"
                                << "" << QList<QByteArray>{gsm, textFormat, to112, ctrlZ};
    // On the GSM path a line feed passes through unchanged; it is not turned into CR LF.
    QTest::newRow("ascii line break") << "112"
                                      << "a\nb" << QList<QByteArray>{gsm, textFormat, to112, "a\nb\x1A"};
    // 0x7F is the highest character that keeps the GSM path. The 0x80 row below is the first
    // character that switches to UCS-2.
    QTest::newRow("0x7f stays text") << "112"
                                     << "\x7F" << QList<QByteArray>{gsm, textFormat, to112, "\x7F\x1A"};
    QTest::newRow("chinese") << "112" << u8("你好")
                             << QList<QByteArray>{ucs2, textFormat, ucs2Data, to112Ucs2, "4f60597d\r", ctrlZ};
    // A single character above 0x7F switches the whole message, ASCII letters included: "café"
    // becomes 0063 0061 0066 00e9. The body hex is lowercase.
    QTest::newRow("one accent switches all")
        << "112" << u8("café")
        << QList<QByteArray>{ucs2, textFormat, ucs2Data, to112Ucs2, "00630061006600e9\r", ctrlZ};
    QTest::newRow("0x80") << "112" << u8("\u0080")
                          << QList<QByteArray>{ucs2, textFormat, ucs2Data, to112Ucs2, "0080\r", ctrlZ};
    // On the UCS-2 path the line feed is encoded as the unit 000a between the two characters.
    QTest::newRow("ucs2 line break") << "112" << u8("你\n好")
                                     << QList<QByteArray>{ucs2,      textFormat,       ucs2Data,
                                                          to112Ucs2, "4f60000a597d\r", ctrlZ};
    // A character outside the basic plane is sent as its two UTF-16 surrogate units, d83d and
    // de00, with no combining.
    QTest::newRow("outside basic plane")
        << "112" << u8("\U0001F600")
        << QList<QByteArray>{ucs2, textFormat, ucs2Data, to112Ucs2, "d83dde00\r", ctrlZ};
    // The number is converted too: "10086" becomes five four-digit units, 0031 0030 0030 0038
    // 0036.
    QTest::newRow("number in ucs2") << "10086" << u8("好")
                                    << QList<QByteArray>{ucs2,     textFormat,
                                                         ucs2Data, "AT+CMGS=\"00310030003000380036\"\r",
                                                         "597d\r", ctrlZ};
}

void TestGsmUnits::smsCommands()
{
    QFETCH(QString, number);
    QFETCH(QString, text);
    QFETCH(QList<QByteArray>, commands);
    // The :: prefix is needed because this slot is itself named smsCommands. Without it, name
    // lookup would find the member instead of the free function. The same applies to gprsPayload
    // below.
    QCOMPARE(::smsCommands(number, text), commands);
    // smsFitsTextMode must agree with smsCommands: it is true exactly for the rows whose expected
    // list has four entries, that is, the GSM path.
    QCOMPARE(smsFitsTextMode(text), commands.size() == 4);
}

// Every payload ends with 0x1A. In text mode, each LF becomes CR LF, and newLine adds one more CR
// LF before 0x1A. In hex mode, newLine has no effect and the decoded bytes pass through as they
// are.
void TestGsmUnits::gprsPayload_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("newLine");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("hello") << "hello" << false << false << QByteArray("hello\x1A");
    QTest::newRow("two lines") << "a\nb" << false << false << QByteArray("a\r\nb\x1A");
    QTest::newRow("two lines, new line") << "a\nb" << true << false << QByteArray("a\r\nb\r\n\x1A");
    // An LF that the user already typed after a CR is not doubled, so "a\r\nb" keeps a single CR.
    QTest::newRow("cr lf typed stays one") << "a\r\nb" << false << false << QByteArray("a\r\nb\x1A");
    // Text is converted to a multibyte local encoding rather than UTF-8: 你 becomes the two bytes
    // C4 E3, where UTF-8 would give three bytes.
    QTest::newRow("chinese") << u8("你") << false << false << QByteArray("\xC4\xE3\x1A");
    QTest::newRow("empty") << "" << false << false << QByteArray("\x1A");
    QTest::newRow("empty, new line") << "" << true << false << QByteArray("\r\n\x1A");
    QTest::newRow("empty hex") << "" << false << true << QByteArray("\x1A");
    // Hex decoding stops at the first 00 byte. "31 32 00 33" gives "12", and the 33 after the zero
    // is dropped.
    QTest::newRow("hex ends at zero") << "31 32 00 33" << false << true << QByteArray("12\x1A");
    QTest::newRow("hex ends at zero, new line") << "31 32 00 33" << true << true << QByteArray("12\x1A");
    // Hex bytes are sent even when they do not form valid characters, such as 80 FF here or a lone
    // C4 below. Pairs may be spaced or packed, as the "80FF" row shows.
    QTest::newRow("hex not gb18030") << "80 FF" << false << true << QByteArray("\x80\xFF\x1A");
    QTest::newRow("hex not gb18030, new line") << "80FF" << true << true << QByteArray("\x80\xFF\x1A");
    QTest::newRow("hex half character") << "C4" << false << true << QByteArray("\xC4\x1A");
}

void TestGsmUnits::gprsPayload()
{
    QFETCH(QString, text);
    QFETCH(bool, newLine);
    QFETCH(bool, hex);
    QFETCH(QByteArray, payload);
    QCOMPARE(::gprsPayload(text, newLine, hex), payload);
}

void TestGsmUnits::fixedCommands()
{
    // The four setup commands must come in exactly this order, each ended by CR.
    QCOMPARE(gprsInitCommands(), (QList<QByteArray>{"AT+CGCLASS=\"B\"\r", "AT+CGDCONT=1,\"IP\",\"CMNET\"\r",
                                                    "AT+CGATT=1\r", "AT+CIPCSGP=1,\"CMNET\"\r"}));
    // The page's defaults with an empty address editor.
    QCOMPARE(gprsLinkPortCommand(true, "8000"), QByteArray("AT+CLPORT=\"TCP\",\"8000\"\r"));
    // A true first argument selects "TCP" and false selects "UDP". The address and port are quoted
    // as given, without checks, so a port of "0" is accepted.
    QCOMPARE(gprsStartCommand(true, "0.0.0.0", "8080"),
             QByteArray("AT+CIPSTART=\"TCP\",\"0.0.0.0\",\"8080\"\r"));
    QCOMPARE(gprsLinkPortCommand(false, "8000"), QByteArray("AT+CLPORT=\"UDP\",\"8000\"\r"));
    QCOMPARE(gprsStartCommand(false, "192.168.1.20", "0"),
             QByteArray("AT+CIPSTART=\"UDP\",\"192.168.1.20\",\"0\"\r"));

    // The dial command appends ';' after the number, which in ATD syntax asks for a voice call.
    QCOMPARE(dialCommand("112"), QByteArray("ATD112;\r"));
    // The index is inserted as given, without quotes, even when it is not a number.
    QCOMPARE(readSmsCommand("abc"), QByteArray("AT+CMGR=abc\r"));
    QCOMPARE(volumeCommand(57), QByteArray("AT+CLVL=57\r"));
    QCOMPARE(volumeCommand(0), QByteArray("AT+CLVL=0\r"));
    QCOMPARE(ownNumberBookCommand(), QByteArray("AT+CPBS=\"ON\"\r"));
    // The number is always written to entry 1 of the book that ownNumberBookCommand selects. An
    // empty number gives empty quotes.
    QCOMPARE(ownNumberWriteCommand("112"), QByteArray("AT+CPBW=1,\"112\"\r"));
    QCOMPARE(ownNumberWriteCommand(""), QByteArray("AT+CPBW=1,\"\"\r"));
}

// The converter is stored in the table as an int, because this enum has no metatype declaration,
// and it is cast back in converters().
enum Converter { ToUcs2Lower, ToUcs2Upper, FromUcs2, ToHex, FromHex };

void TestGsmUnits::converters_data()
{
    QTest::addColumn<int>("converter");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    // ucs2Hex writes four hex digits per UTF-16 code unit. Its bool argument picks upper or lower
    // case, and it adds no separators.
    QTest::newRow("ucs2 digits") << int(ToUcs2Lower) << "10086"
                                 << "00310030003000380036";
    QTest::newRow("ucs2 lower") << int(ToUcs2Lower) << u8("你好") << "4f60597d";
    QTest::newRow("ucs2 upper") << int(ToUcs2Upper) << u8("你好") << "4F60597D";
    QTest::newRow("ucs2 ascii and line break") << int(ToUcs2Upper) << "A\n"
                                               << "0041000A";
    QTest::newRow("ucs2 empty") << int(ToUcs2Upper) << ""
                                << "";
    QTest::newRow("ucs2 outside basic plane") << int(ToUcs2Upper) << u8("\U0001F600") << "D83DDE00";

    QTest::newRow("from ucs2 empty") << int(FromUcs2) << ""
                                     << "";
    // ucs2HexToText ignores spaces and accepts either case. Spacing may fall between bytes or
    // between units, as the next two rows show.
    QTest::newRow("from ucs2 packed") << int(FromUcs2) << "4F60597D" << u8("你好");
    QTest::newRow("from ucs2 spaced lower") << int(FromUcs2) << "4f 60 59 7d" << u8("你好");
    QTest::newRow("from ucs2 spaced units") << int(FromUcs2) << "4F60 597D" << u8("你好");
    // A 0000 unit is dropped rather than ending the text, so "0000 0041" gives "A".
    QTest::newRow("from ucs2 zero unit dropped") << int(FromUcs2) << "0000 0041"
                                                 << "A";
    // Decoding stops at a line break, so only the first unit, 4F60, is used.
    QTest::newRow("from ucs2 stops at line break") << int(FromUcs2) << "4F60\n597D" << u8("你");
    // An incomplete trailing group is ignored: "4F60597" decodes 4F60 and drops the three leftover
    // digits.
    QTest::newRow("from ucs2 odd byte ignored") << int(FromUcs2) << "4F60597" << u8("你");
    QTest::newRow("from ucs2 ascii") << int(FromUcs2) << "0041 0042"
                                     << "AB";
    // Two surrogate units in a row are joined back into the one character they encode.
    QTest::newRow("from ucs2 surrogates") << int(FromUcs2) << "D83DDE00" << u8("\U0001F600");

    QTest::newRow("to hex empty") << int(ToHex) << ""
                                  << "";
    // textToHexText writes each byte as two uppercase hex digits followed by a space, so the
    // output ends with a space.
    QTest::newRow("to hex ascii") << int(ToHex) << "AT"
                                  << "41 54 ";
    // Same multibyte encoding as the GPRS text payload: 你 gives C4 E3.
    QTest::newRow("to hex chinese") << int(ToHex) << u8("你") << "C4 E3 ";
    // A line feed stays a single byte, 0A; it is not expanded to CR LF.
    QTest::newRow("to hex several lines") << int(ToHex) << "a\nb\nc"
                                          << "61 0A 62 0A 63 ";

    QTest::newRow("from hex empty") << int(FromHex) << ""
                                    << "";
    QTest::newRow("from hex ascii") << int(FromHex) << "41 54 "
                                    << "AT";
    QTest::newRow("from hex chinese") << int(FromHex) << "C4 E3" << u8("你");
    // hexTextToText stops at the first 00 byte, as the GPRS hex payload does.
    QTest::newRow("from hex ends at zero") << int(FromHex) << "41 00 42"
                                           << "A";
    // A "0x" prefix yields an empty string, not "A".
    QTest::newRow("from hex 0x prefix") << int(FromHex) << "0x41"
                                        << "";
}

void TestGsmUnits::converters()
{
    QFETCH(int, converter);
    QFETCH(QString, input);
    QFETCH(QString, output);
    // Each row uses one of the five enumerators, and each has its own case calling one converter.
    switch (Converter(converter)) {
    case ToUcs2Lower:
        QCOMPARE(ucs2Hex(input, false), output);
        break;
    case ToUcs2Upper:
        QCOMPARE(ucs2Hex(input, true), output);
        break;
    case FromUcs2:
        QCOMPARE(ucs2HexToText(input), output);
        break;
    case ToHex:
        QCOMPARE(textToHexText(input), output);
        break;
    case FromHex:
        QCOMPARE(hexTextToText(input), output);
        break;
    }
}

QTEST_GUILESS_MAIN(TestGsmUnits)
#include "tst_gsmunits.moc"
