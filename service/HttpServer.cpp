#include "service/HttpServer.h"

#include <httplib.h>

#include <chrono>

namespace {

// Enough threads for many keep-alive clients at once; each connection holds one.
constexpr size_t kThreads = 64;
constexpr size_t kKeepAliveRequests = 100000;

TTypeRequest ToRequest(const httplib::Request& req, QByteArray body) {
    TTypeRequest r;
    r.Method = QByteArray::fromStdString(req.method);
    r.Target = QByteArray::fromStdString(req.target);
    for (const auto& [name, value] : req.headers)
        r.Headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
    r.Body = std::move(body);
    r.Peer = QByteArray::fromStdString(req.remote_addr);
    return r;
}

constexpr char kBoundary[] = "tvn-service-form-boundary";

// The server library reads multipart forms itself and does not hand out their raw bytes; the
// service reads its forms from a body, so the parts are written out again in one form.
// 0 when read, else the status to answer.
int ReadMultipart(const httplib::ContentReader& reader, TTypeRequest& request) {
    QList<QPair<QByteArray, QByteArray>> parts;
    qsizetype total = 0;
    bool tooLarge = false;
    const bool ok = reader(
        [&](const httplib::MultipartFormData& part) {
            parts.append({QByteArray::fromStdString(part.name), {}});
            return true;
        },
        [&](const char* data, size_t length) {
            total += qsizetype(length);
            tooLarge = total > TService::kMaxBody;
            if (!tooLarge && !parts.isEmpty()) parts.last().second.append(data, qsizetype(length));
            return !tooLarge;
        });
    if (tooLarge) return 413;
    if (!ok) return 400;
    for (const auto& [name, value] : parts)
        request.Body += QByteArray("--") + kBoundary +
                        "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
                        value + "\r\n";
    request.Body += QByteArray("--") + kBoundary + "--\r\n";
    for (auto& [name, value] : request.Headers)
        if (name.toLower() == "content-type")
            value = QByteArray("multipart/form-data; boundary=") + kBoundary;
    return 0;
}

// The body, capped: 0 when read, else the status to answer.
int ReadBody(const httplib::Request& req, const httplib::ContentReader& reader,
             TTypeRequest& request) {
    if (req.is_multipart_form_data()) return ReadMultipart(reader, request);
    bool tooLarge = false;
    const bool ok = reader([&](const char* data, size_t length) {
        tooLarge = request.Body.size() + qsizetype(length) > TService::kMaxBody;
        if (!tooLarge) request.Body.append(data, qsizetype(length));
        return !tooLarge;
    });
    return tooLarge ? 413 : ok ? 0 : 400;
}

// Large replies (lists) are written straight from the service's shared copy, uncopied.
constexpr qsizetype kCopyLimit = 16 * 1024;

void ToResponse(const TServiceReply& reply, httplib::Response& res) {
    res.status = reply.Status;
    if (reply.Body.size() <= kCopyLimit) {
        res.set_content(reply.Body.constData(), size_t(reply.Body.size()),
                        reply.ContentType.constData());
        return;
    }
    res.set_content_provider(
        size_t(reply.Body.size()), reply.ContentType.toStdString(),
        [body = reply.Body](size_t offset, size_t length, httplib::DataSink& sink) {
            return sink.write(body.constData() + offset, length);
        });
}

} // namespace

THttpServer::THttpServer(TService& service, TLog log)
    : FService(service), FLog(std::move(log)), FServer(std::make_unique<httplib::Server>()) {
    Route();
}

THttpServer::~THttpServer() {
    Stop();
}

void THttpServer::Route() {
    httplib::Server& s = *FServer;
    s.new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    s.set_keep_alive_max_count(kKeepAliveRequests);
    s.set_tcp_nodelay(true);
    s.set_payload_max_length(size_t(TService::kMaxBody));
    const auto answer = [this](const httplib::Request& req, httplib::Response& res) {
        ToResponse(FService.Handle(ToRequest(req, QByteArray::fromStdString(req.body))), res);
    };
    const auto answerBody = [this](const httplib::Request& req, httplib::Response& res,
                                   const httplib::ContentReader& reader) {
        TTypeRequest request = ToRequest(req, {});
        if (const int status = ReadBody(req, reader, request)) {
            // The library's own cap may have stopped the read first; it says 413 then.
            res.status = res.status == 413 ? 413 : status;
            res.set_content("bad request body\n", "text/plain");
            return;
        }
        ToResponse(FService.Handle(request), res);
    };
    s.Get(".*", answer);
    s.Post(".*", answerBody);
    s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) res.set_content("bad request\n", "text/plain");
    });
    s.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        if (FLog)
            FLog(
                QByteArray::fromStdString(req.remote_addr + ' ' + req.method + ' ' + req.target +
                                          ' ' + std::to_string(res.status) + ' ' +
                                          (res.body.empty() ? res.get_header_value("Content-Length")
                                                            : std::to_string(res.body.size()))));
    });
}

int THttpServer::Bind(const QByteArray& host, int port) {
    if (port == 0) return FServer->bind_to_any_port(host.toStdString());
    return FServer->bind_to_port(host.toStdString(), port) ? port : -1;
}

void THttpServer::Start() {
    FThread = std::thread([this] { FServer->listen_after_bind(); });
    // The library's stop() does nothing until the accept loop runs: wait for it, or a quick
    // Stop would leave the loop running for ever.
    while (!FServer->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void THttpServer::Run() {
    FServer->listen_after_bind();
}

void THttpServer::Stop() {
    FServer->stop();
    if (FThread.joinable()) FThread.join();
}
