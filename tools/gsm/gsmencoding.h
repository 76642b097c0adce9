// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Byte-level work of the GSM tab, without widgets: the commands its functions send and the pocket
// converters of the page "编码转换". Text goes through the program's codec (common/conversions.h).
// Every list holds the commands in the order they go out; the tab pauses 100 ms between them.

// Every UTF-16 code unit as four zero-filled hex digits, without separators (so a character outside
// the basic plane gives its two surrogates). Lower case is what messages are sent in; "汉字转UCS2"
// shows upper case.
QString ucs2Hex(const QString &text, bool upperCase);
// "UCS2转汉字": the hex is read as bytes (hex_text_to_bytes, so it ends at the first character that
// is not part of a pair), the bytes in pairs, high byte first. A final odd byte is ignored and a unit
// 0000 adds nothing.
QString ucs2HexToText(const QString &hexText);
// "字符串转十六进制": the text's GB18030 bytes as "XX " per byte.
QString textToHexText(const QString &text);
// "十六进制转字符串": the typed bytes decoded as GB18030, up to the first zero byte.
QString hexTextToText(const QString &hexText);

// Plain ASCII (every code unit at most 0x7F, an empty text too) goes in the GSM character set in text
// mode; anything else needs UCS2.
bool smsFitsTextMode(const QString &text);
// Sending a message to a number (the tab refuses an empty number before getting here). Text mode:
// character set, message format, AT+CMGS, then the text and ctrl-Z in one write. UCS2 mode: character
// set, message format, AT+CSMP for UCS2 data, AT+CMGS with the number in UCS2, the text in UCS2 and
// a CR, then ctrl-Z on its own. Each element is what one send is given, as it is also recorded.
QList<QByteArray> smsCommands(const QString &number, const QString &text);

// "ATD<number>;\r": a voice call.
QByteArray dialCommand(const QString &number);
// "AT+CMGR=<index>\r" with the index as typed, in Latin-1.
QByteArray readSmsCommand(const QString &index);
// "AT+CLVL=<value>\r".
QByteArray volumeCommand(int value);
// Storing the own number: select the own-numbers phone book, then, after the pause, write entry 1
// with the number as it reads then, in Latin-1.
QByteArray ownNumberBookCommand();
QByteArray ownNumberWriteCommand(const QString &number);

// Attach to GPRS with the access point CMNET.
QList<QByteArray> gprsInitCommands();
// AT+CLPORT: the local port of a TCP (or else UDP) connection, as the spin box shows it.
QByteArray gprsLinkPortCommand(bool tcp, const QString &localPort);
// AT+CIPSTART: open the connection to the server.
QByteArray gprsStartCommand(bool tcp, const QString &address, const QString &serverPort);
// The data sent after AT+CIPSEND, ending with ctrl-Z. newLine appends CR LF to the text first. Text:
// line breaks go out as CR LF. Hex: exactly the typed bytes up to the first zero byte; since the
// appended CR LF ends the hex reading, it changes nothing there.
QByteArray gprsPayload(const QString &text, bool newLine, bool hex);

inline constexpr char kCipSendCommand[] = "AT+CIPSEND\r";
inline constexpr char kCipCloseCommand[] = "AT+CIPCLOSE=1\r";
inline constexpr char kCipShutCommand[] = "AT+CIPSHUT\r";
inline constexpr char kCipStatusCommand[] = "AT+CIPSTATUS\r";
// Ends the data of AT+CMGS and AT+CIPSEND.
inline constexpr char kCtrlZ = '\x1A';
