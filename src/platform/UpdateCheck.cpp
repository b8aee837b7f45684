#include "UpdateCheck.h"

#include <algorithm>
#include <curl/curl.h>
#include <optional>

namespace tillora::UpdateCheck {

QString versionFromPage(const QByteArray& page)
{
    static const QString open = QStringLiteral("xp=");
    static const QString close = QStringLiteral("=dy");

    const QString text = QString::fromUtf8(page);
    const qsizetype a = text.indexOf(open, 0, Qt::CaseInsensitive);
    if (a < 0)
        return {};
    const qsizetype start = a + open.size();
    const qsizetype c = text.indexOf(close, start, Qt::CaseInsensitive);
    if (c < 0)
        return {};
    const qsizetype length = c - start;
    if (length <= 0)
        return {};
    return text.mid(start, length);
}

bool noticeDue(const Answer& answer, const QString& ownVersion)
{
    switch (answer.kind) {
    case Answer::Kind::NoConnection:
        return false;
    case Answer::Kind::Unreadable:
        return true;
    case Answer::Kind::Page:
        break;
    }
    return versionFromPage(answer.page) != ownVersion;
}

namespace {

// The largest page that is read; a longer one is an answer that cannot be read.
constexpr curl_off_t maxBody = 1024 * 1024;

struct Transfer {
    QByteArray body;
    bool answered = false; // at least the status line of an answer came in
    bool headEnded = false; // the head of the latest answer came in whole
    std::optional<qint64> length; // the declared Content-Length of the current answer
};

bool isDigits(const QByteArray& text)
{
    return !text.isEmpty() && text.size() <= 18
        && std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// Sees each header line of each answer (interim answers and redirects included).
// curl takes a body on trust where the framing is doubtful; such an answer is
// refused here instead: lengths that are not numbers or that disagree, and a
// transfer coding other than chunked (no compression was asked for).
size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    const QByteArray line = QByteArray(data, qsizetype(bytes)).trimmed();
    if (line.startsWith("HTTP/")) {
        transfer->answered = true;
        transfer->headEnded = false;
        transfer->length.reset();
        return bytes;
    }
    if (line.isEmpty()) {
        transfer->headEnded = true;
        return bytes;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return bytes;
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1);
    if (name == "content-length") {
        for (const QByteArray& part : value.split(',')) {
            const QByteArray digits = part.trimmed();
            if (!isDigits(digits))
                return 0;
            const qint64 length = digits.toLongLong();
            if (transfer->length && *transfer->length != length)
                return 0;
            transfer->length = length;
        }
    } else if (name == "transfer-encoding") {
        for (const QByteArray& coding : value.split(',')) {
            const QByteArray c = coding.trimmed().toLower();
            if (!c.isEmpty() && c != "identity" && c != "chunked")
                return 0;
        }
    }
    return bytes;
}

// Collects the body; stops the transfer once it would grow past maxBody.
size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer->body.size() + curl_off_t(bytes) > maxBody)
        return 0;
    transfer->body.append(data, qsizetype(bytes));
    return bytes;
}

bool curlReady()
{
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

bool curlHasTls()
{
    return (curl_version_info(CURLVERSION_NOW)->features & CURL_VERSION_SSL) != 0;
}

Answer answerFor(CURLcode code, long status, Transfer& transfer)
{
    switch (code) {
    case CURLE_OK:
        // curl lets a connection that closes inside the head pass as a finished answer.
        if (transfer.headEnded && status >= 200 && status <= 299)
            return Answer::withPage(std::move(transfer.body));
        return Answer::unreadable(); // an error status, or a redirect too many
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    // Running out of time is no answer in time, whatever came before.
    case CURLE_OPERATION_TIMEDOUT:
        return Answer::noConnection();
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        // A connection closed or broken before the answer began is no answer; once
        // the answer has begun it is a broken answer.
        return transfer.answered ? Answer::unreadable() : Answer::noConnection();
    default:
        // A cut-off or badly framed answer, a page over the limit, a failed TLS
        // handshake or certificate check, something that is not HTTP.
        return Answer::unreadable();
    }
}

} // namespace

Answer fetch(const QUrl& url, int timeoutMs)
{
    const QString scheme = url.scheme().toLower();
    const bool secure = scheme == QLatin1String("https");
    if (!url.isValid() || (!secure && scheme != QLatin1String("http")) || url.host().isEmpty())
        return Answer::noConnection();
    // curl reads a timeout of 0 as "wait for ever"; no time at all means no answer.
    if (timeoutMs <= 0 || !curlReady() || (secure && !curlHasTls()))
        return Answer::noConnection();

    // QUrl's encoded form has no spaces or line breaks, checked again so that nothing
    // can be slipped into the request head.
    const QByteArray address = url.toEncoded(QUrl::RemoveFragment);
    if (std::any_of(address.begin(), address.end(), [](char ch) { return uchar(ch) <= 0x20 || ch == 0x7f; }))
        return Answer::noConnection();

    CURL* curl = curl_easy_init();
    if (!curl)
        return Answer::noConnection();
    curl_slist* fields = curl_slist_append(nullptr, "Connection: close");
    Transfer transfer;

    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_PROXY, ""); // straight to the server, as before
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Tillora");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, fields);
    // The whole call, name lookup included (curl's threaded resolver), keeps to
    // timeoutMs; no signals, as this may run beside other threads.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(timeoutMs));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, maxBody);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    // The trusted certificates are the system's; SSL_CERT_FILE names another bundle,
    // as it does for curl's own command.
    const QByteArray caFile = qgetenv("SSL_CERT_FILE");
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    curl_slist_free_all(fields);
    return answerFor(code, status, transfer);
}

} // namespace tillora::UpdateCheck
