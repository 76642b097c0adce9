// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/gsm/atcatalogue.h"

#include <QtGlobal>

#include <cstddef>
#include <iterator>

namespace {

// One help entry with the id it is meant for. atHelp finds a row only by its position, so the id
// is stored only so that the compile-time check below can confirm that position and id agree.
struct HelpRow
{
    // Must equal this row's index in kHelp, which the static_assert enforces.
    AtHelpId id;
    // Is built from three parts: a short label, a sample modem reply and an explanation. The label
    // and explanation go through QT_TRANSLATE_NOOP, which leaves the source text in place and
    // marks it for extraction under the context "GsmTab", so any translation has to be looked up
    // with that context when shown. The sample replies are not marked and stay as written.
    AtHelp help;
};

// The samples are replies of SIMCOM modules. Line breaks are kept as the texts have always had them,
// LF CR in the CMGR entry included.
constexpr HelpRow kHelp[] = {
    {AtHelpId::CNUM,
     {QT_TRANSLATE_NOOP("GsmTab", "AT+CNUM 本机号码"), "+CNUM: \"\",\"150xxxxxxxx\",129,7,4\r\n\r\nOK",
      QT_TRANSLATE_NOOP("GsmTab",
                        "+CNUM: [<alpha1>],<number1>,<type1>[,<speed>,<service>] "
                        "[<CR><LF>+CNUM:[<alpha2>],<number2>,<type2>[,<speed>,<service>] [...]]\r\n"
                        "\r\n"
                        "OK\r\n"
                        "如果错误与 ME 功能相关，则返回:+CME ERROR: <err>\r\n"
                        "参数说明 \r\n"
                        "<alphax>  和<numberx>相关，可选项。所用的字符集应使用“选择 TE 字符集\"命令+CSCS "
                        "所选择的字符集。 \r\n"
                        "<numberx> 字符串类型(字符串应该在引号内) \r\n"
                        "<typex>  格式的字符型电话号码 \r\n"
                        "<typex>  整型格式的地址类型字节\r\n"
                        "<speed>  通过命令  +CBST 设置 \r\n"
                        "<service>  (电话号码相关的服务) \r\n"
                        "\t0    异步  modem \r\n"
                        "\t1    同步  modem \r\n"
                        "\t2    PAD  接入(异步) \r\n"
                        "\t3    包接入 (同步) \r\n"
                        "\t4    语音 \r\n"
                        "\t5    传真 \r\n")}},
    {AtHelpId::COPS,
     {QT_TRANSLATE_NOOP("GsmTab", "AT+COPS?  查询运营商"), "+COPS: 0,0,\"CHINA MOBILE\"\r\nOK",
      QT_TRANSLATE_NOOP(
          "GsmTab", "TA 返回当前的模式和当前选择的运营商。如果没有运营商，<format> 和<oper>会被省略掉。 \r\n"
                    "+COPS: <mode>[,<format>, <oper>] \r\n"
                    " \r\n"
                    "OK \r\n"
                    "如果错误与 ME 功能相关，则返回： \r\n"
                    "+CME ERROR: <err> \r\n"
                    "\r\n")}},
    {AtHelpId::CPIN,
     {QT_TRANSLATE_NOOP("GsmTab", "AT+CPIN? 查询SIM卡的PIN码"), "+CPIN: READY\r\nOK",
      QT_TRANSLATE_NOOP("GsmTab", "用户终端返回一个字符串，用以指示是否需要密码。 \r\n"
                                  "+CPIN: <code> \r\n"
                                  "\r\n"
                                  "OK \r\n"
                                  "\r\n"
                                  "参数说明 \r\n"
                                  "<code>\r\n"
                                  "  READY       MT不需要任何密码\r\n"
                                  "  SIM PIN     MT在等待输入SIM卡的PIN码\r\n"
                                  "  SIM PUK     MT在等待输入 SIM卡的PUK码\r\n"
                                  "  PH_SIM PIN  ME等待提供从手机到SIM卡的密码(防盗)\r\n"
                                  "  PH_SIM PUK  ME在等待 SIM 的PUK 码的输入(防盗)\r\n"
                                  "  SIM PIN2    PIN2，例如，当编辑FDN号码簿，可能返回 +CME ERROR:17。\r\n"
                                  "  SIM PUK2    可能在执行命令时有 +CME ERROR:18 返回。\r\n")}},
    {AtHelpId::CSQ,
     {QT_TRANSLATE_NOOP("GsmTab", "AT+CSQ  信号质量查询"), "+CSQ: 16,0\r\nOK",
      QT_TRANSLATE_NOOP("GsmTab", "+CSQ: <rssi>,<ber> \r\n"
                                  "\r\n"
                                  "OK \r\n"
                                  "+CME ERROR: <err> \r\n"
                                  "\r\n"
                                  "参数说明 \r\n"
                                  "<rssi> \r\n"
                                  "    0       小于等于-115dBm\r\n"
                                  "    1       -111dBm\r\n"
                                  "    2...30  -110... -54dBm\r\n"
                                  "    31      大于等于-52dBm\r\n"
                                  "    99      未知或者不可测\r\n"
                                  "<ber> (百分比)： \r\n"
                                  "    0...7   表中的RXQUA 值，参考 GSM 05.08 [20] 章节7.2.4\r\n"
                                  "    99      未知或者不可测\r\n")}},
    {AtHelpId::CGMI,
     {QT_TRANSLATE_NOOP("GsmTab", "AT+CGMI    查询制造商名称"), "SIMCOM_Ltd\r\nOK",
      QT_TRANSLATE_NOOP("GsmTab", "TA 返回生产厂商名称 \r\n"
                                  "<manufacturer>   \r\n"
                                  " \r\n"
                                  "OK \r\n"
                                  "参数说明 \r\n"
                                  "<manufacturer>  生产厂商名称 \r\n")}},
    {AtHelpId::CGMM,
     {QT_TRANSLATE_NOOP("GsmTab", "AT+CGMM  查询模块型号"), "SIMCOM_SIM900A\r\nOK",
      QT_TRANSLATE_NOOP("GsmTab", "TA 返回模块型号 \r\n"
                                  "<model>  \r\n"
                                  "\r\n"
                                  "OK \r\n"
                                  "\r\n"
                                  "参数说明 \r\n"
                                  "<model>  文本格式的模块型号标识 \r\n")}},
    {AtHelpId::CGSN,
     {QT_TRANSLATE_NOOP("GsmTab", "AT+CGSN 查询产品序列号"), "862118028960xxx\r\nOK",
      QT_TRANSLATE_NOOP("GsmTab", "参考命令  AT+GSN \r\n"
                                  "<sn> \r\n"
                                  "\r\n"
                                  "OK \r\n"
                                  "参数说明 \r\n"
                                  "<sn>  国际移动设备标识(IMEI) \r\n")}},
    {AtHelpId::ATE1,
     {QT_TRANSLATE_NOOP("GsmTab", "ATE1 开启回显"), "",
      QT_TRANSLATE_NOOP("GsmTab", "此命令设置 TA 在命令模式下，回显从 TE 接收到的字符。 \r\n"
                                  "OK \r\n")}},
    {AtHelpId::ATE0,
     {QT_TRANSLATE_NOOP("GsmTab", "ATE0 关闭回显"), "",
      QT_TRANSLATE_NOOP("GsmTab", "此命令设置 TA 在命令模式下，不回显从 TE 接收到的字符。 \r\n"
                                  "OK \r\n")}},
    {AtHelpId::ATA,
     {QT_TRANSLATE_NOOP("GsmTab", "ATA    呼叫应答"), "OK",
      QT_TRANSLATE_NOOP("GsmTab", "若语音呼叫连接建立成功，响应为 :\r\n"
                                  "OK \r\n"
                                  "\r\n"
                                  "若不能建立连接，响应为:\r\n"
                                  "NO CARRIER\r\n")}},
    {AtHelpId::ATH,
     {QT_TRANSLATE_NOOP("GsmTab", "ATH    挂机控制"), "OK",
      QT_TRANSLATE_NOOP("GsmTab", "通过本地 TE 挂断当前呼叫连接。 \r\n"
                                  "OK \r\n"
                                  "说明：在 circuit 109(DCD)关闭后，返回 OK。\r\n"
                                  "\r\n"
                                  "参数说明 \r\n"
                                  "<n>  \r\n"
                                  "0  请求挂断当前通道上所有呼叫。一切激活或等待的呼 \r\n"
                                  "叫，CS数据呼叫，GPRS呼叫均将被挂断。 \r\n"
                                  "1  挂断所有连接通道上所有呼叫。一切激活或等待呼叫，\r\n"
                                  "CSD呼叫，GPRS呼叫均将被挂断。（清除ME端的所有呼\r\n"
                                  "叫） \r\n"
                                  "2        请求挂断当前通道上所有连接的CS数据呼叫。（语音呼\r\n"
                                  "叫（激活或等待）或GPRS呼叫均不被挂断） \r\n"
                                  "3        请求挂断当前通道上所有当前连接的GPRS呼叫。  (语音\r\n"
                                  "呼叫（激活或等待）或CS数据呼叫均不被挂断)。 \r\n"
                                  "4        请求挂断当前通道上所有CS  呼叫(语音或数据的)，但不\r\n"
                                  "会切断等待的呼叫（语音或数据的）。 \r\n"
                                  "5        请求挂断当前通道上的等待呼叫（语音或数据），但不会\r\n"
                                  "挂断其他的激活呼叫（CS语音，CS数据或者GPRS）。 \r\n"
                                  "(拒绝来电)")}},
    {AtHelpId::ATDL,
     {QT_TRANSLATE_NOOP("GsmTab", "ATDL  重拨上次呼叫号码"),
      "+COLP: \"10086\",129,\"\",0,\"y@R@[@g\"\r\n\r\nOK",
      QT_TRANSLATE_NOOP("GsmTab", "此命令用于重拨 ATD 上次呼叫号码。 \r\n"
                                  "说明：当接收到 ATH 指令或在执行指令过程中接收到一个字符时，此\r\n"
                                  "指令会被中断。在建立连接的某些状态下（比如在握手状态时），该命\r\n"
                                  "令不会终止执行。 \r\n"
                                  " \r\n"
                                  "若错误与移动设备功能相关，则返回   \r\n"
                                  "+CME ERROR: <err> \r\n"
                                  " \r\n"
                                  "若没有拨号音并且(参数设置为  ATX2  或者 ATX4)，则返回 \r\n"
                                  "NO DIALTONE   \r\n"
                                  " \r\n"
                                  "若遇忙音并且(参数设置为 ATX3  或者 ATX4)，则返回 \r\n"
                                  "BUSY \r\n"
                                  " \r\n"
                                  "若无法建立连接，则返回 \r\n"
                                  "NO CARRIER \r\n"
                                  " \r\n"
                                  "若对方无应答，则返回 \r\n"
                                  "NO ANSWER \r\n"
                                  " \r\n"
                                  "若连接成功且为非语音呼叫 \r\n"
                                  "CONNECT<text> TA 切换至数据模式 \r\n"
                                  "说明：只有当  ATX<value>  中  <value>设置大于 0 时，才输出<text>。\r\n"
                                  " \r\n"
                                  "在呼叫释放后，TA 返回至命令模式 \r\n"
                                  "OK \r\n"
                                  " \r\n"
                                  "若连接成功且为语音呼叫 \r\n"
                                  "OK")}},
    {AtHelpId::CLIP,
     {QT_TRANSLATE_NOOP("GsmTab", "AT+CLIP  设置指示来电号码"), "OK",
      QT_TRANSLATE_NOOP(
          "GsmTab", "用户终端使能或者屏蔽 TE 上 CLIP 的显示，但对附加业务 CLIP 在网络中的执行没有影响。 \r\n"
                    "OK \r\n"
                    "如果错误与 ME 功能相关，则返回： +CME ERROR: <err>   \r\n"
                    "\r\n"
                    "设置命令 \r\n"
                    "AT+CLIP=[<n>]\r\n"
                    "\r\n"
                    "参数说明 \r\n"
                    "<n>  0  关闭 \r\n"
                    "1  开启 \r\n")}},
    {AtHelpId::COLP,
     {QT_TRANSLATE_NOOP("GsmTab", "AT+COLP    设置被叫号码显示"), "OK",
      QT_TRANSLATE_NOOP(
          "GsmTab", "当主叫方在发起呼叫时，使用该命令可启用或禁在被叫侧显示 CLI。它对于网络侧的补充业务 COLR "
                    "没有效果。 在任何的+CR 或者 V.25ter 响应之前，中间结果码直接从 TA 返回给 TE。\r\n"
                    "OK \r\n"
                    "如果错误与 ME 功能相关，则返回： +CME ERROR: <err>\r\n"
                    "\r\n"
                    "设置命令 \r\n"
                    "AT+COLP=[<n>]\r\n"
                    "\r\n"
                    "参数说明 \r\n"
                    "<n>  (在 TA 侧，设置/显示结果码状态的参数)： \r\n"
                    "  0  关闭 \r\n"
                    "  1  开启 \r\n"
                    "<m>  (用以显示在网络中用户 COLP 服务状态的参数)： \r\n"
                    "  0  CO LP  未提供 \r\n"
                    "  1  COLP 提供 \r\n"
                    "  2  未知  (例如：没有网络等等)\r\n")}},
    {AtHelpId::CPMS,
     {QT_TRANSLATE_NOOP("GsmTab", "AT+CPMS  优选消息存储器"),
      "+CPMS:<mem1>,<used1>,<total1>,<mem2>,<used2>,<total2>,<mem3>,<used3>,<total3>\nOK ",
      QT_TRANSLATE_NOOP("GsmTab",
                        "参数说明 \r\n"
                        "<mem1>    读取和删除消息时使用的存储器 \r\n"
                        "  \"SM\"  SIM  卡消息存储器 \r\n"
                        "<mem2>    读取和删除消息时使用的存储器 \r\n"
                        "  \"SM\"  SIM 卡消息存储器 \r\n"
                        "<mem3>    若没有建立到 PC 的路由，则将收到的消息存储在改存储器(\"+CNMI\") \r\n"
                        "  \"SM\"  SIM  卡消息存储器   \r\n"
                        "<usedx>   整型；<memx>中当前消息的数量 \r\n"
                        "<totalx>  整型；<memx>中可存储的消息数量\r\n")}},
    {AtHelpId::ATD,
     {QT_TRANSLATE_NOOP("GsmTab", "ATD    移动台呼叫某一号码"),
      "+COLP: \"10086\",129,\"\",0,\"y@R@[@g\"\r\n\r\nOK",
      QT_TRANSLATE_NOOP("GsmTab", "执行命令用于建立语音、数据或传真的主叫，还可以用于控制补充业务。\r\n"
                                  "说明：当接收到 ATH 指令或在执行指令过程中接收到一个字符时，则\r\n"
                                  "该命令可能被终止执行。但是，在建立连接的某些状态下（比如在握手\r\n"
                                  "状态时），该命令不会被终止执行。 \r\n"
                                  " \r\n"
                                  "若错误与 ME 的功能相关，则返回 \r\n"
                                  "+CME ERROR: <err> \r\n"
                                  " \r\n"
                                  "若没有拨号音并且  (参数设置  ATX2  或者  ATX4) \r\n"
                                  "NO DIALTONE \r\n"
                                  " \r\n"
                                  "若占线并且  (参数设置 ATX3  或者  ATX4) \r\n"
                                  "BUSY \r\n"
                                  " \r\n"
                                  "若无法建立连接 \r\n"
                                  "NO CARRIER \r\n"
                                  " \r\n"
                                  "若对方无应答 \r\n"
                                  "NO ANSWER \r\n"
                                  " \r\n"
                                  "若连接成功，且为非语音呼叫 \r\n"
                                  "CONNECT<text> TA  切换至数据模式 \r\n"
                                  "说明：只有当  ATX<value>中<value>  大于 0 时，才输出<text>。 \r\n"
                                  " \r\n"
                                  "在呼叫释放后，TA 返回至命令模式 \r\n"
                                  "OK \r\n"
                                  " \r\n"
                                  "若连接成功且为语音呼叫 \r\n"
                                  "OK\r\n")}},
    {AtHelpId::CMGR,
     {QT_TRANSLATE_NOOP("GsmTab", "AT+CMGR  读取短消息"),
      "+CMGR: \"REC UNREAD\", \"+86139xxxxxxxx\", ,,\"02/01/30,20:40:31+00\" "
      "This is a test \n\r \n\rOK\n\r",
      QT_TRANSLATE_NOOP(
          "GsmTab",
          "命令说明\r\n"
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
          "<stat>,<oa>[,<alpha>],<scts>[,<tooa>,<fo>,<pid>,<dcs>,<sca>,<tosca>,<length>]<CR><LF><data> \r\n"
          "对于 SMS-SUBMIT: \r\n"
          "+CMGR: "
          "<stat>,<da>[,<alpha>][,<toda>,<fo>,<pid>,<dcs>[,<vp>],<sca>,<tosca>,<length>]<CR><LF><data> \r\n"
          "对于  SMS-STATUS-REPORTs: \r\n"
          "+CMGR: <stat>,<fo>,<mr>[,<ra>][,<tora>],<scts>,<dt>,<st> \r\n"
          "对于 SMS-COMMANDs: \r\n"
          "+CMGR: <stat>,<fo>,<ct>[,<pid> [,<mn>][,<da>][,<toda>],<length><CR><LF><cdata>] \r\n"
          "对于  CBM storage: \r\n"
          "+CMGR: <stat>,<sn>,<mid>,<dcs>,<page>,<pages><CR><LF><data>\r\n"
          "2) PDU  模式  (+CMGF=0)  且该命令执行成功： \r\n"
          "+CMGR: <stat>[,<alpha>],<length><CR><LF><pdu>   \r\n"
          " \r\n"
          "OK")}},
    {AtHelpId::SMS,
     {QT_TRANSLATE_NOOP("GsmTab", ""), "",
      QT_TRANSLATE_NOOP("GsmTab", "AT+CSCS  选择TE字符集。\r\n"
                                  "    AT+CSCS=\"GSM\" 即选择GSM 7位缺省字符集(3GPP TS 23.038)。\r\n"
                                  "\r\n"
                                  "AT+CMGF  选择短消息格式。\r\n"
                                  "    AT+CMGF=1 选择文本模式；AT+CMGF=0 选择 PDU 模式。\r\n"
                                  "\r\n"
                                  "AT+CMGS  发送短消息。\r\n"
                                  "    1)文本模式(+CMGF=1):+CMGS=<da>[,<toda>]<CR>text is "
                                  "entered<ctrl-Z/ESC> 。其中，ESC 退出发送，ctrl-Z确认发送 \r\n"
                                  "\r\n"
                                  "    2)PDU模式(+CMGF=0):+CMGS=<length><CR>PDU is given<ctrl-Z/ESC> ")}},
};

// Runs inside the static_assert at compile time, so a row out of place stops the build instead of
// showing another command's help. For example, swapping the CPIN and CSQ rows puts the id with
// value 3 at index 2, and this returns false.
constexpr bool rowsFollowIds()
{
    // std::size of a built-in array is a constant expression here, so the loop can run in a
    // constant evaluation over all 18 rows.
    for (std::size_t i = 0; i < std::size(kHelp); ++i) {
        // The cast turns the id into a number to compare with the row's index. The first row's id
        // must be 0, the second's 1, and so on.
        if (static_cast<std::size_t>(kHelp[i].id) != i)
            return false;
    }
    // Every row sits at the index of its own id.
    return true;
}
// The size half requires as many rows as there are values from 0 up to SMS. The order half then
// pins each of them. Since the table has 18 rows, a successful build means CNUM is 0 and SMS is
// 17. Adding an enumerator before SMS without a row, or a row without an enumerator, fails here.
static_assert(std::size(kHelp) == static_cast<std::size_t>(AtHelpId::SMS) + 1 && rowsFollowIds(),
              "one help row per AtHelpId, in the enum's order");

// The buttons of "常用功能" top to bottom, then the fixed-command buttons of "电话功能".
constexpr std::array<AtButton, 17> kButtons = {{
    {"gsm_CNUMButton", "AT+CNUM\r", AtHelpId::CNUM},
    {"gsm_COPSButton", "AT+COPS?\r", AtHelpId::COPS},
    {"gsm_CPINButton", "AT+CPIN?\r", AtHelpId::CPIN},
    {"gsm_CSQButton", "AT+CSQ\r", AtHelpId::CSQ},
    {"gsm_CGMIButton", "AT+CGMI\r", AtHelpId::CGMI},
    {"gsm_CGMMButton", "AT+CGMM\r", AtHelpId::CGMM},
    {"gsm_CGSNButton", "AT+CGSN\r", AtHelpId::CGSN},
    {"gsm_ATE1Button", "ATE1\r", AtHelpId::ATE1},
    {"gsm_ATE0Button", "ATE0\r", AtHelpId::ATE0},
    {"gsm_answerButton", "ATA\r", AtHelpId::ATA},
    {"gsm_hangoffButton", "ATH\r", AtHelpId::ATH},
    {"gsm_ATDLButton", "ATDL\r", AtHelpId::ATDL},
    {"gsm_CLIP1Button", "AT+CLIP=1\r", AtHelpId::CLIP},
    {"gsm_CLIP0Button", "AT+CLIP=0\r", AtHelpId::CLIP},
    {"gsm_COLP1Button", "AT+COLP=1\r", AtHelpId::COLP},
    {"gsm_COLP0Button", "AT+COLP=0\r", AtHelpId::COLP},
    {"gsm_querysmsButton", "AT+CPMS?\r", AtHelpId::CPMS},
}};

} // namespace

// Looks up the help for an id in constant time by using its value directly as the index, which the
// static_assert keeps correct. The id must be one of the enumerators from CNUM to SMS. The
// returned reference points into a namespace-scope constant table, so it stays valid for the whole
// run. For example, AtHelpId::CSQ, at index 3, yields the sample "+CSQ: 16,0\r\nOK".
const AtHelp &atHelp(AtHelpId id)
{
    return kHelp[static_cast<std::size_t>(id)].help;
}

// Gives each button a name, the exact bytes to send (each command ends in a carriage return), and
// the help row to show. CLIP and COLP each have two buttons, "=1" and "=0", sharing one help row.
// The ATD, CMGR and SMS help rows have no button in this list. The 17 in the return type must
// match the array's declared size.
const std::array<AtButton, 17> &atButtons()
{
    // Returns a reference to a namespace-scope constant array rather than a copy. Callers may keep
    // it, because it lives for the whole program.
    return kButtons;
}
