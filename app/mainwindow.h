#pragma once

#include <QMainWindow>

class CarTab;
class GpsTab;
class GsmTab;
class NetTab;
class PortLists;
class QTabWidget;
class QTimer;
class UartTab;
class Updater;

// The window: five tool tabs and the one-second tick. The tools keep their own state.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // "TavrinPelmoraV1.1.1", from the translatable template and the three version numbers.
    static QString versionTitle();

    UartTab *uartTab() const { return m_uart; }
    CarTab *carTab() const { return m_car; }
    GsmTab *gsmTab() const { return m_gsm; }
    GpsTab *gpsTab() const { return m_gps; }
    NetTab *netTab() const { return m_net; }
    Updater *updater() const { return m_updater; }
    PortLists *portLists() const { return m_portLists; }

public slots:
    void com_scan();

private:
    QTabWidget *m_tabs;
    PortLists *m_portLists;
    UartTab *m_uart;
    GsmTab *m_gsm;
    GpsTab *m_gps;
    CarTab *m_car;
    NetTab *m_net;
    Updater *m_updater;
    QTimer *m_scanTimer;
};
