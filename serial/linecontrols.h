// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serial/serialport.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;
class SerialPortGroup;
class SettingsGroup;

// The control lines of a serial tab's port: DTR and RTS boxes with a pulse each, a timed BREAK,
// and a lamp for each line that comes in.
//
// - The boxes show the lines' real state while the port is open. Opening leaves the lines as the
//   system sets them (so that opening alone resets no board); a box changed while the port is
//   closed is applied at the next opening.
// - A pulse inverts its line for the pulse length and restores it; a BREAK holds the line low for
//   the break length. Both are timed on the event loop, so nothing else waits meanwhile.
// - The lamps carry a bool property "lit" and follow the lines within SerialPort::kWatchMs;
//   they go out when the port closes.
// - An operation the driver refuses (a pseudo terminal has no lines at all) is said on the status
//   line, with the system's reason, once per opening and kind of operation, and not on every
//   poll; data, sends and the other settings go on working. The same goes for a change the server
//   of a remote port does not confirm (ser2net over a device without modem lines does not), and
//   for a raw TCP port, which has no lines. A non-modal line, as the lamps'
//   refusal comes with every opening of such a port, where a message box would only be in the way.
class LineControls : public QObject
{
    Q_OBJECT
public:
    struct Widgets
    {
        QCheckBox *dtr;
        QCheckBox *rts;
        QPushButton *dtrPulse;
        QPushButton *rtsPulse;
        QSpinBox *pulseMs;
        QPushButton *breakButton;
        QSpinBox *breakMs;
        QLabel *cts;
        QLabel *dsr;
        QLabel *dcd;
        QLabel *ri;
        QLabel *status;
    };

    // Belongs to the group, whose port it works on.
    LineControls(const Widgets &widgets, SerialPortGroup *group);

    // Keeps the pulse and break lengths between runs (the lines themselves are the system's).
    void remember(const SettingsGroup &settings);

    static void showLamp(QLabel *lamp, bool lit);

private:
    struct Output
    {
        OutputLine line;
        QCheckBox *box;
        QPushButton *pulseButton;
        QTimer *pulseTimer;
        bool pending = false; // changed while the port was closed
        bool restoreTo = false;
    };

    void onPortStateChanged(bool open);
    void onBoxClicked(Output &out, bool on);
    void startPulse(Output &out);
    void endPulse(Output &out);
    void startBreak();
    void endBreak();
    void showLines(const ModemLines &lines);
    // False when the driver refused it, which has been said.
    bool setOutput(const Output &out, bool on);
    // Says the refusal unless one of its kind was said in this opening.
    void refused(const QString &kind, const QString &text);

    Widgets m_w;
    SerialPortGroup *m_group;
    SerialPort *m_port;
    Output m_outputs[2];
    QTimer *m_breakTimer;
    QSet<QString> m_said;
    QStringList m_status;
};
