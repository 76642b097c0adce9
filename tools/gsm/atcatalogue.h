// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

// The modem commands that one button sends unchanged, and the explanations shown with them in the
// pane "常见命令解析".

// One explanation: the title (shown in red), a sample of the modem's reply ("" when there is none)
// and the description of the command. The title and description are untranslated sources of the
// context "GsmTab" (show them through GsmTab::tr()); the sample is the modem's own text.
struct AtHelp
{
    const char *title;
    const char *sample;
    const char *explanation;
};

// ATD, CMGR and SMS explain the dial, read-message and send-message functions, which build their
// commands from the page's fields.
enum class AtHelpId {
    CNUM,
    COPS,
    CPIN,
    CSQ,
    CGMI,
    CGMM,
    CGSN,
    ATE1,
    ATE0,
    ATA,
    ATH,
    ATDL,
    CLIP,
    COLP,
    CPMS,
    ATD,
    CMGR,
    SMS
};

const AtHelp &atHelp(AtHelpId id);

// One fixed-command button: its object name, the bytes it sends (ending with a single CR) and the
// explanation it shows.
struct AtButton
{
    const char *objectName;
    const char *command;
    AtHelpId help;
};

// The buttons of "常用功能" top to bottom, then the fixed-command buttons of "电话功能".
const std::array<AtButton, 17> &atButtons();
