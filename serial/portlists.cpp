// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/portlists.h"

#include "common/foreigntext.h"

#include <QComboBox>
#include <QSignalBlocker>

PortLists::PortLists(QObject *parent)
    : QObject(parent)
    , m_enumerator(new PortEnumerator(this))
{
    connect(m_enumerator, &PortEnumerator::portsChanged, this, &PortLists::refresh);
}

void PortLists::addList(QComboBox *box)
{
    m_lists.append(box);
    fillPortList(box, m_enumerator->ports());
}

void PortLists::fillPortList(QComboBox *box, const QList<PortInfo> &ports)
{
    const QString noted = box->currentText();
    {
        const QSignalBlocker blocker(box);
        box->clear();
        for (const PortInfo &p : ports)
            box->addItem(p.portName, p.friendlyName);
        if (!noted.isEmpty())
            box->setCurrentIndex(box->findText(noted, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    showDescription(box);
}

void PortLists::showDescription(QComboBox *box)
{
    // The description is the device's own (a USB product string): shown as it is.
    box->setToolTip(ForeignText::toolTip(box->currentData().toString()));
}

void PortLists::refresh()
{
    const QList<PortInfo> now = m_enumerator->ports();
    bool same = now.size() == m_previous.size();
    for (int i = now.size() - 1; same && i >= 0; --i)
        same = now.at(i).portName == m_previous.at(i).portName;
    if (same)
        return;
    m_previous = now;
    for (QComboBox *box : qAsConst(m_lists)) {
        if (box)
            fillPortList(box, now);
    }
}
