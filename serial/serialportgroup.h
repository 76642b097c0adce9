// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTimer;
class QWidget;
class PortLists;
class SerialPort;
struct OpenFailure;
struct PortInfo;
class SettingsGroup;

// One serial tab's port: its list and settings lists, the open/close button, the 10 ms read timer,
// what happens when the device goes away and, where the tab has the box for it, the reconnect.
class SerialPortGroup : public QObject
{
    Q_OBJECT
public:
    struct Widgets
    {
        QComboBox *portBox;
        QComboBox *baudRateBox;
        QComboBox *dataBitsBox;
        QComboBox *parityBox;
        QComboBox *stopBitsBox;
        QPushButton *openCloseButton;
        QCheckBox *suppressErrors = nullptr; // "断开不提示出错"; without it every message is shown
        QCheckBox *reconnect = nullptr;      // "出错重连"; without it there is no reconnect
        // Tabs with a reconnect name the missing port in their open failure message.
        bool emptyNameMessage = false;
        // None, hardware (RTS/CTS), software (XON/XOFF); applied at open and while open.
        QComboBox *flowControlBox = nullptr;
    };

    // dialogParent is the widget message boxes are parented to.
    SerialPortGroup(const Widgets &widgets, PortLists *lists, QWidget *dialogParent);
    ~SerialPortGroup() override;

    SerialPort *port() const { return m_port; }
    bool isOpen() const;
    // True from the removal of the open port until it is open again or closed with the button.
    bool portLost() const { return m_lost; }
    QString rememberedName() const { return m_remembered; }

    // The one-second tick has work here: a port is open, or a lost one waits to be reopened.
    bool needsTick() const;

    // The button's action: closes an open port, opens a closed one.
    void toggle();
    // The one-second step: reopens a lost port once it is listed again.
    void reconnectIfLost();
    // The device of the open port has gone: close it and tell the user.
    void handleRemoval();

    // The baud list takes any rate from kMinBaudRate to kMaxBaudRate typed into it.
    static void fillSettingsLists(const Widgets &w);

    // Keeps the port's name, its settings and the tab's two boxes between runs.
    void remember(const SettingsGroup &settings);

signals:
    // Emitted after every open or close (and once while the tab is set up), after the port
    // widgets themselves have been switched.
    void portStateChanged(bool open);
    // What arrived within 10 ms of its first byte, read as one chunk. The display, a recorder and
    // a parser each take it without knowing each other.
    void received(const QByteArray &chunk);
    // needsTick() may have become true.
    void tickNeeded();

private:
    void setControls(bool open);
    void onRemovalNotice(const PortInfo &info);
    void open(bool automatic);
    void opened();
    void failed(bool automatic);
    enum class Shown { Closed, Opening, Open };
    // The port widgets and the button's caption; a remote port being opened shows Opening.
    void showPortWidgets(Shown state);
    void close();
    void readWaiting();
    void takeBaudRate(const QString &text);
    void applyFlowControl();
    // The open failure's message with the system's reason and what the user can do about it.
    QString withCause(const QString &text, const OpenFailure &failure) const;

    Widgets m_w;
    PortLists *m_lists;
    QWidget *m_dialogParent;
    SerialPort *m_port;
    QTimer *m_pollTimer;
    QString m_remembered;
    QString m_openLocation;
    bool m_lost = false;
    bool m_openingAutomatically = false;
};
