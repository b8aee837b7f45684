/*
 * Tests UpdateCheck in three layers. The first reads the version text found between the markers
 * "xp=" and "=dy", in any letter case. The second decides from a fetched Answer and the program's
 * own version whether a notice is due. The third fetches a page over HTTP or HTTPS within a
 * deadline. fetch runs against a LoopbackServer on its own thread, whose per-connection callback
 * scripts the exact bytes, gaps and silences, and against peers that refuse, never complete, or
 * trickle forever. The tests fix which situations give no connection, an unreadable answer, or a
 * page with its body.
 */
#include "platform/UpdateCheck.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <curl/curl.h>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace UpdateCheck = tillora::UpdateCheck;

namespace tillora::UpdateCheck {
// Defined in Answer's own namespace so that gtest finds it by argument-dependent lookup. The kinds
// table is indexed by the enum value, so its order must follow the order of Answer::Kind. Page
// bodies are cut to 200 characters so a 1 MiB body does not flood the failure output.
void PrintTo(const Answer& answer, std::ostream* os)
{
    static const char* const kinds[] = { "no connection", "unreadable", "page" };
    *os << kinds[int(answer.kind)];
    if (answer.kind == Answer::Kind::Page)
        *os << " \"" << answer.page.left(200).toStdString() << '"';
}
} // namespace tillora::UpdateCheck

