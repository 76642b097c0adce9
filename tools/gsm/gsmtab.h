#pragma once

#include <QWidget>

class PortLists;
class SerialPortGroup;

namespace Ui {
class GsmTab;
}

class GsmTab : public QWidget
{
    Q_OBJECT
public:
    explicit GsmTab(PortLists *lists, QWidget *parent = nullptr);
    ~GsmTab() override;

    SerialPortGroup *portGroup() const { return m_portGroup; }

    // Flushes the receive file once a second while recording.
    void flushReceiveFile();

private:
    Ui::GsmTab *ui;
    SerialPortGroup *m_portGroup;
};
