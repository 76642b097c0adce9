#include "tools/car/cartab.h"
#include "ui_cartab.h"

#include "serial/serialportgroup.h"

CarTab::CarTab(PortLists *lists, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::CarTab)
{
    ui->setupUi(this);
    SerialPortGroup::Widgets w{ui->car_portBox,       ui->car_baudRateBox,
                               ui->car_dataBitsBox,   ui->car_parityBox,
                               ui->car_stopBitsBox,   ui->car_OpenCloseButton,
                               ui->car_iserror_check, ui->car_is_relink_check,
                               true};
    m_portGroup = new SerialPortGroup(w, lists, this);
}

CarTab::~CarTab()
{
    delete ui;
}

void CarTab::reconnectIfLost()
{
    m_portGroup->reconnectIfLost();
}