namespace {

// ---------------------------------------------------------------------------------------
// The version text of a page

struct VersionCase {
    const char* page;
    const char* version;
};

// The markers match in any letter case. Only the first start marker counts, and the end marker is
// searched only after it.
TEST(UpdateCheckVersionFromPage, ReadsTheTextBetweenTheMarkers)
{
    const VersionCase cases[] = {
        { "xp=3.2=dy", "3.2" },
        { "XP=3.2=DY", "3.2" },
        { "Xp=3.2=dY", "3.2" },
        { "<html><body>latest: xp=3.3.1=dy, released</body></html>", "3.3.1" },
        { "xp=3.2=dy xp=9.9=dy", "3.2" }, // the first pair counts
        { "xp=3.2xp=4=dy", "3.2xp=4" }, // the end marker is searched after the first start
        { "xp==dy", "" }, // nothing between the markers
        { "xp=dy", "" }, // "=dy" may not reuse the "=" of "xp="
        { "xp=3.2", "" }, // no end marker
        { "3.2=dy", "" }, // no start marker
        { "=dy xp=3.2", "" }, // the end marker only before the start
        { "=dy xp=3.2=dy", "3.2" },
        { "", "" },
        { "xp=版本 3=dy", "版本 3" }, // the page is read as UTF-8
        { "xp=\n3.2\n=dy", "\n3.2\n" },
    };
    // Each page is given as raw bytes, and the expected version is decoded as UTF-8 for the
    // comparison.
    for (const VersionCase& c : cases)
        EXPECT_EQ(UpdateCheck::versionFromPage(QByteArray(c.page)), QString::fromUtf8(c.version)) << c.page;
}

using Answer = UpdateCheck::Answer;

struct NoticeCase {
    Answer answer;
    const char* ownVersion;
    bool due;
};

// A notice is due unless the answer is a page whose extracted version equals the program's version
// exactly, or there was no connection at all.
TEST(UpdateCheckNoticeDue, IsDueWhenAServerAnswersWithAnotherVersionOrUnreadably)
{
    const NoticeCase cases[] = {
        { Answer::withPage("xp=3.2=dy"), "3.2", false },
        { Answer::withPage("<p>XP=3.2=DY</p>"), "3.2", false },
        { Answer::noConnection(), "3.2", false }, // offline: nothing is known, nothing is said
        { Answer::unreadable(), "3.2", true }, // a server answered, but not readably
        { Answer::withPage("xp=3.3=dy"), "3.2", true }, // a newer version
        { Answer::withPage("xp=3.1=dy"), "3.2", true }, // any other text counts
        { Answer::withPage("xp= 3.2=dy"), "3.2", true }, // exact text, no trimming
        { Answer::withPage("xp=3.20=dy"), "3.2", true },
        { Answer::withPage("no markers"), "3.2", true },
        { Answer::withPage(""), "3.2", true },
    };
    for (const NoticeCase& c : cases) {
        EXPECT_EQ(UpdateCheck::noticeDue(c.answer, QString::fromUtf8(c.ownVersion)), c.due)
            << int(c.answer.kind) << " " << c.answer.page.constData() << " / " << c.ownVersion;
    }
}

// ---------------------------------------------------------------------------------------
// A loopback HTTP server on a thread of its own: raw POSIX sockets, 127.0.0.1 only.

bool sleepUnlessStopped(int ms, const std::atomic<bool>& stop)
{
    // Sleeps in 5 ms steps so a stop request is noticed within about 5 ms. It returns false when
    // stopped, so callers stop sending.
    for (int waited = 0; waited < ms && !stop; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return !stop;
}

// Loops because send may accept only part of the bytes. MSG_NOSIGNAL turns a write to a client
// that has already closed into an error, instead of a SIGPIPE that would end the test program.
bool sendAll(int fd, const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// Serves one connection at a time on its thread and scripts each reply through the Answer
// callback. request() returns the request head of the most recent connection.
class LoopbackServer {
public:
    // Called for each connection once the request head is in; the connection is
    // closed when it returns.
    using Answer = std::function<void(int fd, const std::atomic<bool>& stop)>;

    explicit LoopbackServer(Answer answer)
        : m_answer(std::move(answer))
    {
        // sin_port is left at zero, so bind lets the kernel pick a free port, which getsockname
        // then reads back.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_fd, 8) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        // The port is stored before the thread starts, so url() and port() are valid as soon as
        // the constructor returns.
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }

    // Setting m_stop makes run, and any callback watching the flag, return within about 10 ms. The
    // thread is joined before the listening socket is closed, so it never polls a closed
    // descriptor.
    ~LoopbackServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }

    quint16 port() const { return m_port; }
    QUrl url(const QString& path = QStringLiteral("/")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
    }
    QByteArray request() const
    {
        const std::lock_guard guard(m_mutex);
        return m_request;
    }

private:
    void run()
    {
        while (!m_stop) {
            pollfd listening { m_fd, POLLIN, 0 };
            // The 10 ms poll timeout lets the loop check m_stop regularly instead of blocking in
            // accept.
            if (::poll(&listening, 1, 10) <= 0)
                continue;
            const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            QByteArray head;
            // Reads only up to the blank line that ends the request head; any request body is not
            // read. If the peer closes or fails first, the loop stops early.
            while (!m_stop && !head.contains("\r\n\r\n")) {
                pollfd readable { client, POLLIN, 0 };
                if (::poll(&readable, 1, 10) <= 0)
                    continue;
                char buffer[4096];
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                head.append(buffer, n);
            }
            {
                // Taken under the mutex because the test thread reads m_request through request()
                // while this thread writes it.
                const std::lock_guard guard(m_mutex);
                m_request = head;
            }
            // The callback runs only for a complete head. A connection whose head never completes
            // is closed without an answer.
            if (head.contains("\r\n\r\n"))
                m_answer(client, m_stop);
            ::close(client);
        }
    }

    Answer m_answer;
    int m_fd = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop { false };
    mutable std::mutex m_mutex;
    // Overwritten by each connection, so after a redirect it holds the last request.
    QByteArray m_request;
    std::thread m_thread;
};

// Sends the pieces one after the other, gapMs apart, then closes.
LoopbackServer::Answer sendPieces(QList<QByteArray> pieces, int gapMs = 0)
{
    // The pieces are copied into the callback. When gapMs is set, the pause also follows the last
    // piece, before the connection closes.
    return [pieces, gapMs](int fd, const std::atomic<bool>& stop) {
        for (const QByteArray& piece : pieces) {
            if (!sendAll(fd, piece) || (gapMs > 0 && !sleepUnlessStopped(gapMs, stop)))
                return;
        }
    };
}

// A peer that misbehaves stops after this long, so that a client without a working
// deadline makes its test fail instead of hanging it.
constexpr int misbehaveMs = 10000;

// Keeps the connection open without a word until the client gives up.
LoopbackServer::Answer neverAnswer()
{
    return [](int fd, const std::atomic<bool>& stop) {
        // Reads and discards whatever the client sends. It returns when the client closes, when
        // the server stops, or after misbehaveMs.
        for (int waited = 0; !stop && waited < misbehaveMs; waited += 10) {
            pollfd readable { fd, POLLIN, 0 };
            if (::poll(&readable, 1, 10) > 0) {
                char byte;
                if (::recv(fd, &byte, 1, 0) <= 0)
                    return;
            }
        }
    };
}

// Sends `start`, then `filler`, one byte every 100 ms, for as long as the client listens.
LoopbackServer::Answer trickle(QByteArray start, char filler)
{
    return [start, filler](int fd, const std::atomic<bool>& stop) {
        // 10000 / 100 gives at most 100 bytes, one per 100 ms. The bytes of start come first, then
        // filler, until a send fails because the client has gone.
        for (qsizetype i = 0; i < misbehaveMs / 100; ++i) {
            const char byte = i < start.size() ? start.at(i) : filler;
            if (!sendAll(fd, QByteArray(1, byte)) || !sleepUnlessStopped(100, stop))
                return;
        }
    };
}

// For example, 10 bytes split every 3 give pieces of 3, 3, 3 and 1 bytes.
QList<QByteArray> splitEvery(const QByteArray& bytes, qsizetype size)
{
    QList<QByteArray> pieces;
    for (qsizetype i = 0; i < bytes.size(); i += size)
        pieces.append(bytes.mid(i, size));
    return pieces;
}

// ---------------------------------------------------------------------------------------
// Reading answers

const QByteArray chunkedAnswer = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                 "4\r\nxp=3\r\n5;name=value\r\n.2=dy\r\n0\r\nX-Trailer: 1\r\n\r\n";
// Exactly the body limit the cases test. A body of this size is accepted, and one more byte is
// rejected. 1048577, and chunk size 0x100001, are both the limit plus one.
const QByteArray oneMiB(1024 * 1024, 'a');

const Answer unreadable = Answer::unreadable();
Answer page(const QByteArray& body)
{
    return Answer::withPage(body);
}

struct AnswerCase {
    const char* name;
    QList<QByteArray> pieces;
    int gapMs;
    Answer expected;
};

void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class UpdateCheckFetchAnswer : public ::testing::TestWithParam<AnswerCase> { };

// Each case gets its own server and a five-second timeout.
TEST_P(UpdateCheckFetchAnswer, GivesTheBodyOfACompleteSuccessfulAnswerOnly)
{
    const AnswerCase& c = GetParam();
    LoopbackServer server(sendPieces(c.pieces, c.gapMs));
    const Answer answer = UpdateCheck::fetch(server.url(), 5000);
    EXPECT_EQ(answer, c.expected);
}

// The Chunked case uses a chunk extension ";name=value" and a trailer, and neither ends up in the
// body. The 4-byte chunk "xp=3" plus the 5-byte chunk ".2=dy" give "xp=3.2=dy".
INSTANTIATE_TEST_SUITE_P(Answers, UpdateCheckFetchAnswer,
    ::testing::Values(AnswerCase { "ContentLength",
                          { "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nxp=3.2=dy" }, 0, page("xp=3.2=dy") },
        AnswerCase { "ContentLengthIgnoresExtraBytes",
            { "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nxp=3.2=dy" }, 0, page("xp=3") },
        AnswerCase {
            "Http10LowerCaseField", { "HTTP/1.0 200 OK\r\ncontent-length: 3\r\n\r\nabc" }, 0, page("abc") },
        AnswerCase { "BareLineFeeds", { "HTTP/1.1 200 OK\nContent-Length: 3\n\nabc" }, 0, page("abc") },
        AnswerCase { "Chunked", { chunkedAnswer }, 0, page("xp=3.2=dy") },
        AnswerCase { "ChunkedInSmallPieces", splitEvery(chunkedAnswer, 3), 5, page("xp=3.2=dy") },
        AnswerCase { "ChunkedWinsOverLength",
            { "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nTransfer-Encoding: Chunked\r\n\r\n"
              "3\r\nabc\r\n0\r\n\r\n" },
            0, page("abc") },
        AnswerCase { "ReadToClose", { "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<p>xp=3.2=dy</p>" },
            0, page("<p>xp=3.2=dy</p>") },
        AnswerCase {
            "ReadToCloseInPieces", { "HTTP/1.1 200 OK\r\n\r\nxp=3", ".2=dy" }, 50, page("xp=3.2=dy") },
        AnswerCase { "EmptyBody", { "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n" }, 0, page("") },
        AnswerCase { "NoContent", { "HTTP/1.1 204 No Content\r\n\r\n" }, 0, page("") },
        AnswerCase { "InterimAnswerFirst",
            { "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok" }, 0,
            page("ok") },
        AnswerCase { "ReadToCloseAtTheLimit", { "HTTP/1.1 200 OK\r\n\r\n", oneMiB }, 0, page(oneMiB) },
        AnswerCase {
            "NotFound", { "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nxp=3.2=dy" }, 0, unreadable },
        AnswerCase { "ServerError", { "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n" }, 0, unreadable },
        AnswerCase { "Redirect", { "HTTP/1.1 301 Moved\r\nLocation: /x\r\nContent-Length: 0\r\n\r\n" }, 0,
            unreadable },
        AnswerCase { "NotHttp", { "xp=3.2=dy\r\n\r\n" }, 0, unreadable },
        // Accepted, read, closed without a word: no answer, as when offline.
        AnswerCase { "NothingAtAll", {}, 0, Answer::noConnection() },
        AnswerCase { "HeadCutShort", { "HTTP/1.1 200 OK\r\nContent-Le" }, 0, unreadable },
        AnswerCase {
            "LengthCutShort", { "HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\nxp=3.2=dy" }, 0, unreadable },
        AnswerCase { "ChunksCutShort",
            { "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nxp=3\r\n" }, 0, unreadable },
        AnswerCase { "BadChunkSize",
            { "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nxp\r\n0\r\n\r\n" }, 0, unreadable },
        AnswerCase { "ChunkLongerThanDeclared",
            { "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nxp=3\r\n0\r\n\r\n" }, 0,
            unreadable },
        AnswerCase { "CompressedBody",
            { "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n" }, 0,
            unreadable },
        AnswerCase { "ConflictingLengths",
            { "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd" }, 0, unreadable },
        AnswerCase { "BadLength", { "HTTP/1.1 200 OK\r\nContent-Length: -3\r\n\r\nabc" }, 0, unreadable },
        AnswerCase { "DeclaredLengthOverTheLimit", { "HTTP/1.1 200 OK\r\nContent-Length: 1048577\r\n\r\n" },
            0, unreadable },
        AnswerCase { "ReadToCloseOverTheLimit", { "HTTP/1.1 200 OK\r\n\r\n", oneMiB, "b" }, 0, unreadable },
        AnswerCase { "ChunkOverTheLimit",
            { "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100001\r\n", oneMiB }, 0, unreadable },
        AnswerCase { "HugeChunkSize",
            { "HTTP/1.1 200 OK\r\nTransfer-Encoding: "
              "chunked\r\n\r\nffffffffffffffffffff\r\nabc\r\n0\r\n\r\n" },
            0, unreadable }),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// The fragment must not be sent, and the space in the query is sent percent-encoded as %20.
TEST(UpdateCheckFetch, SendsOneGetWithHostAndConnectionClose)
{
    LoopbackServer server(sendPieces({ "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok" }));
    QUrl url = server.url(QStringLiteral("/version/page.html?a=1&b=x y"));
    url.setFragment(QStringLiteral("part"));
    ASSERT_EQ(UpdateCheck::fetch(url, 5000), page("ok"));

    // Splitting on '\n' leaves the '\r' at the end of each line, hence the expected texts.
    const QList<QByteArray> lines = server.request().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.front(), "GET /version/page.html?a=1&b=x%20y HTTP/1.1\r");
    EXPECT_TRUE(lines.contains("Host: 127.0.0.1:" + QByteArray::number(server.port()) + '\r'));
    EXPECT_TRUE(lines.contains("Connection: close\r"));
    EXPECT_TRUE(server.request().endsWith("\r\n\r\n"));
}

TEST(UpdateCheckFetch, ResolvesHostNames)
{
    // "localhost" may name ::1 first, where nothing listens; the next address is tried.
    LoopbackServer server(sendPieces({ "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nxp=3.2=dy" }));
    const QUrl url(QStringLiteral("http://localhost:%1/").arg(server.port()));
    EXPECT_EQ(UpdateCheck::fetch(url, 5000), page("xp=3.2=dy"));
    EXPECT_TRUE(
        server.request().contains("\r\nHost: localhost:" + QByteArray::number(server.port()) + "\r\n"));
}

// Addresses with an empty or non-HTTP scheme, or no host, give no connection within the one second
// allowed.
TEST(UpdateCheckFetch, AsksNothingOfAddressesItCannotFetch)
{
    const char* addresses[]
        = { "", "ftp://127.0.0.1/version", "file:///etc/hostname", "http://", "version.txt" };
    for (const char* address : addresses)
        EXPECT_EQ(UpdateCheck::fetch(QUrl(QString::fromUtf8(address)), 1000), Answer::noConnection())
            << address;
}

TEST(UpdateCheckFetch, FollowsARedirectToThePage)
{
    // The counter is shared through a pointer because the server keeps a copy of the callback. The
    // first connection gets a 302, and every later one gets the page.
    auto connections = std::make_shared<std::atomic<int>>(0);
    LoopbackServer server([connections](int fd, const std::atomic<bool>&) {
        if ((*connections)++ == 0)
            sendAll(fd, "HTTP/1.1 302 Found\r\nLocation: /moved\r\nContent-Length: 0\r\n\r\n");
        else
            sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nxp=3.3=dy");
    });
    EXPECT_EQ(UpdateCheck::fetch(server.url(), 5000), page("xp=3.3=dy"));
    // request() holds the head of the last connection, which shows the redirect was followed to
    // /moved.
    EXPECT_TRUE(server.request().startsWith("GET /moved HTTP/1.1\r\n"));
}

// ---------------------------------------------------------------------------------------
// The deadline

// A port on 127.0.0.1 where nothing listens: bound once, then closed again.
quint16 closedPort()
{
    // Bound to a kernel-chosen port and closed at once, so a connection to that port is normally
    // refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// A listening socket whose accept queue is full, so that a further connection attempt
// gets no answer at all (its SYN is dropped) and stays pending.
class FullListener {
public:
    // The backlog of 0 and three non-blocking connects fill the accept queue, and nothing ever
    // accepts. The 50 ms pause gives those connects time to take their places in the queue.
    FullListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_fd, 0);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        for (int i = 0; i < 3; ++i) {
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
            m_fillers.push_back(filler);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~FullListener()
    {
        for (const int fd : m_fillers)
            ::close(fd);
        ::close(m_fd);
    }
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
    std::vector<int> m_fillers;
};

enum class Peer {
    UnknownName,
    Unroutable,
    ClosedPort,
    ConnectPending,
    AcceptsSilently,
    TricklesHead,
    TricklesBody
};

struct DeadlineCase {
    const char* name;
    Peer peer;
    int timeoutMs;
    qint64 minElapsedMs;
    qint64 maxElapsedMs;
};

void PrintTo(const DeadlineCase& c, std::ostream* os)
{
    *os << c.name;
}

class UpdateCheckFetchDeadline : public ::testing::TestWithParam<DeadlineCase> { };

// At most one of server and full is created, and it stays alive until the test ends, after fetch
// has returned.
TEST_P(UpdateCheckFetchDeadline, GivesUpWithinTheTimeoutAsNoConnection)
{
    const DeadlineCase& c = GetParam();
    std::unique_ptr<LoopbackServer> server;
    std::unique_ptr<FullListener> full;
    quint16 port = 0;
    // Every peer except UnknownName and Unroutable is on 127.0.0.1.
    QString host = QStringLiteral("127.0.0.1");
    switch (c.peer) {
    case Peer::UnknownName:
        // The .invalid top-level domain never resolves.
        host = QStringLiteral("tillora-version.invalid");
        port = 80;
        break;
    case Peer::Unroutable:
        // TEST-NET-1 is reserved for documentation: either no route or no answer.
        host = QStringLiteral("192.0.2.1");
        port = 80;
        break;
    case Peer::ClosedPort:
        port = closedPort();
        break;
    case Peer::ConnectPending:
        full = std::make_unique<FullListener>();
        port = full->port();
        break;
    case Peer::AcceptsSilently:
        server = std::make_unique<LoopbackServer>(neverAnswer());
        break;
    case Peer::TricklesHead:
        server = std::make_unique<LoopbackServer>(trickle("HTTP/1.1 200 OK\r\nX-Padding: ", 'a'));
        break;
    case Peer::TricklesBody:
        server = std::make_unique<LoopbackServer>(trickle("HTTP/1.1 200 OK\r\n\r\n", 'x'));
        break;
    }
    if (server)
        port = server->port();

    QElapsedTimer timer;
    timer.start();
    const Answer answer
        = UpdateCheck::fetch(QUrl(QStringLiteral("http://%1:%2/").arg(host).arg(port)), c.timeoutMs);
    const qint64 elapsed = timer.elapsed();

    // Whatever stopped it, nothing usable answered: like a till that is offline.
    EXPECT_EQ(answer, Answer::noConnection());
    // The lower bounds of 400 ms for a 500 ms timeout show that fetch waited for the deadline.
    // Cases with a lower bound of 0 may fail immediately.
    EXPECT_GE(elapsed, c.minElapsedMs);
    EXPECT_LE(elapsed, c.maxElapsedMs);
}

INSTANTIATE_TEST_SUITE_P(Peers, UpdateCheckFetchDeadline,
    ::testing::Values(
        // A refused connection fails at once, without using up the time allowed.
        DeadlineCase { "ConnectionRefused", Peer::ClosedPort, 3000, 0, 1000 },
        DeadlineCase { "NameNotResolved", Peer::UnknownName, 500, 0, 1500 },
        DeadlineCase { "AddressUnreachable", Peer::Unroutable, 500, 0, 1500 },
        DeadlineCase { "ConnectionNeverCompletes", Peer::ConnectPending, 500, 400, 1500 },
        DeadlineCase { "AcceptsAndNeverAnswers", Peer::AcceptsSilently, 500, 400, 1500 },
        DeadlineCase { "TricklesAnEndlessHead", Peer::TricklesHead, 500, 400, 1500 },
        DeadlineCase { "TricklesAnEndlessBody", Peer::TricklesBody, 500, 400, 1500 }),
    [](const ::testing::TestParamInfo<DeadlineCase>& info) { return std::string(info.param.name); });

TEST(UpdateCheckFetchDeadline, NoTimeAllowedAsksNothing)
{
    // libcurl reads a timeout of 0 as no limit at all; here it means no time to ask.
    LoopbackServer server(neverAnswer());
    QElapsedTimer timer;
    timer.start();
    // A zero and a negative timeout are both treated as no time to ask.
    EXPECT_EQ(UpdateCheck::fetch(server.url(), 0), Answer::noConnection());
    EXPECT_EQ(UpdateCheck::fetch(server.url(), -1), Answer::noConnection());
    EXPECT_LT(timer.elapsed(), 1000);
    // An empty request shows that no request head reached the server.
    EXPECT_TRUE(server.request().isEmpty());
}

// Fails when the libcurl in use lacks asynchronous name resolution.
TEST(UpdateCheckFetchDeadline, NameLookupRunsUnderTheDeadline)
{
    // Without curl's threaded resolver a hanging name lookup would outlast the deadline.
    EXPECT_TRUE(curl_version_info(CURLVERSION_NOW)->features & CURL_VERSION_ASYNCHDNS);
}

// ---------------------------------------------------------------------------------------
// https, against a python3 TLS server with a certificate made for the test

const char tlsServerScript[] = R"(
import socket, ssl, sys
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(4)
print(server.getsockname()[1], flush=True)
body = b"xp=9.1=dy"
while True:
    connection, _ = server.accept()
    try:
        with context.wrap_socket(connection, server_side=True) as tls:
            head = b""
            while b"\r\n\r\n" not in head:
                data = tls.recv(4096)
                if not data:
                    break
                head += data
            tls.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
    except (ssl.SSLError, OSError):
        pass
)";

// Skips unless openssl, python3 and a TLS-capable libcurl are all present.
TEST(UpdateCheckFetch, HttpsChecksTheCertificateAndTheHostName)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (openssl.isEmpty() || python.isEmpty()
        || !(curl_version_info(CURLVERSION_NOW)->features & CURL_VERSION_SSL))
        GTEST_SKIP() << "needs openssl, python3 and TLS support in libcurl";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    QProcess make;
    // Makes a self-signed P-256 certificate whose only subject alternative name is IP 127.0.0.1.
    // That is why the check by name must fail.
    make.start(openssl,
        { "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
            key, "-out", cert, "-days", "2", "-subj", "/CN=tillora-test", "-addext",
            "subjectAltName=IP:127.0.0.1" });
    ASSERT_TRUE(make.waitForFinished(20000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().constData();

    const QString script = dir.filePath(QStringLiteral("tls_server.py"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(tlsServerScript);
    }
    QProcess server;
    server.start(python, { script, cert, key });
    ASSERT_TRUE(server.waitForStarted(10000));
    // Waits for the first line of output, which is the port the script bound.
    while (!server.canReadLine() && server.waitForReadyRead(10000)) { }
    // toInt gives 0 for output that is not a number, which the ASSERT catches along with the
    // script's error text.
    const int port = server.readLine().trimmed().toInt();
    ASSERT_GT(port, 0) << server.readAllStandardError().constData();
    const QUrl byAddress(QStringLiteral("https://127.0.0.1:%1/version").arg(port));
    const QUrl byName(QStringLiteral("https://localhost:%1/version").arg(port));

    // Not trusted yet: a server answered, but its answer cannot be trusted or read.
    EXPECT_EQ(UpdateCheck::fetch(byAddress, 5000), unreadable);

    // Trust the test's certificate through the bundle that SSL_CERT_FILE names.
    const QByteArray saved = qgetenv("SSL_CERT_FILE");
    qputenv("SSL_CERT_FILE", cert.toLocal8Bit());

    EXPECT_EQ(UpdateCheck::fetch(byAddress, 5000), page("xp=9.1=dy"));
    // Trusted, but made for 127.0.0.1 only: the name in the address must match.
    EXPECT_EQ(UpdateCheck::fetch(byName, 5000), unreadable);

    // Restores the variable for later tests. An empty saved value is treated the same as an unset
    // one.
    if (saved.isEmpty())
        qunsetenv("SSL_CERT_FILE");
    else
        qputenv("SSL_CERT_FILE", saved);
    // The script serves forever, so it is killed once the checks are done.
    server.kill();
    server.waitForFinished(5000);
}

} // namespace
