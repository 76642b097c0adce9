#include "tools/uart/uarttab.h"
#include "ui_uarttab.h"

#include "serial/serialportgroup.h"

UartTab::UartTab(PortLists *lists, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::UartTab)
{
    ui->setupUi(this);
    SerialPortGroup::Widgets w{ui->uart_portBox,       ui->uart_baudRateBox,
                               ui->uart_dataBitsBox,   ui->uart_parityBox,
                               ui->uart_stopBitsBox,   ui->uart_OpenCloseButton,
                               ui->uart_iserror_check, ui->uart_is_relink_check,
                               true};
    m_portGroup = new SerialPortGroup(w, lists, this);
    connect(m_portGroup, &SerialPortGroup::portStateChanged, this, &UartTab::uart_set_port_controls);
    uart_set_port_controls(false);
}

UartTab::~UartTab()
{
    delete ui;
}

void UartTab::uart_set_port_controls(bool open)
{
    // The port widgets themselves follow the port in SerialPortGroup; the send controls follow here.
    Q_UNUSED(open);
}

void UartTab::reconnectIfLost()
{
    m_portGroup->reconnectIfLost();
}

void UartTab::updateStatistics()
{
}

void UartTab::flushReceiveFile()
{
}
