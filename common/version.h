// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// "TavrinPelmora 1.1.1": what --version prints and what files the program writes name it.
QString versionText();
