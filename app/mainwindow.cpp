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
#include <QStackedLayout>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

MainWindow::MainWindow(const QString &settingsFile, Build build, QWidget *parent)
    : QMainWindow(parent)
    , m_settings(new SettingsStore(settingsFile, this))
{
    // The resources live in a static library: make sure they are linked and registered.
    Q_INIT_RESOURCE(resources);
    // The size every page is laid out for is the smallest; the receive areas, the views and the
    // map take whatever more the user gives the window.
    const QSize size(840, 620);
    resize(size);
    setMinimumSize(size);
    setWindowIcon(QIcon(QStringLiteral(":/quorl.png")));

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    setCentralWidget(central);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(central);
    m_tabs->setObjectName(QStringLiteral("tabWidget_main"));
    layout->addWidget(m_tabs);
    m_tabs->setFocusPolicy(Qt::NoFocus);
    m_tabs->setTabShape(QTabWidget::Rounded);
    m_tabs->setDocumentMode(false);
    m_tabs->setTabsClosable(false);
    m_tabs->setMovable(true);

    m_portLists = new PortLists(this);
    m_scanTimer = new QTimer(this);
    m_scanTimer->setInterval(1000);
    connect(m_scanTimer, &QTimer::timeout, this, &MainWindow::com_scan);

    addPage(Uart, "tab", tr("串口调试助手"));
    addPage(Car, "tab_15", tr("智能车助手"));
    addPage(Gsm, "tab_2", tr("GSM调试助手"));
    addPage(Gps, "tab_18", tr("GPS定位系统"));
    addPage(Net, "tab_11", tr("网络调试助手"));
    m_tabs->setCurrentIndex(0);
    SettingsGroup(m_settings, QStringLiteral("main")).add("tab", m_tabs);
    connect(m_tabs, &QTabWidget::currentChanged, this, &MainWindow::buildShownTool);

    if (build == Build::AllAtOnce)
        buildAllTools();
    else
        buildShownTool();
}

void MainWindow::addPage(Tool tool, const char *name, const QString &title)
{
    // The tool fills its page as it would as the page itself; the page is there before the tool so
    // that the tab bar is whole from the first paint.
    auto *page = new QWidget;
    page->setObjectName(QLatin1String(name));
    new QStackedLayout(page);
    m_pages[tool] = page;
    m_tabs->addTab(page, title);
}

void MainWindow::buildTool(Tool tool)
{
    if (m_built[tool])
        return;
    m_built[tool] = true;
    QWidget *widget = nullptr;
    ToolPage *page = nullptr;
    switch (tool) {
    case Uart:
        widget = m_uart = new UartTab(m_portLists, m_settings);
        page = m_uart;
        break;
    case Gsm:
        widget = m_gsm = new GsmTab(m_portLists, m_settings);
        page = m_gsm;
        break;
    case Gps:
        widget = m_gps = new GpsTab(m_portLists, m_settings);
        page = m_gps;
        break;
    case Car:
        widget = m_car = new CarTab(m_portLists, m_settings);
        page = m_car;
        break;
    case Net:
        widget = m_net = new NetTab(m_settings);
        page = m_net;
        break;
    case ToolCount:
        return;
    }
    m_tools[tool] = page;
    page->setTickWaker([this] { wakeTick(); });
    m_pages[tool]->layout()->addWidget(widget);
    if (std::all_of(std::begin(m_built), std::end(m_built), [](bool b) { return b; }))
        m_settings->reportUnknownKeys();
    // A port restored open by the settings, or counts to show, start it at once.
    wakeTick();
}

void MainWindow::buildAllTools()
{
    for (int tool = 0; tool < ToolCount; ++tool)
        buildTool(Tool(tool));
}

void MainWindow::buildShownTool()
{
    for (int tool = 0; tool < ToolCount; ++tool) {
        if (m_tabs->currentWidget() == m_pages[tool])
            buildTool(Tool(tool));
    }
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
    if (event->type() == QEvent::Paint && !m_updater) {
        QTimer::singleShot(0, this, &MainWindow::buildAllTools);
        QTimer::singleShot(0, this, &MainWindow::updater);
    }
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
    return std::any_of(std::begin(m_tools), std::end(m_tools),
                       [](const ToolPage *t) { return t && t->needsTick(); });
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
    for (ToolPage *tool : m_tools) {
        if (tool)
            tool->tick();
    }
    if (!tickNeeded())
        m_scanTimer->stop();
}
