// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>

// The far end of a connection as the user names it: an IPv4 address, an IPv6 address or a host
// name, typed or pasted as one piece of text.
class HostLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit HostLineEdit(QWidget *parent = nullptr);
};
