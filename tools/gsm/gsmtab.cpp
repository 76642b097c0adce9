#include "tools/gsm/gsmtab.h"
#include "ui_gsmtab.h"

#include "serial/serialportgroup.h"

GsmTab::GsmTab(PortLists *lists, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::GsmTab)
{
    ui->setupUi(this);
    SerialPortGroup::Widgets w{ui->gsm_portBox,   ui->gsm_baudRateBox, ui->gsm_dataBitsBox,
                               ui->gsm_parityBox, ui->gsm_stopBitsBox, ui->gsm_OpenCloseButton};
    m_portGroup = new SerialPortGroup(w, lists, this);
}

GsmTab::~GsmTab()
{
    delete ui;
}

void GsmTab::flushReceiveFile() {}
