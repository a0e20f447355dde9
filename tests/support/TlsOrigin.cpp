#include "support/TlsOrigin.h"

#include <QTemporaryFile>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <sys/socket.h>

namespace fixture {

struct TlsOrigin::TKeys {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    SSL_CTX* context = nullptr;
    QTemporaryFile caFile;

    // OpenSSL's free functions accept null, so a Make that failed partway still tears down
    // cleanly.
    ~TKeys() {
        SSL_CTX_free(context);
        X509_free(cert);
        EVP_PKEY_free(key);
    }

    void AddExtension(int nid, const char* value) {
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        // Issuer and subject are the same certificate, since it signs itself.
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        // An extension that fails to parse is skipped, and the certificate is issued without it.
        if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value)) {
            X509_add_ext(cert, ext, -1);
            X509_EXTENSION_free(ext);
        }
    }

    // A self-signed certificate for 127.0.0.1, valid from an hour ago for a day.
    bool Make() {
        key = EVP_EC_gen("P-256");
        cert = X509_new();
        if (!key || !cert) return false;
        // The value 2 means X.509 v3, the version that allows the extensions added below.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Setting the issuer name to the subject name makes the certificate self-issued.
        X509_set_issuer_name(cert, name);
        // CA:TRUE lets the client use this certificate as its own trust anchor from CaFile. The IP
        // subject alternative name lets hostname checks match 127.0.0.1.
        AddExtension(NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(NID_subject_alt_name, "IP:127.0.0.1");
        if (X509_sign(cert, key, EVP_sha256()) == 0) return false;
        context = SSL_CTX_new(TLS_server_method());
        return context && SSL_CTX_use_certificate(context, cert) == 1 &&
               SSL_CTX_use_PrivateKey(context, key) == 1 && WriteCaFile();
    }

    bool WriteCaFile() {
        // The temporary file lives as long as TKeys, so the name returned by CaFile stays valid
        // while the origin exists.
        if (!caFile.open()) return false;
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(bio, cert);
        char* data = nullptr;
        // The data pointer points into the BIO's own buffer, so the write must finish before
        // BIO_free.
        const long size = BIO_get_mem_data(bio, &data);
        const bool written = caFile.write(data, size) == size && caFile.flush();
        BIO_free(bio);
        return written;
    }
};

TlsOrigin::TlsOrigin(QByteArray body)
    : FKeys(std::make_unique<TKeys>()), FBody(std::move(body)),
      FListener([this](Socket& client) { Serve(client); }) {}

TlsOrigin::~TlsOrigin() {
    Stop();
}

int TlsOrigin::Start() {
    // Returns 0 when the keys cannot be made, and the listener is not started then.
    return FKeys->Make() ? FListener.Start() : 0;
}

QByteArray TlsOrigin::CaFile() const {
    return QFile::encodeName(FKeys->caFile.fileName());
}

void TlsOrigin::Serve(Socket& client) {
    timeval wait{10, 0};
    // A 10-second receive timeout makes the handshake and SSL_read fail for a silent client,
    // instead of holding the handler thread.
    setsockopt(client.Fd(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    SSL* ssl = SSL_new(FKeys->context);
    SSL_set_fd(ssl, client.Fd());
    if (SSL_accept(ssl) == 1) {
        QByteArray request;
        char buffer[4096];
        // Only the head is read, capped at 64 KiB. A request body is never consumed.
        while (HeadEnd(request) < 0 && request.size() < 64 * 1024) {
            const int n = SSL_read(ssl, buffer, sizeof buffer);
            if (n <= 0) break;
            request.append(buffer, n);
        }
        const QByteArray reply =
            "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(FBody.size()) +
            "\r\nConnection: close\r\n\r\n" + FBody;
        // The reply goes out only when a complete head arrived. Otherwise the session is just shut
        // down.
        if (HeadEnd(request) >= 0) SSL_write(ssl, reply.constData(), int(reply.size()));
        SSL_shutdown(ssl);
    }
    SSL_free(ssl);
}

} // namespace fixture
