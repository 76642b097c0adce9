#include "app/language.h"
#include "app/mainwindow.h"
#include "update/updater.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    Updater::runScriptRunnerIfAsked(argc, argv); // returns unless started to carry out an update script
    QApplication app(argc, argv);
    // User data is converted with GB18030 explicitly (serial/conversions.h). The locale codec stays the
    // system's, so that file names keep their UTF-8 form on disk.

    useLanguageAskedFor(app.arguments());

    auto *window = new MainWindow;
    window->setWindowTitle(MainWindow::versionTitle());
    window->show();
    const int code = app.exec();
    window->updater()->runUpdateScript();
    delete window;
    return code;
}
