/*
 * Sends a finished byte stream to a printer, either over TCP to a host and port or into a device
 * file, with a single deadline of m_timeoutMs for the whole call. send() clears the last error and
 * picks sendNetwork or sendDevice by kind. Both use non-blocking descriptors, so every wait goes
 * through waitWritable's poll against the shared Deadline, and writeAll loops until all bytes are
 * out. On failure the call returns false and leaves a message in m_error. Descriptors close
 * themselves through Descriptor on every return path.
 */
#include "platform/RawPrinterPort.h"

#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace tillora {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr quint16 kDefaultPort = 9100;
constexpr int kSendBufferBytes = 32 * 1024;

// The text of an errno code, decoded from the local 8-bit encoding, for the error messages.
QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Closes a descriptor when it goes out of scope.
struct Descriptor {
    // -1 means nothing is held, so the destructor closes nothing.
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The end time is fixed once per call, so the resolve, every connect attempt and every write share
// one budget. With a 3000 ms timeout and a connect that takes 1200 ms, the writes get at most 1800
// ms.
class Deadline {
public:
    explicit Deadline(int timeoutMs)
        : m_end(SteadyClock::now() + std::chrono::milliseconds(timeoutMs))
    {
    }
    // What is left, in whole milliseconds; 0 once passed.
    int remainingMs() const
    {
        // The cast truncates, so 0.6 ms left counts as 0. poll then returns at once with 0, which
        // is reported as ETIMEDOUT.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_end - SteadyClock::now());
        return left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }

private:
    SteadyClock::time_point m_end;
};

// Waits until fd can take more bytes; false at the deadline or on an error.
bool waitWritable(int fd, const Deadline& deadline, int* error)
{
    for (;;) {
        pollfd p { fd, POLLOUT, 0 };
        const int ready = ::poll(&p, 1, deadline.remainingMs());
        // A signal retries the poll with the remaining time recomputed, so interruptions never
        // stretch the deadline.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            *error = errno;
            return false;
        }
        if (ready == 0) {
            *error = ETIMEDOUT;
            return false;
        }
        // A hang-up or error condition is reported as EPIPE. sendNetwork then asks SO_ERROR for
        // the connect's real cause.
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
            *error = EPIPE;
            return false;
        }
        return true;
    }
}

// Writes all of data to a non-blocking descriptor before the deadline.
// A socket is written with send(MSG_NOSIGNAL): a printer that hangs up must
// give an error, not a SIGPIPE that ends the program.
bool writeAll(int fd, const QByteArray& data, const Deadline& deadline, int* error, bool isSocket)
{
    qsizetype sent = 0;
    while (sent < data.size()) {
        if (!waitWritable(fd, deadline, error))
            return false;
        const auto left = static_cast<size_t>(data.size() - sent);
        const ssize_t n = isSocket ? ::send(fd, data.constData() + sent, left, MSG_NOSIGNAL)
                                   : ::write(fd, data.constData() + sent, left);
        if (n < 0) {
            // EAGAIN after poll said writable just goes back to poll. A partial write advances
            // sent and writes the rest.
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            *error = errno;
            return false;
        }
        sent += n;
    }
    return true;
}

// Unlisted speeds, including 9600 itself, give B9600. "/dev/ttyS0:14400" therefore runs at 9600.
speed_t speedOf(int baud)
{
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return B9600;
    }
}

} // namespace

bool RawPrinterPort::splitHostPort(const QString& address, QString* host, quint16* port)
{
    const QString text = address.trimmed();
    // An IPv6 literal must be bracketed, as in "[fe80::1]:9100". The plain form allows no colon in
    // the host, so a bare "fe80::1" is refused.
    static const QRegularExpression bracketed(QStringLiteral("^\\[([^\\]]+)\\](?::(\\d+))?$"));
    static const QRegularExpression plain(QStringLiteral("^([^:\\s]+)(?::(\\d+))?$"));
    QRegularExpressionMatch m = bracketed.match(text);
    if (!m.hasMatch())
        m = plain.match(text);
    if (!m.hasMatch())
        return false;
    *host = m.captured(1);
    // "printer.local:9101" gives port 9101, while "printer.local" gets kDefaultPort.
    if (m.captured(2).isEmpty()) {
        *port = kDefaultPort;
        return true;
    }
    bool ok = false;
    const uint value = m.captured(2).toUInt(&ok);
    // toUInt sets ok to false on overflow, so huge digit strings are refused along with 0 and
    // anything above 65535.
    if (!ok || value == 0 || value > 65535)
        return false;
    *port = static_cast<quint16>(value);
    return true;
}

bool RawPrinterPort::send(Kind kind, const QString& address, const QByteArray& data)
{
    // Cleared first, so after a success error() is empty.
    m_error.clear();
    return kind == Kind::Network ? sendNetwork(address, data) : sendDevice(address, data);
}

