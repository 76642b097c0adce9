#pragma once

#include <QObject>
#include <QSerialPort>

// Values as the settings lists hand them over: baud rate as the number, data bits 5-8,
// parity none 0 / odd 1 / even 2, stop bits one 0 / two 2. Flow control is always off.
struct PortSettings
{
    qint32 baudRate = 115200;
    int dataBits = 8;
    int parity = 0;
    int stopBits = 0;
    int timeoutMs = 10;
};

// A polled serial port: the owner asks bytesAvailable() on its own timer and reads what is waiting.
// When the device has gone, bytesAvailable() answers -1 and raises deviceRemoved() on the spot.
class SerialPort : public QObject
{
    Q_OBJECT
public:
    explicit SerialPort(const QString &name = QString(), QObject *parent = nullptr);

    void setPortName(const QString &name) { m_name = name; }
    QString portName() const { return m_name; }
    QString systemLocation() const;

    void setBaudRate(qint32 baud) { m_settings.baudRate = baud; }
    void setDataBits(int bits) { m_settings.dataBits = bits; }
    void setParity(int parity) { m_settings.parity = parity; }
    void setStopBits(int stopBits) { m_settings.stopBits = stopBits; }
    PortSettings settings() const { return m_settings; }

    bool open();
    void close();
    bool isOpen() const { return m_port.isOpen(); }

    qint64 bytesAvailable();
    QByteArray readAll();
    qint64 write(const QByteArray &data);

    static QString locationOf(const QString &name);

signals:
    void deviceRemoved();

private:
    void applySettings();

    QSerialPort m_port;
    QString m_name;
    PortSettings m_settings;
    bool m_lost = false;
};
