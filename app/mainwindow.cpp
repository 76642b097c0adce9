// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mainwindow.h"

#include "common/settingsstore.h"
#include "serial/portlists.h"
#include "serial/serialportgroup.h"
#include "tools/car/cartab.h"
#include "tools/gps/gpstab.h"
#include "tools/gsm/gsmtab.h"
#include "tools/net/nettab.h"
#include "tools/uart/uarttab.h"
#include "update/updater.h"

#include <QCloseEvent>
#include <QIcon>
#include <QTabWidget>
#include <QTimer>

MainWindow::MainWindow(const QString &settingsFile, QWidget *parent)
    : QMainWindow(parent)
    , m_settings(new SettingsStore(settingsFile, this))
{
    // The resources live in a static library: make sure they are linked and registered.
    Q_INIT_RESOURCE(resources);
    const QSize size(840, 620);
    resize(size);
    setMinimumSize(size);
    setMaximumSize(size);
    setWindowIcon(QIcon(QStringLiteral(":/quorl.png")));

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    setCentralWidget(central);
    m_tabs = new QTabWidget(central);
    m_tabs->setObjectName(QStringLiteral("tabWidget_main"));
    m_tabs->setGeometry(0, 0, 850, 620);
    m_tabs->setFocusPolicy(Qt::NoFocus);
    m_tabs->setTabShape(QTabWidget::Rounded);
    m_tabs->setDocumentMode(false);
    m_tabs->setTabsClosable(false);
    m_tabs->setMovable(true);

    // The tools are set up in this order; the pages are placed in their own order below.
    m_portLists = new PortLists(this);
    m_uart = new UartTab(m_portLists, m_settings);
    m_gsm = new GsmTab(m_portLists, m_settings);
    m_gps = new GpsTab(m_portLists, m_settings);
    m_car = new CarTab(m_portLists, m_settings);
    m_net = new NetTab(m_settings);

    m_tabs->addTab(m_uart, tr("串口调试助手"));
    m_tabs->addTab(m_car, tr("智能车助手"));
    m_tabs->addTab(m_gsm, tr("GSM调试助手"));
    m_tabs->addTab(m_gps, tr("GPS定位系统"));
    m_tabs->addTab(m_net, tr("网络调试助手"));
    m_tabs->setCurrentIndex(0);
    SettingsGroup(m_settings, QStringLiteral("main")).add("tab", m_tabs);
    m_settings->reportUnknownKeys();

    m_scanTimer = new QTimer(this);
    m_scanTimer->setInterval(1000);
    connect(m_scanTimer, &QTimer::timeout, this, &MainWindow::com_scan);
    connect(m_uart, &UartTab::tickNeeded, this, &MainWindow::wakeTick);
    connect(m_car->portGroup(), &SerialPortGroup::tickNeeded, this, &MainWindow::wakeTick);
    connect(m_gsm->portGroup(), &SerialPortGroup::tickNeeded, this, &MainWindow::wakeTick);
    // A port restored open by the settings, or counts to show, start it at once.
    wakeTick();
}

MainWindow::~MainWindow()
{
    // While the tools' widgets are still there to be read.
    m_settings->saveIfChanged();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    m_settings->save();
    QMainWindow::closeEvent(event);
}

bool MainWindow::event(QEvent *event)
{
    if (event->type() == QEvent::Paint && !m_updater)
        QTimer::singleShot(0, this, &MainWindow::updater);
    return QMainWindow::event(event);
}

Updater *MainWindow::updater()
{
    if (!m_updater)
        m_updater = new Updater(this);
    return m_updater;
}

QString MainWindow::versionTitle()
{
    return tr("TavrinPelmoraV%1.%2.%3").arg(1).arg(1).arg(1);
}

bool MainWindow::tickNeeded() const
{
    return m_uart->needsTick() || m_car->portGroup()->needsTick() || m_gsm->portGroup()->needsTick();
}

bool MainWindow::isTicking() const
{
    return m_scanTimer->isActive();
}

void MainWindow::wakeTick()
{
    if (!m_scanTimer->isActive() && tickNeeded())
        m_scanTimer->start();
}

// The port lists follow the devices by themselves (PortLists); the refresh here only makes sure a
// port that has just come back is listed before the reconnect looks for it. A port that has just
// closed still gets this step once more, which shows its final statistics and flushes what it
// recorded.
void MainWindow::com_scan()
{
    m_portLists->refresh();
    m_uart->reconnectIfLost();
    m_uart->updateStatistics();
    m_car->reconnectIfLost();
    m_uart->flushReceiveFile();
    m_gsm->flushReceiveFile();
    if (!tickNeeded())
        m_scanTimer->stop();
}
