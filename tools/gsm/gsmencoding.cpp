// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/gsm/gsmencoding.h"

#include "common/conversions.h"

// Each code unit is cut into four nibbles, highest first (shift 12, 8, 4, 0), so the output is
// always four times the input length and the reserve is exact; for example 'A' (0x0041) gives
// 0041, and 汉 (0x6C49) gives 6C49 in upper case and 6c49 in lower.
QString ucs2Hex(const QString &text, bool upperCase)
{
    static const char lower[] = "0123456789abcdef";
    static const char upper[] = "0123456789ABCDEF";
    const char *digits = upperCase ? upper : lower;
    QString out;
    out.reserve(text.size() * 4);
    for (QChar c : text) {
        const ushort u = c.unicode();
        for (int shift = 12; shift >= 0; shift -= 4)
            out += QLatin1Char(digits[(u >> shift) & 0xF]);
    }
    return out;
}

QString ucs2HexToText(const QString &hexText)
{
    const QByteArray bytes = hex_text_to_bytes(hexText);
    QString out;
    // The test i + 1 < size stops before a lone last byte, so five bytes give two units, from
    // bytes 0-1 and 2-3.
    for (int i = 0; i + 1 < bytes.size(); i += 2) {
        // High byte first, so the bytes 6C 49 give the unit 0x6C49.
        const ushort unit = ushort(uchar(bytes.at(i)) << 8 | uchar(bytes.at(i + 1)));
        if (unit != 0)
            out += QChar(unit);
    }
    return out;
}

QString textToHexText(const QString &text)
{
    return bytes_to_hex_text(text_to_bytes(text));
}

QString hexTextToText(const QString &hexText)
{
    return bytes_to_text(hex_text_to_bytes(hexText));
}

bool smsFitsTextMode(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() > 0x7F)
            return false;
    }
    return true;
}

QList<QByteArray> smsCommands(const QString &number, const QString &text)
{
    // In this branch the text holds nothing above 0x7F, so text_to_bytes yields its ASCII bytes
    // one for one, and ctrl-Z rides on the same element as the text.
    if (smsFitsTextMode(text)) {
        return {QByteArrayLiteral("AT+CSCS=\"GSM\"\r"), QByteArrayLiteral("AT+CMGF=1\r"),
                "AT+CMGS=\"" + text_to_bytes(number) + "\"\r", text_to_bytes(text) + kCtrlZ};
    }
    // UCS2 with the data coding scheme 8; the number goes in UCS2 too.
    const QByteArray number16 = ucs2Hex(number, false).toLatin1();
    // Each character becomes four lower-case digits, so the number "123" goes out as 003100320033
    // inside the quotes of AT+CMGS.
    const QByteArray text16 = ucs2Hex(text, false).toLatin1();
    return {QByteArrayLiteral("AT+CSCS=\"UCS2\"\r"),
            QByteArrayLiteral("AT+CMGF=1\r"),
            QByteArrayLiteral("AT+CSMP=17,167,0,8\r"),
            "AT+CMGS=\"" + number16 + "\"\r",
            text16 + '\r',
            QByteArray(1, kCtrlZ)};
}

QByteArray dialCommand(const QString &number)
{
    return "ATD" + text_to_bytes(number) + ";\r";
}

QByteArray readSmsCommand(const QString &index)
{
    return QStringLiteral("AT+CMGR=%1\r").arg(index).toLatin1();
}

QByteArray volumeCommand(int value)
{
    return QStringLiteral("AT+CLVL=%1\r").arg(value).toLatin1();
}

QByteArray ownNumberBookCommand()
{
    return QByteArrayLiteral("AT+CPBS=\"ON\"\r");
}

QByteArray ownNumberWriteCommand(const QString &number)
{
    return QStringLiteral("AT+CPBW=1,\"%1\"\r").arg(number).toLatin1();
}

QList<QByteArray> gprsInitCommands()
{
    // The access point name is fixed here; no field of the page changes it.
    return {QByteArrayLiteral("AT+CGCLASS=\"B\"\r"), QByteArrayLiteral("AT+CGDCONT=1,\"IP\",\"CMNET\"\r"),
            QByteArrayLiteral("AT+CGATT=1\r"), QByteArrayLiteral("AT+CIPCSGP=1,\"CMNET\"\r")};
}

QByteArray gprsLinkPortCommand(bool tcp, const QString &localPort)
{
    // For TCP and the local port 2000 the bytes are AT+CLPORT="TCP","2000" followed by CR.
    return QByteArray(tcp ? "AT+CLPORT=\"TCP\",\"" : "AT+CLPORT=\"UDP\",\"") + text_to_bytes(localPort) +
           "\"\r";
}

QByteArray gprsStartCommand(bool tcp, const QString &address, const QString &serverPort)
{
    return QByteArray(tcp ? "AT+CIPSTART=\"TCP\",\"" : "AT+CIPSTART=\"UDP\",\"") + text_to_bytes(address) +
           "\",\"" + text_to_bytes(serverPort) + "\"\r";
}

QByteArray gprsPayload(const QString &text, bool newLine, bool hex)
{
    QString data = text;
    if (newLine)
        data += QLatin1String("\r\n");
    QByteArray payload;
    if (hex) {
        // The bytes go out as typed; decoding and re-encoding them would turn bytes such as 80 or FF
        // into the codec's replacement for an invalid sequence.
        payload = hex_text_to_bytes(data);
        // A typed 00 cuts the payload there, so the hex "41 00 42" sends only 41 and then ctrl-Z.
        const int zero = payload.indexOf('\0');
        if (zero >= 0)
            payload.truncate(zero);
    } else {
        // A bare LF becomes CR LF first; a CR LF already there has just become CR CR LF, which the
        // next replace folds back, so "a\nb" and "a\r\nb" both give "a\r\nb" (two CRs typed in a
        // row fold into one as well).
        data.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        data.replace(QLatin1String("\r\r"), QLatin1String("\r"));
        payload = text_to_bytes(data);
    }
    // ctrl-Z is added after the cut, so an empty text or a hex payload that starts with 00 still
    // sends the single ctrl-Z.
    payload += kCtrlZ;
    return payload;
}
