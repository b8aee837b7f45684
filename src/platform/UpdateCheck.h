#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <utility>

namespace tillora {

// The update notice: one HTTP GET of a page that holds the published version
// between "xp=" and "=dy".
namespace UpdateCheck {

// The version text between the first "xp=" and the next "=dy" (case-insensitive);
// the empty text when a marker is missing.
QString versionFromPage(const QByteArray& page);

// What one request for the version page came to.
struct Answer {
    enum class Kind {
        // Nothing answered: the name was not resolved, the connection was refused or
        // unreachable, or no answer came in time. An offline till ends here.
        NoConnection,
        // A server answered, but not with a page that can be read (an error status,
        // a broken or cut-off answer, a failed TLS handshake).
        Unreadable,
        // The body of a successful answer.
        Page,
    };
    Kind kind = Kind::NoConnection;
    QByteArray page; // the body, with Kind::Page only

    static Answer noConnection() { return {}; }
    static Answer unreadable() { return { Kind::Unreadable, {} }; }
    static Answer withPage(QByteArray body) { return { Kind::Page, std::move(body) }; }
    bool operator==(const Answer&) const = default;
};

// True when the notice "当前版本已过旧，,请及时更新!" is due: a server answered and
// either its answer cannot be read or the version text is not exactly ownVersion.
// Without a connection nothing is known about the published version: no notice.
bool noticeDue(const Answer& answer, const QString& ownVersion);

// Reads the body of one http:// or https:// page (following a few redirects), giving
// up after timeoutMs in all (name lookup, connection, request and answer together).
// Blocks the calling thread; no event loop is entered.
// An address that cannot be fetched (another scheme, no host) asks nothing and
// counts as no connection.
Answer fetch(const QUrl& url, int timeoutMs = 3000);

} // namespace UpdateCheck
} // namespace tillora
