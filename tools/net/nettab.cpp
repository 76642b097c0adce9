#include "tools/net/nettab.h"

#include <QTabWidget>

NetTab::NetTab(QWidget *parent)
    : QWidget(parent)
    , m_tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("tab_11"));
    m_tabs->setObjectName(QStringLiteral("tabWidget_4"));
    m_tabs->setGeometry(0, 0, 840, 595);
    m_tabs->addTab(new QWidget, tr("TCP服务器"));
    m_tabs->addTab(new QWidget, tr("TCP客户端"));
    m_tabs->addTab(new QWidget, tr("UDP"));
    m_tabs->setCurrentIndex(0);
}
