// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/portlists.h"

#include "common/foreigntext.h"
#include "serial/remoteportname.h"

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
    // A new list gets the ports known now and the names typed into it before.
    fillPortList(box, m_enumerator->ports(), m_typed.value(box));
}

void PortLists::addTypedName(QComboBox *box, const QString &name)
{
    QStringList &typed = m_typed[box];
    // A name typed again moves to the front instead of appearing twice; past kMaxTypedNames the
    // oldest go.
    typed.removeAll(name);
    typed.prepend(name);
    while (typed.size() > kMaxTypedNames)
        typed.removeLast();
    fillPortList(box, m_enumerator->ports(), typed);
}

void PortLists::fillPortList(QComboBox *box, const QList<PortInfo> &ports, const QStringList &typed)
{
    const QString noted = box->currentText();
    // A listed port that has gone leaves the list without a current item; a name being typed
    // (one the list does not hold) stays in the box.
    const bool typing =
        box->isEditable() && box->findText(noted, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0;
    {
        // Blocks the box's signals while it is rebuilt, so clearing and refilling is not seen as a
        // change of choice.
        const QSignalBlocker blocker(box);
        box->clear();
        for (const PortInfo &p : ports)
            box->addItem(p.portName, p.friendlyName);
        for (const QString &name : typed) {
            // Typed names already listed as ports are not added a second time.
            if (box->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
                box->addItem(name, RemotePortName::description(name));
        }
        if (!noted.isEmpty()) {
            const int index = box->findText(noted, Qt::MatchExactly | Qt::MatchCaseSensitive);
            // The choice is kept by name; a port that has gone gives index -1, no current item.
            box->setCurrentIndex(index);
            if (index < 0 && typing)
                box->setEditText(noted);
        }
    }
    // Runs after the blocker is gone, so the tooltip matches the restored choice.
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
    // Only the names in order are compared, so a change of description or location alone leaves
    // the lists as they are.
    bool same = now.size() == m_previous.size();
    for (int i = now.size() - 1; same && i >= 0; --i)
        same = now.at(i).portName == m_previous.at(i).portName;
    if (same)
        return;
    m_previous = now;
    for (QComboBox *box : qAsConst(m_lists)) {
        // A list whose box has been destroyed is skipped.
        if (box)
            fillPortList(box, now, m_typed.value(box));
    }
}
