#pragma once

#include <QWidget>

class PortLists;
class SerialPortGroup;

namespace Ui {
class CarTab;
}

// The smart-car assistant: camera image, linear CCD and oscilloscope from framed serial data.
class CarTab : public QWidget
{
    Q_OBJECT
public:
    explicit CarTab(PortLists *lists, QWidget *parent = nullptr);
    ~CarTab() override;

    SerialPortGroup *portGroup() const { return m_portGroup; }

    // Step of the one-second tick.
    void reconnectIfLost();

private:
    Ui::CarTab *ui;
    SerialPortGroup *m_portGroup;
};
