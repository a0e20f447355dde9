/*
 * Runs blocking HTTP requests on one libcurl easy handle, which is driven through the multi handle
 * of an abort switch. Each public request first calls Prepare, which resets the easy handle and
 * points its options and callbacks at a TTransfer that lives for that one request. It then calls
 * Perform, which attaches the handle to the multi, lets Drive poll it until it completes, is
 * aborted or hits the read time-out, and detaches and resets it on every exit. Finish stores the
 * status and content type in the client and turns failures into exceptions. DecodeText reads that
 * stored content type, so each text variant decodes right after its byte call.
 */
#include "platform/HttpClient.h"

#include "platform/CurlGlobal.h"
#include "platform/HttpAbort.h"

#include <QStringDecoder>

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// A wait in curl_multi_poll never lasts longer, so time-outs are seen promptly.
constexpr int kPollSliceMs = 1000;

// Scans the ';'-separated parts of a Content-Type for a charset parameter, matching its name
// without case and dropping surrounding quotes. For example, `text/html; Charset="ISO-8859-1"`
// gives `ISO-8859-1`; a type without the parameter gives an empty array.
QByteArray CharsetOf(const QByteArray& contentType) {
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.toLower().startsWith("charset=")) {
            QByteArray value = p.mid(8).trimmed();
            // A value made of a single quote both starts and ends with it; the size test leaves
            // such a value as it is.
            if (value.startsWith('"') && value.endsWith('"') && value.size() >= 2)
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

} // namespace

const QByteArray THttpClient::DefaultUserAgent = "Mozilla/3.0 (compatible; Tollvane)";

