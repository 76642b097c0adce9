// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/serialportgroup.h"

#include "common/dialogs.h"
#include "common/settingsstore.h"
#include "serial/linerate.h"
#include "serial/portlists.h"
#include "serial/serialport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIntValidator>
#include <QPushButton>
#include <QTimer>

namespace {

const char *const kErrorTitle = QT_TRANSLATE_NOOP("SerialPortGroup", "出错啦！");
const char *const kNoPortText = QT_TRANSLATE_NOOP("SerialPortGroup", "打开端口失败：\n端口不存在;");
const char *const kOpenFailedText = QT_TRANSLATE_NOOP(
    "SerialPortGroup", "打开端口失败，可能的原因：\n1.端口不存在;\n2.端口被占用;\n3.端口已卸载");
const char *const kRemovedText = QT_TRANSLATE_NOOP("SerialPortGroup", "端口已卸载！");

// A rate as typed into a baud list, or 0 when it is not one (yet).
qint32 typedRate(const QComboBox *box, QString text)
{
    int pos = 0;
    if (!box->validator() || box->validator()->validate(text, pos) != QValidator::Acceptable)
        return 0;
    return text.toInt();
}

} // namespace

void SerialPortGroup::fillSettingsLists(const Widgets &w)
{
    static const int bauds[] = {1200,  2400,  4800,  9600,   14400,  19200,
                                38400, 56000, 57600, 115200, 128000, 256000};
    w.baudRateBox->clear();
    // Any rate the adapter can make may be typed in; the list only offers the usual ones.
    w.baudRateBox->setEditable(true);
    w.baudRateBox->setInsertPolicy(QComboBox::NoInsert);
    w.baudRateBox->setValidator(new QIntValidator(kMinBaudRate, kMaxBaudRate, w.baudRateBox));
    for (int b : bauds)
        w.baudRateBox->addItem(QString::number(b), b);
    w.baudRateBox->setCurrentIndex(9);

    w.dataBitsBox->clear();
    for (int bits = 5; bits <= 8; ++bits)
        w.dataBitsBox->addItem(QString::number(bits), bits);
    w.dataBitsBox->setCurrentIndex(3);

    w.parityBox->clear();
    w.parityBox->addItem(SerialPortGroup::tr("无"), 0);
    w.parityBox->addItem(SerialPortGroup::tr("奇校验"), 1);
    w.parityBox->addItem(SerialPortGroup::tr("偶校验"), 2);
    w.parityBox->setCurrentIndex(0);

    w.stopBitsBox->clear();
    w.stopBitsBox->addItem(QStringLiteral("1"), 0);
    w.stopBitsBox->addItem(QStringLiteral("2"), 2);
    w.stopBitsBox->setCurrentIndex(0);

    if (w.flowControlBox) {
        w.flowControlBox->clear();
        w.flowControlBox->addItem(SerialPortGroup::tr("无"), 0);
        w.flowControlBox->addItem(SerialPortGroup::tr("硬件 (RTS/CTS)"), 1);
        w.flowControlBox->addItem(SerialPortGroup::tr("软件 (XON/XOFF)"), 2);
        w.flowControlBox->setCurrentIndex(0);
    }
}

SerialPortGroup::SerialPortGroup(const Widgets &widgets, PortLists *lists, QWidget *dialogParent)
    : QObject(dialogParent)
    , m_w(widgets)
    , m_lists(lists)
    , m_dialogParent(dialogParent)
{
    lists->addList(m_w.portBox);
    fillSettingsLists(m_w);
    setControls(false);
    // Bytes are read 10 ms after the first of them arrived, all that came meanwhile as one chunk;
    // an idle port wakes nobody up.
    m_pollTimer = new QTimer(this);
    m_pollTimer->setSingleShot(true);
    m_pollTimer->setInterval(10);
    m_port = new SerialPort(m_w.portBox->currentText(), this);
    // A port on another machine is typed in (rfc2217://HOST:PORT, socket://HOST:PORT); a name
    // that opened is offered again.
    m_w.portBox->setEditable(true);
    m_w.portBox->setInsertPolicy(QComboBox::NoInsert);
    connect(m_port, &SerialPort::openFinished, this, [this](bool open) {
        if (open)
            opened();
        else
            failed(m_openingAutomatically);
    });

    using IntSignal = void (QComboBox::*)(int);
    const IntSignal indexChanged = &QComboBox::currentIndexChanged;
    // The text, not the item: a typed rate changes the text alone.
    connect(m_w.baudRateBox, &QComboBox::currentTextChanged, this, &SerialPortGroup::takeBaudRate);
    connect(m_w.dataBitsBox, indexChanged, this,
            [this](int i) { m_port->setDataBits(m_w.dataBitsBox->itemData(i).toInt()); });
    connect(m_w.parityBox, indexChanged, this,
            [this](int i) { m_port->setParity(m_w.parityBox->itemData(i).toInt()); });
    connect(m_w.stopBitsBox, indexChanged, this,
            [this](int i) { m_port->setStopBits(m_w.stopBitsBox->itemData(i).toInt()); });
    connect(m_w.portBox, indexChanged, this, [this] {
        if (isOpen())
            close();
        PortLists::showDescription(m_w.portBox);
    });
    if (m_w.flowControlBox)
        connect(m_w.flowControlBox, indexChanged, this, &SerialPortGroup::applyFlowControl);
    connect(m_w.openCloseButton, &QPushButton::clicked, this, &SerialPortGroup::toggle);
    connect(lists->enumerator(), &PortEnumerator::deviceRemoved, this, &SerialPortGroup::onRemovalNotice);
    connect(m_port, &SerialPort::deviceRemoved, this, &SerialPortGroup::handleRemoval);
    connect(m_port, &SerialPort::readyRead, this, [this] {
        if (!m_pollTimer->isActive())
            m_pollTimer->start();
    });
    connect(m_pollTimer, &QTimer::timeout, this, &SerialPortGroup::readWaiting);
    if (m_w.reconnect)
        connect(m_w.reconnect, &QCheckBox::toggled, this, &SerialPortGroup::tickNeeded);
}

