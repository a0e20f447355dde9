#pragma once

#include "platform/Exception.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <curl/curl.h>

#include <memory>

class THttpAbort;

// A request that failed: a network error or time-out (Status 0), or a reply status other than
// success once the redirects were followed (Status is that status).
class EHttpError : public Exception {
public:
    explicit EHttpError(QString message, int status = 0)
        : Exception(std::move(message)), FStatus(status) {}
    int Status() const { return FStatus; }

private:
    int FStatus;
};

// The request ended because its abort switch was raised.
class EHttpAborted : public EHttpError {
public:
    EHttpAborted() : EHttpError(QStringLiteral("Request aborted")) {}
};

struct THttpFormField {
    QByteArray Name;
    QByteArray Value;
};

// An HTTP client on one libcurl easy handle: GET to text or bytes, multipart POST, an HTTP
// proxy without credentials (https through it with CONNECT), up to 15 redirects, gzip and
// deflate. Every request opens a fresh connection and closes it afterwards. A client is
// used by one thread at a time; only its abort switch may be raised from another.
class THttpClient {
public:
    static constexpr int kMaxRedirects = 15;
    static constexpr int kDefaultConnectTimeoutMs = 20000;
    static constexpr qint64 kDefaultMaxBody = 64 * 1024 * 1024;
    static const QByteArray DefaultUserAgent;

    // abort: shared with other clients and outliving this one; without it the client has
    // its own, reachable through Abort().
    explicit THttpClient(THttpAbort* abort = nullptr);
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    void SetProxy(const QString& host, int port);
    void ClearProxy();
    // Longest wait for the next byte once connected, in ms; 0 waits for ever.
    void SetReadTimeout(int ms) { FReadTimeout = ms; }
    int ReadTimeout() const { return FReadTimeout; }
    void SetConnectTimeout(int ms) { FConnectTimeout = ms; }
    void SetUserAgent(const QByteArray& agent) { FUserAgent = agent; }
    const QByteArray& UserAgent() const { return FUserAgent; }
    void SetHandleRedirects(bool follow) { FRedirects = follow; }
    // Adds or replaces a request header; an empty value removes it.
    void SetRequestHeader(const QByteArray& name, const QByteArray& value);
    // Replies whose decoded body grows beyond this fail.
    void SetMaxBodySize(qint64 bytes) { FMaxBody = bytes; }
    // Trusted certificate file for https; TOLLVANE_CA_FILE, when set, gives the default.
    void SetCaFile(const QByteArray& path) { FCaFile = path; }

    // The body as text, decoded by the reply's charset (UTF-8 when it names none).
    QString Get(const QString& url);
    QByteArray GetBytes(const QString& url);
    QString PostMultipart(const QString& url, const QList<THttpFormField>& fields);
    // The reply's bytes as they came (after content decoding), for binary replies.
    QByteArray PostMultipartBytes(const QString& url, const QList<THttpFormField>& fields);

    // The status of the last reply (0 before any).
    int ResponseCode() const { return FResponseCode; }
    void Abort();

private:
    struct TTransfer;
    void Prepare(const QString& url, TTransfer& transfer);
    void Perform(TTransfer& transfer);
    void Drive(TTransfer& transfer);
    void Finish(TTransfer& transfer, CURLcode result);
    QString DecodeText(const QByteArray& body) const;

    static size_t OnBody(char* data, size_t size, size_t count, void* user);
    static size_t OnHeader(char* data, size_t size, size_t count, void* user);
    static int OnProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow);

    CURL* FEasy = nullptr;
    std::unique_ptr<THttpAbort> FOwnAbort;
    THttpAbort* FAbort = nullptr;
    QByteArray FProxy;
    QList<QByteArray> FHeaders{"Connection: close", "Expect:"};
    QByteArray FUserAgent = DefaultUserAgent;
    QByteArray FCaFile;
    QByteArray FContentType;
    int FReadTimeout = 0;
    int FConnectTimeout = kDefaultConnectTimeoutMs;
    bool FRedirects = true;
    qint64 FMaxBody = kDefaultMaxBody;
    int FResponseCode = 0;
};