// Per-request state that the callbacks fill in through the user pointers set in Prepare; it lives
// in the calling request's frame.
struct THttpClient::TTransfer {
    QByteArray body;
    QByteArray statusLine;
    qint64 maxBody = 0;
    bool tooLarge = false;
    // Becomes true once libcurl reports a connect time; until then only the connect time-out
    // applies and the read clock does not run.
    bool connected = false;
    // The last sum of downloaded and uploaded bytes that OnProgress saw, compared on each call to
    // detect movement.
    curl_off_t progress = 0;
    Clock::time_point lastActivity = Clock::now();
    char error[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    curl_mime* mime = nullptr;

    // Frees the header list and the form, which is why Perform resets the easy handle before this
    // object goes out of scope.
    ~TTransfer() {
        curl_slist_free_all(headers);
        curl_mime_free(mime);
    }
    void Activity() { lastActivity = Clock::now(); }
};

// Without a shared switch the client creates and owns one, so FAbort is never null. The CA file
// default is read from the environment only here, at construction.
THttpClient::THttpClient(THttpAbort* abort) {
    EnsureCurlGlobal();
    FEasy = curl_easy_init();
    if (!abort) {
        FOwnAbort = std::make_unique<THttpAbort>();
        abort = FOwnAbort.get();
    }
    FAbort = abort;
    FCaFile = qgetenv("TOLLVANE_CA_FILE");
}

THttpClient::~THttpClient() {
    curl_easy_cleanup(FEasy);
}

void THttpClient::SetProxy(const QString& host, int port) {
    FProxy = "http://" + host.toUtf8() + ':' + QByteArray::number(port);
}

void THttpClient::ClearProxy() {
    FProxy.clear();
}

void THttpClient::SetRequestHeader(const QByteArray& name, const QByteArray& value) {
    const QByteArray prefix = name.toLower() + ':';
    // Any earlier header of the same name, compared without case, is removed first. The prefix
    // includes the colon, so setting "Accept" leaves "Accept-Language" in place.
    FHeaders.removeIf([&](const QByteArray& h) { return h.toLower().startsWith(prefix); });
    if (!value.isEmpty()) FHeaders.append(name + ": " + value);
}

void THttpClient::Abort() {
    FAbort->Abort();
}

QString THttpClient::Get(const QString& url) {
    return DecodeText(GetBytes(url));
}

QByteArray THttpClient::GetBytes(const QString& url) {
    TTransfer transfer;
    Prepare(url, transfer);
    curl_easy_setopt(FEasy, CURLOPT_HTTPGET, 1L);
    Perform(transfer);
    return transfer.body;
}

QString THttpClient::PostMultipart(const QString& url, const QList<THttpFormField>& fields) {
    return DecodeText(PostMultipartBytes(url, fields));
}

QByteArray THttpClient::PostMultipartBytes(const QString& url,
                                           const QList<THttpFormField>& fields) {
    TTransfer transfer;
    Prepare(url, transfer);
    // The form belongs to the transfer and is freed in its destructor, together with its parts.
    transfer.mime = curl_mime_init(FEasy);
    for (const THttpFormField& field : fields) {
        curl_mimepart* part = curl_mime_addpart(transfer.mime);
        curl_mime_name(part, field.Name.constData());
        curl_mime_data(part, field.Value.constData(), size_t(field.Value.size()));
    }
    curl_easy_setopt(FEasy, CURLOPT_MIMEPOST, transfer.mime);
    Perform(transfer);
    return transfer.body;
}

void THttpClient::Prepare(const QString& url, TTransfer& transfer) {
    // The reset clears every option of the previous request, so each request starts from the
    // client's current settings alone. The response code and content type are cleared so that a
    // request that fails early does not report the previous reply.
    curl_easy_reset(FEasy);
    FResponseCode = 0;
    FContentType.clear();
    transfer.maxBody = FMaxBody;
    for (const QByteArray& header : FHeaders)
        transfer.headers = curl_slist_append(transfer.headers, header.constData());
    const QByteArray address = url.toUtf8();
    CURL* e = FEasy;
    curl_easy_setopt(e, CURLOPT_URL, address.constData());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Only http and https are allowed, for the first URL and for redirect targets alike.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // An empty proxy also keeps http_proxy and friends of the environment out; an empty
    // exception list keeps no_proxy from bypassing the proxy for some hosts.
    curl_easy_setopt(e, CURLOPT_PROXY, FProxy.constData());
    curl_easy_setopt(e, CURLOPT_NOPROXY, "");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, FRedirects ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, long(kMaxRedirects));
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, transfer.headers);
    curl_easy_setopt(e, CURLOPT_USERAGENT, FUserAgent.constData());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(FConnectTimeout));
    // Each request opens its own connection and closes it afterwards, which matches the default
    // "Connection: close" header.
    curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    if (!FCaFile.isEmpty()) curl_easy_setopt(e, CURLOPT_CAINFO, FCaFile.constData());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, transfer.error);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &THttpClient::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &THttpClient::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
    // Progress reports must be switched on for OnProgress to run; it keeps the read clock fresh
    // while bytes move, during uploads as well.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &THttpClient::OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);
}

void THttpClient::Perform(TTransfer& transfer) {
    // If the switch is already raised, the request fails before its handle joins the multi.
    if (FAbort->Aborted()) throw EHttpAborted();
    CURLM* multi = FAbort->Multi();
    curl_multi_add_handle(multi, FEasy);
    // The handle must not keep pointers into the transfer (buffers, header list, form) once
    // it is gone.
    const auto release = [&] {
        curl_multi_remove_handle(multi, FEasy);
        curl_easy_reset(FEasy);
    };
    // The handle is detached and reset on both normal and exceptional exit, because the TTransfer
    // it points into dies when the caller's frame unwinds.
    try {
        Drive(transfer);
    } catch (...) {
        release();
        throw;
    }
    release();
}

