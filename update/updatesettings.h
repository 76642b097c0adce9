// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// Where the update looks, whom it trusts and where it puts things.
struct UpdateSettings
{
    // The directory on the update server; "updata.cfg" and every file it lists are fetched from here.
    QUrl baseUrl;
    // The Ed25519 public key (32 bytes) every fetched file must be signed with. Anything else turns the
    // update off.
    QByteArray publicKey;
    // Where downloaded files wait and the scripts are written; the script's names are relative to it.
    QString workingDirectory;
    // The running program's file, replaced by an entry of kind "2".
    QString programFile;
    // Started with the runner switch after exit to carry out the script where there is no Windows
    // command interpreter: our own executable.
    QString runnerProgram;
    // A download fails when this many milliseconds bring no real progress (see Download).
    int progressTimeoutMs = 30 * 1000;

    bool isEnabled() const { return publicKey.size() == 32 && baseUrl.isValid(); }

    // The build options PELMORA_UPDATE_BASE_URL and PELMORA_UPDATE_PUBLIC_KEY. The environment
    // variable PELMORA_UPDATE_BASE_URL replaces the base URL (a mirror of one's own); the key can only
    // be chosen when building. The working directory is the current one, program and runner are this
    // executable.
    static UpdateSettings fromBuild();
    // An http or https URL of a directory; a missing final "/" is added. Invalid for anything else.
    static QUrl directoryUrl(const QString &text);
};
