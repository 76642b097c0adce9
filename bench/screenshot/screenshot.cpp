// Renders the window with a chosen tool tab in front and saves it, for looking at the layout
// without a desktop: pelmora_screenshot out.png [tab index [inner tab widget name:page index]]
#include "../support/offlinemap.h"
#include "app/mainwindow.h"

#include <QApplication>
#include <QTabWidget>
#include <QTimer>

int main(int argc, char *argv[])
{
    keepMapTilesLocal();
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    MainWindow window;
    window.setWindowTitle(QStringLiteral("TavrinPelmoraV1.1.1"));
    if (argc > 2)
        window.findChild<QTabWidget *>(QStringLiteral("tabWidget_main"))->setCurrentIndex(atoi(argv[2]));
    if (argc > 3) {
        const QStringList inner = QString::fromLocal8Bit(argv[3]).split(QLatin1Char(':'));
        if (auto *tabs = window.findChild<QTabWidget *>(inner.value(0)))
            tabs->setCurrentIndex(inner.value(1).toInt());
    }
    window.show();
    QTimer::singleShot(1500, [&] {
        window.grab().save(QString::fromLocal8Bit(argv[1]));
        app.quit();
    });
    return app.exec();
}
