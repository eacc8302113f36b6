/*
 * Creates a short-lived certificate authority and issues TLS server certificates from it. The
 * constructor builds a self-signed root and writes it as PEM for clients to trust;
 * MakeServerContext then signs a fresh key and certificate with that root and returns a ready
 * context. The root's key and certificate live as long as the object, and its file is removed with
 * it.
 */
#include "test_ca.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace gptest {
namespace {

void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("OpenSSL: ") + what);
}

EVP_PKEY* NewKey()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    Check(key != nullptr, "key");
    return key;
}

// Values such as "hash" and "keyid:always" are computed from the certificates in the context, so
// the public key must be set first and the issuer must already have its key identifier. The
// certificate gets a copy of the extension, hence the free.
void AddExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    Check(extension != nullptr, value);
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

X509* NewCertificate(EVP_PKEY* key, const char* commonName, long serial)
{
    X509* certificate = X509_new();
    Check(certificate != nullptr, "certificate");
    // Versions count from zero, so 2 means X.509 v3, which extensions require.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
    // Valid from an hour ago, which tolerates small clock differences, until 7 * 86400 = 604800
    // seconds from now, one week.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 7 * 86400);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Skyvane tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    return certificate;
}

} // namespace

TestCertificateAuthority::TestCertificateAuthority(const std::string& caFilePath) : caFile_(caFilePath)
{
    key_ = NewKey();
    certificate_ = NewCertificate(key_, "Skyvane Test CA", 1);
    // Issuer and subject are the same name, as a self-signed root needs.
    X509_set_issuer_name(certificate_, X509_get_subject_name(certificate_));
    AddExtension(certificate_, certificate_, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(certificate_, certificate_, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(certificate_, certificate_, NID_subject_key_identifier, "hash");
    // Signing comes after all fields and extensions, since the signature covers them.
    Check(X509_sign(certificate_, key_, EVP_sha256()) > 0, "sign CA");
    FILE* file = std::fopen(caFile_.c_str(), "w");
    Check(file != nullptr, "CA file");
    PEM_write_X509(file, certificate_);
    std::fclose(file);
}

TestCertificateAuthority::~TestCertificateAuthority()
{
    X509_free(certificate_);
    EVP_PKEY_free(key_);
    std::remove(caFile_.c_str());
}

SSL_CTX* TestCertificateAuthority::MakeServerContext(const std::vector<std::string>& dnsNames, bool withLoopbackIp) const
{
    // Shared by all authorities in the process; the first server certificate gets 101.
    static long serial = 100;
    EVP_PKEY* key = NewKey();
    X509* certificate = NewCertificate(key, dnsNames.empty() ? "server" : dnsNames.front().c_str(), ++serial);
    X509_set_issuer_name(certificate, X509_get_subject_name(certificate_));
    std::string names;
    for (const std::string& dns : dnsNames)
        names += (names.empty() ? "DNS:" : ",DNS:") + dns;
    if (withLoopbackIp)
        names += names.empty() ? "IP:127.0.0.1" : ",IP:127.0.0.1";
    AddExtension(certificate, certificate_, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(certificate, certificate_, NID_key_usage, "critical,digitalSignature");
    AddExtension(certificate, certificate_, NID_ext_key_usage, "serverAuth");
    AddExtension(certificate, certificate_, NID_authority_key_identifier, "keyid:always");
    if (!names.empty())
        AddExtension(certificate, certificate_, NID_subject_alt_name, names.c_str());
    Check(X509_sign(certificate, key_, EVP_sha256()) > 0, "sign server");

    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    Check(context != nullptr, "context");
    Check(SSL_CTX_use_certificate(context, certificate) == 1, "use certificate");
    // Loaded after the certificate, so OpenSSL can check that the two match.
    Check(SSL_CTX_use_PrivateKey(context, key) == 1, "use key");
    // The context holds its own references, so these can go. The caller owns the returned context,
    // which FakeHttpServer takes over when given it.
    X509_free(certificate);
    EVP_PKEY_free(key);
    return context;
}

} // namespace gptest