void SerialPortGroup::remember(const SettingsGroup &settings)
{
    using By = SettingsStore::ComboBy;
    // The typed names first, so that a typed port that was chosen is there to be chosen again.
    QComboBox *box = m_w.portBox;
    PortLists *lists = m_lists;
    settings.add(
        "typedPorts", box, [lists, box] { return lists->typedNames(box).join(QLatin1Char('\n')); },
        [lists, box](const QString &value) {
            const QStringList names = value.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (auto it = names.crbegin(); it != names.crend(); ++it)
                lists->addTypedName(box, *it);
            return QString();
        });
    settings.add("port", m_w.portBox, By::PresentText);
    QComboBox *baud = m_w.baudRateBox;
    settings.add(
        "baudRate", baud, [baud] { return baud->currentText(); },
        [baud](const QString &value) {
            if (!typedRate(baud, value))
                return QStringLiteral("\"%1\" is not a rate from %2 to %3")
                    .arg(value, QString::number(kMinBaudRate), QString::number(kMaxBaudRate));
            const int index = baud->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (index >= 0)
                baud->setCurrentIndex(index);
            else
                baud->setEditText(value);
            return QString();
        });
    settings.add("dataBits", m_w.dataBitsBox, By::Text);
    // The parity's texts follow the interface language; its position does not.
    settings.add("parity", m_w.parityBox, By::Index);
    settings.add("stopBits", m_w.stopBitsBox, By::Text);
    if (m_w.flowControlBox)
        settings.add("flowControl", m_w.flowControlBox, By::Index);
    if (m_w.suppressErrors)
        settings.add("noMessageOnDisconnect", m_w.suppressErrors);
    if (m_w.reconnect)
        settings.add("reconnect", m_w.reconnect);
}

SerialPortGroup::~SerialPortGroup()
{
    m_port->close();
}

bool SerialPortGroup::isOpen() const
{
    return m_port->isOpen();
}

void SerialPortGroup::setControls(bool open)
{
    showPortWidgets(open ? Shown::Open : Shown::Closed);
    emit portStateChanged(open);
    emit tickNeeded();
}

void SerialPortGroup::showPortWidgets(Shown state)
{
    for (QWidget *w : {static_cast<QWidget *>(m_w.portBox), static_cast<QWidget *>(m_w.baudRateBox),
                       static_cast<QWidget *>(m_w.dataBitsBox), static_cast<QWidget *>(m_w.parityBox),
                       static_cast<QWidget *>(m_w.stopBitsBox)})
        w->setEnabled(state == Shown::Closed);
    // While a remote port is being opened the button ends the attempt, as it would close the port.
    m_w.openCloseButton->setText(state == Shown::Open      ? tr("关闭串口")
                                 : state == Shown::Opening ? tr("取消连接")
                                                           : tr("打开串口"));
}

bool SerialPortGroup::needsTick() const
{
    return isOpen() || (m_lost && !m_remembered.isEmpty() && m_w.reconnect && m_w.reconnect->isChecked());
}

void SerialPortGroup::toggle()
{
    if (m_port->isOpening()) {
        // The attempt ends; the tab, which never heard of it, hears nothing now either.
        m_lost = false;
        m_port->close();
        showPortWidgets(Shown::Closed);
        emit tickNeeded();
        return;
    }
    if (isOpen()) {
        // A port the user closes stays closed: only a lost port is reopened by itself.
        m_lost = false;
        close();
        return;
    }
    open(false);
}

void SerialPortGroup::close()
{
    m_pollTimer->stop();
    m_port->close();
    m_openLocation.clear();
    setControls(false);
}

