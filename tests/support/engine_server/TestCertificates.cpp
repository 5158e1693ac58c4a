#include "tests/support/engine_server/TestCertificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Certificate = std::unique_ptr<X509, CertificateDeleter>;

constexpr long oneDay = 24 * 60 * 60;

Key makeKey()
{
    Key key(EVP_EC_gen("P-256"));
    if (!key)
        throw std::runtime_error("cannot make a test key");
    return key;
}

void addExtension(X509* certificate, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (!extension)
        throw std::runtime_error("bad certificate extension " + value);
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// `issuer` null makes the certificate its own issuer.
Certificate makeCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer, EVP_PKEY* issuerKey,
    long validFromSeconds, long validToSeconds, bool isAuthority, const std::string& subjectAltName)
{
    Certificate certificate(X509_new());
    X509_set_version(certificate.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), validFromSeconds);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), validToSeconds);
    X509_set_pubkey(certificate.get(), key);

    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(
        name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Zorvanta tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    X509* signer = issuer ? issuer : certificate.get();
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer));

    addExtension(certificate.get(), signer, NID_subject_key_identifier, "hash");
    if (issuer)
        addExtension(certificate.get(), signer, NID_authority_key_identifier, "keyid:always");
    if (isAuthority) {
        addExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(certificate.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(certificate.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        addExtension(certificate.get(), signer, NID_ext_key_usage, "serverAuth");
        addExtension(certificate.get(), signer, NID_subject_alt_name, subjectAltName);
    }
    if (!X509_sign(certificate.get(), issuerKey ? issuerKey : key, EVP_sha256()))
        throw std::runtime_error("cannot sign a test certificate");
    return certificate;
}

std::string pemOfCertificate(X509* certificate)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char* bytes = nullptr;
    long length = BIO_get_mem_data(bio, &bytes);
    std::string pem(bytes, static_cast<size_t>(length));
    BIO_free(bio);
    return pem;
}

std::string pemOfKey(EVP_PKEY* key)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* bytes = nullptr;
    long length = BIO_get_mem_data(bio, &bytes);
    std::string pem(bytes, static_cast<size_t>(length));
    BIO_free(bio);
    return pem;
}

}

struct TestCertificateAuthority::Keys {
    Key key;
    Certificate certificate;
};

TestCertificateAuthority& TestCertificateAuthority::shared()
{
    static TestCertificateAuthority authority;
    return authority;
}

TestCertificateAuthority::TestCertificateAuthority()
    : m_keys(std::make_unique<Keys>())
{
    m_keys->key = makeKey();
    m_keys->certificate = makeCertificate(
        m_keys->key.get(), "Zorvanta Test Authority", nullptr, nullptr, -oneDay, 30 * oneDay, true, {});
    m_certificatePEM = pemOfCertificate(m_keys->certificate.get());

    std::string pattern = (std::filesystem::temp_directory_path() / "zorvanta-test-ca-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a folder for the test authority");
    m_folder = pattern;
    m_certificatePath = m_folder + "/ca.pem";
    std::ofstream(m_certificatePath) << m_certificatePEM;
}

TestCertificateAuthority::~TestCertificateAuthority()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

TestCertificate TestCertificateAuthority::issue(
    TestCertificateKind kind, const std::vector<std::string>& hostNames) const
{
    std::string subjectAltName;
    if (kind == TestCertificateKind::wrongHost) {
        subjectAltName = "DNS:elsewhere.invalid";
    } else {
        subjectAltName = "DNS:localhost,IP:127.0.0.1";
        for (const auto& name : hostNames)
            subjectAltName += ",DNS:" + name;
    }
    long validFrom = kind == TestCertificateKind::expired ? -3 * oneDay : -oneDay;
    long validTo = kind == TestCertificateKind::expired ? -oneDay : 30 * oneDay;

    Key key = makeKey();
    bool isSelfSigned = kind == TestCertificateKind::selfSigned;
    Certificate certificate
        = makeCertificate(key.get(), "localhost", isSelfSigned ? nullptr : m_keys->certificate.get(),
            isSelfSigned ? nullptr : m_keys->key.get(), validFrom, validTo, false, subjectAltName);
    return { pemOfCertificate(certificate.get()), pemOfKey(key.get()) };
}
