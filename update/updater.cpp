// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/updater.h"

#include "update/batchrunner.h"
#include "update/download.h"
#include "update/signature.h"
#include "update/updatefiles.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>
#include <QTime>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <random>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace {
// The same numbers as the window title's version and as the program's entry of the file table (111).
const QString programVersionText = QStringLiteral("V%1.%2.%3").arg(1).arg(1).arg(1);

const char runnerSwitch[] = "--pelmora-update-runner";

// Bodies are held in memory until they are checked.
constexpr qint64 configSizeLimit = 1024 * 1024;
constexpr qint64 fileSizeLimit = 256 * 1024 * 1024;

bool isSuccess(int status)
{
    return status >= 200 && status < 300;
}

UpdateSettings &defaultSettings()
{
    static UpdateSettings settings = UpdateSettings::fromBuild();
    return settings;
}
} // namespace

Updater::Updater(QObject *parent)
    : Updater(defaultSettings(), parent)
{
}

Updater::Updater(const UpdateSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    // Also without a key: a build that had one may have left them.
    removeStaleUpdateFiles(m_settings.workingDirectory);
    if (!m_settings.isEnabled()) {
        // Without a key nothing could be trusted, so nothing is fetched at all.
        m_done = true;
        return;
    }
    updateCfgDownload = new Download(QUrl(), this);
    updateCfgDownload->setSizeLimit(configSizeLimit);
    updateCfgDownload->setProgressTimeout(m_settings.progressTimeoutMs);
    connect(updateCfgDownload, &Download::downresult, this, &Updater::updatacfg_downresult);
    updateFileDownload = new Download(QUrl(), this);
    updateFileDownload->setSizeLimit(fileSizeLimit);
    updateFileDownload->setProgressTimeout(m_settings.progressTimeoutMs);
    connect(updateFileDownload, &Download::downresult, this, &Updater::updata_downresult);
    // Created while the window is being built: the request is sent from the event loop once the
    // window's constructor has returned, and runs asynchronously from there, so a slow or silent
    // server never holds the window.
    QTimer::singleShot(0, this, &Updater::start);
}

Updater::~Updater() = default;

void Updater::setDefaultSettings(const UpdateSettings &settings)
{
    defaultSettings() = settings;
}

void Updater::runScriptRunnerIfAsked(int argc, char **argv)
{
    if (argc != 3 || std::strcmp(argv[1], runnerSwitch) != 0)
        return;
#ifdef Q_OS_UNIX
    // Started when the program ends; closing its terminal must not end the script halfway.
    std::signal(SIGHUP, SIG_IGN);
#endif
    std::exit(runUpdateLauncher(QDir::currentPath(), QFile::decodeName(argv[2])));
}

void Updater::start()
{
    if (!m_stopped)
        updateCfgDownload->get(fileUrl(QStringLiteral("updata.cfg")));
}

void Updater::finish()
{
    if (m_done)
        return;
    m_done = true;
    emit checkFinished();
}

QUrl Updater::fileUrl(const QString &name) const
{
    return QUrl(m_settings.baseUrl.toString(QUrl::FullyEncoded) +
                    QString::fromLatin1(QUrl::toPercentEncoding(name, "/")),
                QUrl::StrictMode);
}

QByteArray Updater::takeVerified(Download *download, bool ok, const QString &name,
                                 const QByteArray &body) const
{
    // A redirection is never followed and never taken for the file itself.
    const QByteArray signature =
        ok && isSuccess(download->httpStatus()) ? download->takeData() : QByteArray();
    if (!isSignedBy(name, body, signature, m_settings.publicKey))
        return {};
    return body.isNull() ? QByteArray("") : body;
}

void Updater::updatacfg_downresult(bool ok)
{
    if (m_stopped)
        return;
    if (!m_awaitingSignature) {
        if (!ok || !isSuccess(updateCfgDownload->httpStatus())) {
            qDebug() << "update: no configuration";
            finish();
            return;
        }
        m_unverified = updateCfgDownload->takeData();
        m_awaitingSignature = true;
        updateCfgDownload->get(fileUrl(QStringLiteral("updata.cfg.sig")));
        return;
    }
    m_awaitingSignature = false;
    const QByteArray config = takeVerified(updateCfgDownload, ok, QStringLiteral("updata.cfg"), m_unverified);
    m_unverified.clear();
    if (config.isNull()) {
        qDebug() << "update: the configuration is not signed";
        finish();
        return;
    }
    updateCfgLines = updateConfigLines(config);
    if (updateEntryCount(updateCfgLines) > maxUpdateEntries) {
        qDebug() << "update: the configuration lists more than" << maxUpdateEntries << "files";
        updateCfgLines.clear();
        finish();
        return;
    }
    updateCfgIndex = 0;
    scanUpdateCfg();
}

void Updater::scanUpdateCfg()
{
    for (; updateCfgIndex < updateCfgLines.size(); ++updateCfgIndex) {
        const std::optional<UpdateEntry> entry = parseUpdateLine(updateCfgLines.at(updateCfgIndex));
        if (!entry)
            break;
        // A name that could break out of the script or the working directory never reaches the script.
        if (!isScriptSafe(*entry)) {
            qDebug() << "update: skipped the unsafe line" << updateCfgLines.at(updateCfgIndex);
            continue;
        }
        if (!staysInsideOnDisk(*entry)) {
            qDebug() << "update: skipped the line whose file lies outside the working directory"
                     << updateCfgLines.at(updateCfgIndex);
            continue;
        }
        if (entry->kind == QLatin1String("3")) {
            const QString name = localFileName(entry->serverName);
            const QFileInfo local(QDir(m_settings.workingDirectory).absoluteFilePath(name));
            if (local.exists() && !local.isDir())
                m_script.appendDelete(name);
            continue;
        }
        if (isNewer(*entry)) {
            m_entry = *entry;
            updateFileDownload->get(fileUrl(entry->serverName));
            return;
        }
    }
    finish();
}

