// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/version.h"

QString versionText()
{
    // The three numbers fill the placeholders, giving "TavrinPelmora 1.1.1".
    return QStringLiteral("TavrinPelmora %1.%2.%3").arg(1).arg(1).arg(1);
}
