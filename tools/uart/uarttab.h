#pragma once

#include <QWidget>

class PortLists;
class SerialPortGroup;

namespace Ui {
class UartTab;
}

// The serial assistant: a terminal on one serial port.
class UartTab : public QWidget
{
    Q_OBJECT
public:
    explicit UartTab(PortLists *lists, QWidget *parent = nullptr);
    ~UartTab() override;

    SerialPortGroup *portGroup() const { return m_portGroup; }

    // Steps of the one-second tick.
    void reconnectIfLost();
    void updateStatistics();
    void flushReceiveFile();

public slots:
    void uart_set_port_controls(bool open);

private:
    Ui::UartTab *ui;
    SerialPortGroup *m_portGroup;
};
