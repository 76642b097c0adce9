// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include "serial/portenumerator.h"

class QComboBox;

// The port lists of the serial tabs. Each list is filled once when its tab is set up; after that
// refresh() rebuilds all of them together whenever the set or the order of port names changed,
// keeping each list's selection by name. It runs whenever the enumerator reports a change, so the
// lists follow the devices without anyone polling them.
class PortLists : public QObject
{
    Q_OBJECT
public:
    explicit PortLists(QObject *parent = nullptr);

    PortEnumerator *enumerator() const { return m_enumerator; }

    // Registers the list for refreshes and fills it.
    void addList(QComboBox *box);
    void refresh();

    // The list's ports, then the names typed into it (most recent first).
    static void fillPortList(QComboBox *box, const QList<PortInfo> &ports, const QStringList &typed = {});
    // A name typed into a list that opened a port (a remote one, rfc2217:// or socket://, or a
    // path not listed): offered in that list from now on, up to kMaxTypedNames of them.
    void addTypedName(QComboBox *box, const QString &name);
    QStringList typedNames(QComboBox *box) const { return m_typed.value(box); }
    static constexpr int kMaxTypedNames = 10;

    // The tooltip of a list: the description of the chosen port.
    static void showDescription(QComboBox *box);

private:
    PortEnumerator *m_enumerator;
    QList<QPointer<QComboBox>> m_lists;
    QList<PortInfo> m_previous;
    QHash<QComboBox *, QStringList> m_typed;
};
