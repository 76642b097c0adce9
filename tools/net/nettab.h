#pragma once

#include <QWidget>

class QTabWidget;

// The network assistant: TCP server, TCP client and UDP pages.
class NetTab : public QWidget
{
    Q_OBJECT
public:
    explicit NetTab(QWidget *parent = nullptr);

private:
    QTabWidget *m_tabs;
};
