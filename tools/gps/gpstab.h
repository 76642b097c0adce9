#pragma once

#include <QWidget>

class PortLists;
class SerialPortGroup;

namespace Ui {
class GpsTab;
}

class GpsTab : public QWidget
{
    Q_OBJECT
public:
    explicit GpsTab(PortLists *lists, QWidget *parent = nullptr);
    ~GpsTab() override;

    SerialPortGroup *portGroup() const { return m_portGroup; }

private:
    Ui::GpsTab *ui;
    SerialPortGroup *m_portGroup;
};
