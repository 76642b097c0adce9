// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The interface is Chinese unless English is asked for; the system locale plays no part.
enum class InterfaceLanguage { Chinese, English };

struct LanguageChoice
{
    InterfaceLanguage language = InterfaceLanguage::Chinese;
    QString problem; // why a request was not understood ("" when there was none)
};

// "--lang en" or "--lang=en" among the arguments, else the environment variable PELMORA_LANG. The
// values are "zh" and "en"; a region or encoding after them is ignored ("en_GB.UTF-8"). A value not
// understood keeps Chinese and says so in problem.
LanguageChoice chooseLanguage(const QStringList &arguments, const QString &environment);

// Makes every later translated text follow the language (Chinese, the source language, needs no
// translation). False when the English translation cannot be loaded.
bool installLanguage(InterfaceLanguage language);

// What the program does at start: chooses from the arguments and PELMORA_LANG and installs the
// choice. A request not understood or a translation that cannot be loaded is said on standard
// error and leaves the interface Chinese; the result is false then.
bool useLanguageAskedFor(const QStringList &arguments);
