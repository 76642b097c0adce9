// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/checksumbox.h"

#include <QComboBox>
#include <QCoreApplication>

namespace {
constexpr int kLast = int(Checksum::Crc32);
}

void fillChecksumBox(QComboBox *box)
{
    box->clear();
    // The catalogue names are the same in every language; only "none" is a word.
    box->addItem(QCoreApplication::translate("ChecksumBox", "无"));
    for (int kind = int(Checksum::None) + 1; kind <= kLast; ++kind)
        box->addItem(checksumName(Checksum(kind)));
}

Checksum chosenChecksum(const QComboBox *box)
{
    const int row = box->currentIndex();
    return row > 0 && row <= kLast ? Checksum(row) : Checksum::None;
}
