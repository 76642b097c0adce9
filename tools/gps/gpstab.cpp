#include "tools/gps/gpstab.h"
#include "ui_gpstab.h"

#include "serial/serialportgroup.h"

GpsTab::GpsTab(PortLists *lists, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::GpsTab)
{
    ui->setupUi(this);
    SerialPortGroup::Widgets w{ui->gps_portBox,   ui->baudRateBox_gps, ui->dataBitsBox_gps,
                               ui->parityBox_gps, ui->stopBitsBox_gps, ui->openCloseButton_gps};
    m_portGroup = new SerialPortGroup(w, lists, this);
    // The source is chosen while neither source is active.
    connect(m_portGroup, &SerialPortGroup::portStateChanged, ui->gps_com,
            [this](bool open) { ui->gps_com->setEnabled(!open); });
    connect(ui->gps_com, qOverload<int>(&QComboBox::currentIndexChanged), ui->gps_com_stacked,
            &QStackedWidget::setCurrentIndex);
}

GpsTab::~GpsTab()
{
    delete ui;
}
