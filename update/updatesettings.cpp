// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/updatesettings.h"

#include "update/signature.h"

#include <QCoreApplication>
#include <QDir>

#ifndef PELMORA_UPDATE_BASE_URL
// These fallbacks let the file compile when the build does not give the options.
#define PELMORA_UPDATE_BASE_URL ""
#endif
#ifndef PELMORA_UPDATE_PUBLIC_KEY
#define PELMORA_UPDATE_PUBLIC_KEY ""
#endif

UpdateSettings UpdateSettings::fromBuild()
{
    UpdateSettings s;
    // A non-empty environment value wins. A variable that is set but empty falls back to the build
    // option.
    const QByteArray mirror = qgetenv("PELMORA_UPDATE_BASE_URL");
    s.baseUrl =
        directoryUrl(mirror.isEmpty() ? QStringLiteral(PELMORA_UPDATE_BASE_URL) : QString::fromUtf8(mirror));
    s.publicKey = updatePublicKeyFromHex(QByteArrayLiteral(PELMORA_UPDATE_PUBLIC_KEY));
    s.workingDirectory = QDir::currentPath();
    s.programFile = QCoreApplication::applicationFilePath();
    // The runner is this same executable, which runScriptRunnerIfAsked() handles when it is
    // started with the switch.
    s.runnerProgram = s.programFile;
    return s;
}

QUrl UpdateSettings::directoryUrl(const QString &text)
{
    // StrictMode rejects ill-formed text instead of repairing it. Every failed check returns an
    // invalid QUrl, so isEnabled() becomes false.
    QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    if (!url.path().endsWith(QLatin1Char('/')))
        url.setPath(url.path() + QLatin1Char('/'));
    return url;
}
