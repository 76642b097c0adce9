// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/checksum.h"

class QComboBox;

// A send page's checksum choice: the box's rows follow the Checksum enum, so a row is the
// checksum it names and a remembered index stays right as long as the enum's order does.
void fillChecksumBox(QComboBox *box);
// The checksum the box shows; None for a box without a choice.
Checksum chosenChecksum(const QComboBox *box);
