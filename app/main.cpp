// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commandline.h"
#include "app/language.h"
#include "app/mainwindow.h"
#include "common/highdpi.h"
#include "common/settingsstore.h"
#include "serial/portenumerator.h"
#include "update/updater.h"

#include <QApplication>
#include <QFile>

int main(int argc, char *argv[])
{
    Updater::runScriptRunnerIfAsked(argc, argv); // returns unless started to carry out an update script

    // Read before QApplication, which needs a display: --help and --version answer anywhere.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    const CommandLine line = parseCommandLine(arguments);
    const int answered = answerCommandLine(line, arguments.value(0));
    if (answered >= 0)
        return answered;

    const QString settingsFile = SettingsStore::defaultFilePath();
    if (line.resetSettings) {
        const int failed = resetSettingsFile(settingsFile, arguments.value(0));
        if (failed >= 0)
            return failed;
    }

    // The port lists need the system's ports, whose scan takes tens of milliseconds: it runs while
    // the application and the window are set up.
    PortEnumerator::startFirstScan();
    HighDpi::enable();
    QApplication app(argc, argv);
    // User data is converted with GB18030 explicitly (common/conversions.h). The locale codec stays the
    // system's, so that file names keep their UTF-8 form on disk.

    useLanguageAskedFor(app.arguments());

    auto *window = new MainWindow(settingsFile, MainWindow::Build::ShownPageFirst);
    window->setWindowTitle(MainWindow::versionTitle());
    window->show();
    const int code = app.exec();
    window->updater()->runUpdateScript();
    delete window;
    return code;
}