void SerialPortGroup::takeBaudRate(const QString &text)
{
    if (const qint32 rate = typedRate(m_w.baudRateBox, text))
        m_port->setBaudRate(rate);
}

void SerialPortGroup::applyFlowControl()
{
    const int flow = m_w.flowControlBox->currentData().toInt();
    if (m_port->setFlowControl(flow))
        return;
    Dialogs::information(m_dialogParent, tr(kErrorTitle),
                         tr("设置流控失败：%1").arg(m_port->lastLineError()));
}

void SerialPortGroup::open(bool automatic)
{
    const QString name = m_w.portBox->currentText();
    // The port would open with an earlier rate than the one the list shows.
    if (!typedRate(m_w.baudRateBox, m_w.baudRateBox->currentText())) {
        if (!automatic)
            Dialogs::information(m_dialogParent, tr(kErrorTitle),
                                 tr("打开端口失败：\n波特率须为%1到%2之间的整数。")
                                     .arg(QString::number(kMinBaudRate), QString::number(kMaxBaudRate)));
        return;
    }
    m_port->setPortName(name);
    m_openingAutomatically = automatic;
    if (m_port->open()) {
        opened();
        return;
    }
    if (m_port->isOpening()) {
        showPortWidgets(Shown::Opening);
        return;
    }
    failed(automatic);
}

void SerialPortGroup::opened()
{
    const QString name = m_port->portName();
    // A port that is open again is no longer lost; a later removal marks it anew.
    m_lost = false;
    m_openLocation = m_port->systemLocation();
    m_pollTimer->start();
    if (m_w.portBox->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        m_lists->addTypedName(m_w.portBox, name);
    setControls(true);
    if (m_w.reconnect)
        m_remembered = name;
}

void SerialPortGroup::failed(bool automatic)
{
    const QString name = m_port->portName();
    m_pollTimer->stop();
    // The widgets of a remote attempt come back (the tab never heard of it); a local port never
    // left them.
    if (m_port->isRemote())
        showPortWidgets(Shown::Closed);
    // A failing automatic attempt repeats every second; it stays silent so boxes never pile up.
    if (automatic)
        return;
    // A press of the button that opens nothing always says so: the suppress box is about
    // disconnects, and a silent failure would read as success.
    const QString text = m_w.emptyNameMessage && name.isEmpty() ? tr(kNoPortText) : tr(kOpenFailedText);
    Dialogs::information(m_dialogParent, tr(kErrorTitle), withCause(text, m_port->lastOpenFailure()));
}

QString SerialPortGroup::withCause(const QString &text, const OpenFailure &failure) const
{
    if (failure.reason.isEmpty())
        return text;
    QString out = text + QStringLiteral("\n\n") + failure.reason;
    if (failure.inUse)
        out += QLatin1Char('\n') + tr("另一个程序（也可能是本程序的另一个窗口）正在使用这个端口。");
    if (!failure.deniedGroup.isEmpty())
        out += QLatin1Char('\n') +
               tr("只有用户组“%1”的成员可以打开%2。把当前用户加入这个组：")
                   .arg(failure.deniedGroup, m_port->systemLocation()) +
               QStringLiteral("\nsudo usermod -aG %1 $USER\n").arg(failure.deniedGroup) +
               tr("然后注销并重新登录。");
    return out;
}

void SerialPortGroup::onRemovalNotice(const PortInfo &info)
{
    // Other devices coming and going only change the lists; only our own open port matters here.
    if (isOpen() && info.location == m_openLocation)
        handleRemoval();
}

void SerialPortGroup::handleRemoval()
{
    if (!isOpen())
        return;
    // The last bytes a remote port received before its connection ended are still shown.
    if (m_port->isRemote()) {
        const QByteArray rest = m_port->readAll();
        if (!rest.isEmpty())
            emit received(rest);
    }
    // Lost before the close is announced, so that whoever hears of it knows a reopen is due.
    if (m_w.reconnect)
        m_lost = true;
    close();
    if (!m_w.suppressErrors || !m_w.suppressErrors->isChecked())
        Dialogs::information(m_dialogParent, tr(kErrorTitle), tr(kRemovedText));
}

void SerialPortGroup::readWaiting()
{
    // A device that has gone answers -1 and has already been closed through the removal path.
    if (m_port->bytesAvailable() <= 0)
        return;
    const QByteArray chunk = m_port->readAll();
    if (!chunk.isEmpty())
        emit received(chunk);
}

void SerialPortGroup::reconnectIfLost()
{
    if (isOpen() || m_port->isOpening() || !m_lost || m_remembered.isEmpty() || !m_w.reconnect ||
        !m_w.reconnect->isChecked())
        return;
    const int index = m_w.portBox->findText(m_remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return;
    m_w.portBox->setCurrentIndex(index);
    open(true);
}
