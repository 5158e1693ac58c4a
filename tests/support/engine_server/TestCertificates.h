#pragma once

#include <memory>
#include <string>
#include <vector>

// What a loopback HTTPS server presents. Every identity except `selfSigned` is issued by the test
// certificate authority of this process.
enum class TestCertificateKind {
    trusted, // valid now, for the names asked for
    selfSigned, // valid now and for the names, but issued by nobody the client knows
    expired, // issued by the test authority, for the names, but out of date
    wrongHost, // issued by the test authority, valid now, for another name only
};

// A key and its certificate, in PEM, for a TLS server.
struct TestCertificate {
    std::string certificatePEM;
    std::string privateKeyPEM;
};

// The certificate authority of one test process: made at first use (an EC P-256 key, so it takes
// milliseconds), written to a file of its own that the network layer's extra-CA setting can name,
// and removed when the process ends.
class TestCertificateAuthority {
public:
    static TestCertificateAuthority& shared();

    const std::string& certificatePEM() const { return m_certificatePEM; }
    const std::string& certificatePath() const { return m_certificatePath; }

    // A server certificate for these DNS names, and always for localhost and 127.0.0.1.
    TestCertificate issue(TestCertificateKind, const std::vector<std::string>& hostNames) const;

    ~TestCertificateAuthority();

private:
    TestCertificateAuthority();
    struct Keys;

    std::unique_ptr<Keys> m_keys;
    std::string m_certificatePEM;
    std::string m_folder;
    std::string m_certificatePath;
};
