#include "serial/serialport.h"

#include <QFileInfo>

SerialPort::SerialPort(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
{
    connect(&m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (e == QSerialPort::ResourceError)
            m_lost = true;
    });
}

QString SerialPort::locationOf(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')))
        return name;
    return QStringLiteral("/dev/") + name;
}

QString SerialPort::systemLocation() const
{
    return locationOf(m_name);
}

bool SerialPort::open()
{
    if (m_port.isOpen())
        return true;
    m_lost = false;
    if (m_name.isEmpty())
        return false;
    m_port.setPortName(systemLocation());
    if (!m_port.open(QIODevice::ReadWrite))
        return false;
    applySettings();
    return true;
}

void SerialPort::applySettings()
{
    // A setting the driver refuses is not reported: the port stays open with what it has.
    static const QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                   QSerialPort::EvenParity};
    m_port.setBaudRate(m_settings.baudRate);
    m_port.setDataBits(QSerialPort::DataBits(qBound(5, m_settings.dataBits, 8)));
    m_port.setParity(parities[qBound(0, m_settings.parity, 2)]);
    m_port.setStopBits(m_settings.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    m_port.clearError();
}

void SerialPort::close()
{
    m_port.close();
    m_lost = false;
}

qint64 SerialPort::bytesAvailable()
{
    if (!m_port.isOpen())
        return 0;
    if (m_lost || !QFileInfo::exists(systemLocation())) {
        emit deviceRemoved();
        return -1;
    }
    return m_port.bytesAvailable();
}

QByteArray SerialPort::readAll()
{
    return m_port.readAll();
}

qint64 SerialPort::write(const QByteArray &data)
{
    return m_port.write(data);
}
