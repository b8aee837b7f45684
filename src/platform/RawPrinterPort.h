#pragma once

#include <QByteArray>
#include <QString>

namespace tillora {

// Bytes written straight to a printer that speaks its own command language:
// over TCP ("host:port", the port 9100 when left out; "[::1]:9100" for IPv6)
// or to a device file (a USB printer's /dev/usb/lp0, a serial port's
// /dev/ttyS0; "/dev/ttyS0:19200" sets the serial speed, 9600 by default).
// Every step has a deadline, so that a printer that is off, unplugged or
// jammed (it takes the connection and never reads) costs only the timeout.
class RawPrinterPort {
public:
    enum class Kind { Network, Device };

    explicit RawPrinterPort(int timeoutMs = 3000)
        : m_timeoutMs(timeoutMs)
    {
    }
    virtual ~RawPrinterPort() = default;

    // True when every byte was handed on within the timeout; otherwise error()
    // says why. The timeout counts from the call, connect and write together.
    virtual bool send(Kind kind, const QString& address, const QByteArray& data);
    QString error() const { return m_error; }

    // "host:port" split; the default port when none is given. False for a
    // text that names no host or a port out of range.
    static bool splitHostPort(const QString& address, QString* host, quint16* port);

private:
    bool sendNetwork(const QString& address, const QByteArray& data);
    bool sendDevice(const QString& address, const QByteArray& data);

    int m_timeoutMs;
    QString m_error;
};

} // namespace tillora