// Runs the transfer on the abort switch's multi handle until it ends, the switch is raised
// or no byte has come for the read time-out.
void THttpClient::Drive(TTransfer& transfer) {
    CURLM* multi = FAbort->Multi();
    for (;;) {
        // Checked on every round, including right after the poll is woken by Abort.
        if (FAbort->Aborted()) throw EHttpAborted();
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            // Only the DONE message for this client's own handle ends the loop.
            if (message->msg == CURLMSG_DONE && message->easy_handle == FEasy) {
                const CURLcode result = message->data.result;
                // Detached before Finish, so the handle is already off the multi if Finish throws.
                curl_multi_remove_handle(multi, FEasy);
                Finish(transfer, result);
                return;
            }
        }
        if (!transfer.connected) {
            curl_off_t connectTime = 0;
            curl_easy_getinfo(FEasy, CURLINFO_CONNECT_TIME_T, &connectTime);
            // The connection attempt has its own time-out; the read clock starts after it.
            if (connectTime > 0) {
                transfer.connected = true;
                transfer.Activity();
            }
        }
        // With a 3000 ms read time-out and 2500 ms idle, the wait becomes 500 ms, so the time-out
        // fires on the next round instead of up to a slice late.
        int wait = kPollSliceMs;
        if (transfer.connected && FReadTimeout > 0) {
            const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  Clock::now() - transfer.lastActivity)
                                  .count();
            if (idle >= FReadTimeout) throw EHttpError(QStringLiteral("Read timed out"));
            wait = int(std::min<qint64>(wait, FReadTimeout - idle));
        }
        // Returns early on socket activity or on the wakeup that Abort sends.
        curl_multi_poll(multi, nullptr, 0, wait, nullptr);
    }
}

// The code and content type are stored before any throw, so ResponseCode also shows a failing
// reply. tooLarge is tested first, because the 0 that OnBody returns makes libcurl fail with a
// write error, which would otherwise be reported instead.
void THttpClient::Finish(TTransfer& transfer, CURLcode result) {
    long code = 0;
    curl_easy_getinfo(FEasy, CURLINFO_RESPONSE_CODE, &code);
    FResponseCode = int(code);
    const char* type = nullptr;
    curl_easy_getinfo(FEasy, CURLINFO_CONTENT_TYPE, &type);
    FContentType = type ? QByteArray(type) : QByteArray();
    if (transfer.tooLarge) throw EHttpError(QStringLiteral("Reply too large"));
    // Reported as EHttpAborted only when the switch really is raised; otherwise the error falls
    // through to the generic case.
    if (result == CURLE_ABORTED_BY_CALLBACK && FAbort->Aborted()) throw EHttpAborted();
    if (result != CURLE_OK) {
        const QString detail = QString::fromUtf8(transfer.error);
        // Prefers the detailed text in the error buffer and falls back to libcurl's generic text
        // for the code.
        throw EHttpError(detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(result)) : detail);
    }
    // Any status outside 2xx, 404 for example, raises with the final status line as the message
    // and the status attached.
    if (code < 200 || code > 299) {
        const QString line = QString::fromLatin1(transfer.statusLine);
        throw EHttpError(line.isEmpty() ? QStringLiteral("HTTP error %1").arg(code) : line,
                         int(code));
    }
}

// Uses the content type of the last finished request. A charset name that QStringDecoder does not
// know falls back to UTF-8, just like a missing one.
QString THttpClient::DecodeText(const QByteArray& body) const {
    const QByteArray charset = CharsetOf(FContentType);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid()) return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

// With maxBody 100, 90 bytes stored and a 20-byte chunk arriving, tooLarge is set and 0 is
// returned, so libcurl stops and the chunk is dropped. A body that reaches exactly maxBody is
// still accepted.
size_t THttpClient::OnBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<TTransfer*>(user);
    const size_t n = size * count;
    transfer->Activity();
    if (transfer->body.size() + qint64(n) > transfer->maxBody) {
        transfer->tooLarge = true;
        return 0;
    }
    transfer->body.append(data, qsizetype(n));
    return n;
}

size_t THttpClient::OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<TTransfer*>(user);
    const size_t n = size * count;
    transfer->Activity();
    const QByteArray line = QByteArray::fromRawData(data, qsizetype(n));
    // The last status line is the final reply's (after CONNECT and redirects).
    if (line.startsWith("HTTP/")) transfer->statusLine = line.trimmed();
    return n;
}

// Activity counts only when the byte total changes, since libcurl also calls this while nothing
// moves. Returning 0 keeps the transfer running.
int THttpClient::OnProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t,
                            curl_off_t ulnow) {
    auto* transfer = static_cast<TTransfer*>(user);
    if (dlnow + ulnow != transfer->progress) {
        transfer->progress = dlnow + ulnow;
        transfer->Activity();
    }
    return 0;
}
