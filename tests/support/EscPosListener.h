#pragma once

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tillora::test {

// A test ESC/POS printer on a loopback port: each connection's bytes are kept.
// With reading off it accepts nothing and never reads, as a jammed printer
// whose input buffer is full: the sender's writes stall.
class EscPosListener {
public:
    explicit EscPosListener(bool reading = true)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (!reading) {
            const int small = 4096;
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        }
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        ::listen(m_fd, 8);
        if (reading)
            m_thread = std::thread([this] { serve(); });
    }
    ~EscPosListener()
    {
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_fd);
    }
    EscPosListener(const EscPosListener&) = delete;
    EscPosListener& operator=(const EscPosListener&) = delete;

    quint16 port() const { return m_port; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    // The finished connections' bytes, in the order they came.
    std::vector<QByteArray> jobs() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_jobs;
    }
    // Waits a little for count connections to end.
    std::vector<QByteArray> waitForJobs(size_t count) const
    {
        for (int i = 0; i < 200 && jobs().size() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return jobs();
    }

private:
    void serve()
    {
        while (!m_stop) {
            const int client = ::accept(m_fd, nullptr, nullptr);
            if (client < 0)
                return;
            QByteArray job;
            char buffer[65536];
            for (;;) {
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                job.append(buffer, n);
            }
            ::close(client);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_jobs.push_back(job);
        }
    }

    int m_fd = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<QByteArray> m_jobs;
};

} // namespace tillora::test
