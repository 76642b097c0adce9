// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "update/updateconfig.h"
#include "update/updatescript.h"
#include "update/updatesettings.h"

#include <QObject>
#include <QStringList>

class Download;

// Looks for a newer version at start and replaces the program's files after it exits.
//
// The configuration "updata.cfg" is fetched from the base URL as soon as the event loop runs, then
// every newer file it lists, one at a time. Each of them, the configuration too, is used only with a
// valid signature "<name>.sig" from the same place, made for that very name; anything else is dropped
// with a debug line only. Downloaded files left behind by earlier runs are removed at construction.
// Nothing is replaced while the program runs: the update collects the commands of a batch script,
// which runUpdateScript() writes and starts after the event loop has returned.
class Updater : public QObject
{
    Q_OBJECT
public:
    // Uses the default settings (UpdateSettings::fromBuild() unless replaced).
    explicit Updater(QObject *parent = nullptr);
    Updater(const UpdateSettings &settings, QObject *parent = nullptr);
    ~Updater() override;

    // The settings the first constructor takes from now on: for programs that embed this library and
    // for tests.
    static void setDefaultSettings(const UpdateSettings &settings);

    // Our executable is started with the runner switch to carry out a written script after the
    // program has exited (see runUpdateScript()). Called first thing in main(): with the switch it
    // carries out the script and ends the process, without it returns at once.
    static void runScriptRunnerIfAsked(int argc, char **argv);

    const UpdateSettings &settings() const { return m_settings; }
    // The configuration has been handled to its end, or could not be had (or the update is off).
    bool isDone() const { return m_done; }
    // The commands collected so far.
    const UpdateScript &script() const { return m_script; }

    // Runs after the event loop has returned: writes and starts the replacement script when the
    // update collected any commands during the run. Downloads still running are abandoned.
    void runUpdateScript();
    // The two steps of runUpdateScript(). Writing returns the launcher's name, or an empty text when
    // there is nothing to do or a script could not be written; starting hands the script to the
    // Windows Script Host, or elsewhere to our runner, without waiting for it.
    QString writeUpdateScripts();
    bool startUpdateScripts(const QString &launcherName);

signals:
    // The update check of this run is over: isDone() has become true.
    void checkFinished();

private slots:
    void updatacfg_downresult(bool ok);
    void updata_downresult(bool ok);

private:
    void start();
    void finish();
    void scanUpdateCfg();
    // The local name of a file the entry writes or deletes leads into the working directory also
    // on disk, through whatever links its folders are.
    bool staysInsideOnDisk(const UpdateEntry &entry) const;
    void install(const QByteArray &body);
    QString writeTemporaryFile(const QString &target, const QByteArray &body);
    void discardFiles(const QStringList &names);
    QUrl fileUrl(const QString &name) const;
    QByteArray takeVerified(Download *download, bool ok, const QString &name, const QByteArray &body) const;
    static int randomNumber(int n);

    UpdateSettings m_settings;
    Download *updateCfgDownload = nullptr;
    Download *updateFileDownload = nullptr;
    QStringList updateCfgLines;
    int updateCfgIndex = 0;
    UpdateEntry m_entry;     // the line whose file is being fetched
    QByteArray m_unverified; // a fetched body waiting for its signature
    bool m_awaitingSignature = false;
    bool m_done = false;
    bool m_stopped = false;
    UpdateScript m_script;
    QStringList m_temporaryFiles; // written by this run, named by the script
    QStringList m_scriptFiles;    // what the written script removes when it has run
};
