// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMainWindow>

class CarTab;
class GpsTab;
class GsmTab;
class NetTab;
class PortLists;
class QTabWidget;
class SettingsStore;
class QTimer;
class ToolPage;
class UartTab;
class Updater;

// The window: five tool tabs and the one-second tick. The tools keep their own state. The tick runs
// only while one of them has work for it (a port open or waiting to be reopened, statistics not
// yet shown): a window left open all day with nothing connected wakes for nothing.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // When the tools are built. Hidden pages cost a tenth of the time to the first sight of the
    // window, so the program builds them once the window has been painted; each page also builds
    // the moment it is shown, so none is ever seen empty.
    enum class Build {
        AllAtOnce,     // every tool in the constructor
        ShownPageFirst // the page shown at start, the others after the first paint
    };

    // What the user sets is kept in settingsFile between runs; without one, every start is from
    // the defaults and nothing is written (windows made by tests and pictures).
    explicit MainWindow(const QString &settingsFile = QString(), Build build = Build::AllAtOnce,
                        QWidget *parent = nullptr);
    ~MainWindow() override;

    // "TavrinPelmoraV1.1.1", from the translatable template and the three version numbers.
    static QString versionTitle();

    // Null while the tool is still to be built (Build::ShownPageFirst).
    UartTab *uartTab() const { return m_uart; }
    CarTab *carTab() const { return m_car; }
    GsmTab *gsmTab() const { return m_gsm; }
    GpsTab *gpsTab() const { return m_gps; }
    NetTab *netTab() const { return m_net; }
    // The update check starts once the window has been painted for the first time: its network set-up
    // (tens of milliseconds, more for TLS) would otherwise hold the first sight of the window. Asked
    // for earlier, it starts then.
    Updater *updater();
    PortLists *portLists() const { return m_portLists; }
    SettingsStore *settings() const { return m_settings; }

    bool isTicking() const;
    // Builds every tool not built yet.
    void buildAllTools();

public slots:
    void com_scan();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    // In the order the tools are set up.
    enum Tool { Uart, Gsm, Gps, Car, Net, ToolCount };

    void addPage(Tool tool, const char *name, const QString &title);
    void buildTool(Tool tool);
    void buildShownTool();
    // Starts the tick if it is not running; it stops itself once no tool needs it.
    void wakeTick();
    bool tickNeeded() const;

    SettingsStore *m_settings;
    QTabWidget *m_tabs;
    PortLists *m_portLists;
    QWidget *m_pages[ToolCount] = {};
    bool m_built[ToolCount] = {};
    ToolPage *m_tools[ToolCount] = {}; // what the window asks of each tool, once it is built
    UartTab *m_uart = nullptr;
    GsmTab *m_gsm = nullptr;
    GpsTab *m_gps = nullptr;
    CarTab *m_car = nullptr;
    NetTab *m_net = nullptr;
    Updater *m_updater = nullptr;
    QTimer *m_scanTimer;
};
