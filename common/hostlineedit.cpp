// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/hostlineedit.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

HostLineEdit::HostLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    // One piece without spaces inside (names in any script are looked up in their ASCII form);
    // a name has at most 253 characters.
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\s*\\S{0,253}\\s*")), this));
    setPlaceholderText(tr("IP地址或主机名"));
    setToolTip(tr("IPv4 地址、IPv6 地址或主机名"));
}