bool RawPrinterPort::sendNetwork(const QString& address, const QByteArray& data)
{
    const Deadline deadline(m_timeoutMs);
    QString host;
    quint16 port = 0;
    if (!splitHostPort(address, &host, &port)) {
        m_error = QStringLiteral("地址“%1”不对").arg(address);
        return false;
    }
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const QByteArray service = QByteArray::number(port);
    if (::getaddrinfo(host.toUtf8().constData(), service.constData(), &hints, &found) != 0 || !found) {
        m_error = QStringLiteral("找不到打印机“%1”").arg(host);
        return false;
    }
    int lastError = ECONNREFUSED;
    bool done = false;
    // Tries each address getaddrinfo returned, in order, until one takes all the data, and stops
    // once the deadline has passed. lastError keeps the cause from the last address tried.
    for (addrinfo* a = found; a && !done && deadline.remainingMs() > 0; a = a->ai_next) {
        Descriptor socket { ::socket(
            a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol) };
        if (socket.fd < 0) {
            lastError = errno;
            continue;
        }
        // A modest send buffer: bytes parked in a large one would count as sent
        // to a printer that never takes them, and the write deadline would not see it.
        const int sendBuffer = kSendBufferBytes;
        ::setsockopt(socket.fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
        if (::connect(socket.fd, a->ai_addr, a->ai_addrlen) != 0 && errno != EINPROGRESS) {
            lastError = errno;
            continue;
        }
        // The connect finishes when the socket turns writable; SO_ERROR says how.
        if (!waitWritable(socket.fd, deadline, &lastError)) {
            int soError = 0;
            socklen_t length = sizeof soError;
            // Only an EPIPE from waitWritable is replaced by the socket's pending error. A timeout
            // keeps ETIMEDOUT.
            if (lastError == EPIPE && ::getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &soError, &length) == 0
                && soError != 0)
                lastError = soError;
            continue;
        }
        int soError = 0;
        socklen_t length = sizeof soError;
        if (::getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &soError, &length) != 0 || soError != 0) {
            lastError = soError ? soError : errno;
            continue;
        }
        // Once connected, a failed write ends the call without trying further addresses. The list
        // is freed here because this return skips the free after the loop.
        if (!writeAll(socket.fd, data, deadline, &lastError, true)) {
            ::freeaddrinfo(found);
            m_error = lastError == ETIMEDOUT
                ? QStringLiteral("打印机“%1”没有接收数据").arg(address)
                : QStringLiteral("打印机“%1”断开了连接：%2").arg(address, systemError(lastError));
            return false;
        }
        done = true;
    }
    ::freeaddrinfo(found);
    // Reached when no address connected. The message tells a timeout apart from any other system
    // error.
    if (!done) {
        m_error = lastError == ETIMEDOUT
            ? QStringLiteral("连接打印机“%1”超时").arg(address)
            : QStringLiteral("连接不上打印机“%1”：%2").arg(address, systemError(lastError));
        return false;
    }
    return true;
}

bool RawPrinterPort::sendDevice(const QString& address, const QByteArray& data)
{
    const Deadline deadline(m_timeoutMs);
    QString path = address.trimmed();
    int baud = 9600;
    // A trailing ":digits" is taken as the serial speed: "/dev/ttyUSB0:19200" gives path
    // /dev/ttyUSB0 at 19200. An overflowing number makes toInt return 0, which speedOf turns into
    // 9600.
    static const QRegularExpression withSpeed(QStringLiteral("^(.+):(\\d+)$"));
    if (const auto m = withSpeed.match(path); m.hasMatch()) {
        path = m.captured(1);
        baud = m.captured(2).toInt();
    }
    if (path.isEmpty()) {
        m_error = QStringLiteral("没有设备文件");
        return false;
    }
    // O_NONBLOCK lets writeAll's poll enforce the deadline. O_NOCTTY keeps a terminal device from
    // becoming the process's controlling terminal.
    Descriptor device { ::open(
        QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) };
    if (device.fd < 0) {
        m_error = QStringLiteral("打不开“%1”：%2").arg(path, systemError(errno));
        return false;
    }
    // A serial port: raw bytes at the given speed, 8 data bits, no parity.
    termios tty {};
    // A device that is not a terminal is written without any line settings.
    if (::isatty(device.fd) && ::tcgetattr(device.fd, &tty) == 0) {
        ::cfmakeraw(&tty);
        ::cfsetispeed(&tty, speedOf(baud));
        ::cfsetospeed(&tty, speedOf(baud));
        // CLOCAL makes the port ignore the modem control lines.
        tty.c_cflag |= CLOCAL;
        ::tcsetattr(device.fd, TCSANOW, &tty);
    }
    int error = 0;
    if (!writeAll(device.fd, data, deadline, &error, false)) {
        m_error = error == ETIMEDOUT ? QStringLiteral("打印机“%1”没有接收数据").arg(path)
                                     : QStringLiteral("写入“%1”失败：%2").arg(path, systemError(error));
        return false;
    }
    return true;
}

} // namespace tillora
