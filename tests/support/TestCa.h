#pragma once

#include <QString>

namespace kanorive::test {

// Certificates for the loopback server, made with the openssl command once per test process.
struct TestCa {
    QString caFile;                       // the root that tests trust (TlsTransport::SetCaFile)
    QString serverCert, serverKey;        // signed by caFile; SAN DNS:localhost and IP:127.0.0.1
    QString wrongHostCert, wrongHostKey;  // signed by caFile for "wrong.example" only
    QString untrustedCaFile, untrustedCert, untrustedKey;  // a root of its own, not in caFile; SAN as above
};

// Throws std::runtime_error, with openssl's output, when the certificates cannot be made.
const TestCa& TestCertificates();

}  // namespace kanorive::test
