#pragma once
// A certificate authority made at test time with OpenSSL: a CA certificate
// written to a PEM file (for the HTTP layer's CA_FILE setting) and server
// certificates it signs for the host names a test asks for. Nothing is
// kept between runs.

#include <openssl/ssl.h>

#include <string>
#include <vector>

namespace gptest {

class TestCertificateAuthority {
public:
    // Makes the CA key and certificate and writes the certificate to
    // caFilePath.
    explicit TestCertificateAuthority(const std::string& caFilePath);
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    const std::string& CaFile() const { return caFile_; }
    // A server context whose certificate names exactly these DNS names (and
    // 127.0.0.1 when withLoopbackIp). The caller frees it with SSL_CTX_free.
    SSL_CTX* MakeServerContext(const std::vector<std::string>& dnsNames, bool withLoopbackIp = false) const;

private:
    EVP_PKEY* key_ = nullptr;
    X509* certificate_ = nullptr;
    std::string caFile_;
};

} // namespace gptest