bool Updater::staysInsideOnDisk(const UpdateEntry &entry) const
{
    // The copy writes through a link under the name; the deletion takes the link itself.
    if (entry.kind == QLatin1String("1") && entry.hasTarget)
        return !realPathInsideFolder(m_settings.workingDirectory, entry.targetName, true).isEmpty();
    if (entry.kind == QLatin1String("3"))
        return !realPathInsideFolder(m_settings.workingDirectory, localFileName(entry.serverName), false)
                    .isEmpty();
    return true; // the program's own file may lie anywhere
}

void Updater::updata_downresult(bool ok)
{
    if (m_stopped)
        return;
    if (!m_awaitingSignature) {
        if (ok && isSuccess(updateFileDownload->httpStatus())) {
            m_unverified = updateFileDownload->takeData();
            m_awaitingSignature = true;
            updateFileDownload->get(fileUrl(m_entry.serverName + QLatin1String(".sig")));
            return;
        }
        qDebug() << "error";
        ++updateCfgIndex;
        scanUpdateCfg();
        return;
    }
    m_awaitingSignature = false;
    const QByteArray body = takeVerified(updateFileDownload, ok, m_entry.serverName, m_unverified);
    m_unverified.clear();
    ++updateCfgIndex;
    if (body.isNull())
        qDebug() << "update: no valid signature for" << m_entry.serverName;
    else
        install(body);
    scanUpdateCfg();
}

void Updater::install(const QByteArray &body)
{
    QString target;
    if (m_entry.kind == QLatin1String("1")) {
        if (!m_entry.hasTarget)
            return;
        target = m_entry.targetName;
    } else if (m_entry.kind == QLatin1String("2")) {
        // Relative to the working directory, also when the program lies outside it.
        target = QDir(m_settings.workingDirectory).relativeFilePath(m_settings.programFile);
#ifdef Q_OS_WIN
        target = QDir::toNativeSeparators(target);
#endif
        if (hasScriptUnsafeCharacter(target))
            return;
    } else {
        return;
    }
    const QString source = writeTemporaryFile(target, body);
    if (source.isEmpty())
        return;
    const int label = target.contains(QLatin1String(".exe")) ? m_script.freshLabel(randomNumber(1003)) : 0;
    m_script.appendReplace(target, source, label);
}

QString Updater::writeTemporaryFile(const QString &target, const QByteArray &body)
{
    // Created anew under a name of our own, so it can never be a file of the user's.
    const QDir dir(m_settings.workingDirectory);
    QTemporaryFile file(dir.absoluteFilePath(updateTemporaryTemplate()));
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    const QString name = QFileInfo(file.fileName()).fileName();
    const bool written = file.write(body) == body.size() && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        file.remove();
        return {};
    }
    // The copy takes the permissions of this file: give it those of the file it replaces, so that a
    // program stays executable.
    const QFileInfo old(dir.absoluteFilePath(target));
    if (old.exists())
        QFile::setPermissions(file.fileName(), old.permissions());
    m_temporaryFiles.append(name);
    return name;
}

void Updater::discardFiles(const QStringList &names)
{
    const QDir dir(m_settings.workingDirectory);
    for (const QString &name : names)
        QFile::remove(dir.absoluteFilePath(name));
}

int Updater::randomNumber(int n)
{
    static int draws = 0;
    ++draws;
    const QTime now = QTime::currentTime();
    std::minstd_rand generator(static_cast<unsigned>(now.msec() + draws + 1000 * now.second()));
    return static_cast<int>(generator() % static_cast<unsigned>(n));
}

QString Updater::writeUpdateScripts()
{
    m_stopped = true;
    if (m_script.isEmpty())
        return {};
    const QTime now = QTime::currentTime();
    const QString launcherName = updateLauncherName(now);
    const QString batchName = updateBatchName(now);
    const QDir dir(m_settings.workingDirectory);
    auto write = [&](const QString &name, const QString &text) {
        QFile file(dir.absoluteFilePath(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const QByteArray bytes = encodeUpdateScript(text);
        const bool ok = file.write(bytes) == bytes.size();
        file.close();
        return ok && file.error() == QFileDevice::NoError;
    };
    const bool written = write(launcherName, updateLauncherText(batchName)) &&
                         write(batchName, m_script.text(programVersionText, launcherName, batchName));
    // From here the script owns the downloaded files; without a script they would never go away.
    m_scriptFiles = m_temporaryFiles + QStringList{launcherName, batchName};
    m_temporaryFiles.clear();
    m_script = UpdateScript();
    if (!written) {
        discardFiles(m_scriptFiles);
        m_scriptFiles.clear();
        return {};
    }
    return launcherName;
}

bool Updater::startUpdateScripts(const QString &launcherName)
{
    if (launcherName.isEmpty())
        return false;
    QProcess process;
    process.setWorkingDirectory(m_settings.workingDirectory);
#ifdef Q_OS_WIN
    // What the file association does for a .vbs: the script host runs the batch file hidden.
    process.setProgram(QStringLiteral("wscript.exe"));
    process.setArguments({launcherName});
#else
    process.setProgram(m_settings.runnerProgram);
    process.setArguments({QString::fromLatin1(runnerSwitch), launcherName});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
#endif
    if (process.startDetached())
        return true;
    // Nothing will carry out the script: take back everything it would have removed.
    discardFiles(m_scriptFiles);
    m_scriptFiles.clear();
    return false;
}

void Updater::runUpdateScript()
{
    startUpdateScripts(writeUpdateScripts());
}
