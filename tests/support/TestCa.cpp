/*
 * Makes two separate certificate hierarchies with the openssl command in one temporary directory:
 * a root with two leaves, and a second root with one leaf. Files are tied together by their stem,
 * since leaf() signs with the key, config and certificate that root() wrote, so a root has to be
 * made before its leaves. A step that fails throws, so TestCertificates() hands out only a
 * complete set of paths.
 */
#include "support/TestCa.h"

#include <memory>
#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace kanorive::test {
namespace {

class CaMaker {
public:
    explicit CaMaker(const QString& dir) : dir_(dir) {}

    QString path(const QString& name) const { return QDir(dir_).filePath(name); }

    void write(const QString& name, const QByteArray& text) const {
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            throw std::runtime_error("cannot write " + path(name).toStdString());
    }

    // Runs in dir_, so arguments can name files without a path. The channels are merged so that
    // the exception carries openssl's own messages. The wait also fails when the program cannot be
    // started, and errorString() then gives the reason.
    void openssl(const QStringList& arguments) const {
        QProcess process;
        process.setWorkingDirectory(dir_);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(u"openssl"_s, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            throw std::runtime_error("openssl " + arguments.join(u' ').toStdString() +
                                     " failed: " + process.errorString().toStdString() + "\n" +
                                     process.readAll().toStdString());
        }
    }

    void key(const QString& name) const {
        openssl({u"genpkey"_s, u"-algorithm"_s, u"EC"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:P-256"_s,
                 u"-out"_s, name});
    }

    // A self-signed root with the extensions a verifier expects of a CA.
    void root(const QString& name, const QString& commonName) const {
        key(name + u".key"_s);
        // req asks for a distinguished_name section even though -subj supplies the name, hence the
        // empty [dn]. leaf() reuses this config for its signing request.
        write(name + u".cnf"_s,
              "[req]\ndistinguished_name = dn\n[dn]\n[v3_ca]\nbasicConstraints = critical,CA:TRUE\n"
              "keyUsage = critical,keyCertSign,cRLSign\nsubjectKeyIdentifier = hash\n");
        openssl({u"req"_s, u"-x509"_s, u"-new"_s, u"-key"_s, name + u".key"_s, u"-out"_s, name + u".pem"_s,
                 u"-days"_s, u"3650"_s, u"-subj"_s, u"/CN="_s + commonName, u"-config"_s, name + u".cnf"_s,
                 u"-extensions"_s, u"v3_ca"_s});
    }

    void leaf(const QString& name, const QString& ca, const QString& commonName,
              const QString& altNames) const {
        key(name + u".key"_s);
        openssl({u"req"_s, u"-new"_s, u"-key"_s, name + u".key"_s, u"-out"_s, name + u".csr"_s, u"-subj"_s,
                 u"/CN="_s + commonName, u"-config"_s, ca + u".cnf"_s});
        write(name + u".ext"_s,
              "basicConstraints = critical,CA:FALSE\n"
              "keyUsage = critical,digitalSignature,keyEncipherment\n"
              "extendedKeyUsage = serverAuth\n"
              "subjectKeyIdentifier = hash\nauthorityKeyIdentifier = keyid\n"
              "subjectAltName = " +
                  altNames.toUtf8() + "\n");
        // -CAcreateserial makes the root's serial number file if there is none yet, so the first
        // leaf of a root needs no preparation.
        openssl({u"x509"_s, u"-req"_s, u"-in"_s, name + u".csr"_s, u"-CA"_s, ca + u".pem"_s, u"-CAkey"_s,
                 ca + u".key"_s, u"-CAcreateserial"_s, u"-days"_s, u"825"_s, u"-out"_s, name + u".pem"_s,
                 u"-extfile"_s, name + u".ext"_s});
    }

private:
    QString dir_;
};

TestCa makeCertificates() {
    // Lives until the process ends, so every server of the run can read the files.
    static std::unique_ptr<QTemporaryDir> storage = std::make_unique<QTemporaryDir>();
    if (!storage->isValid())
        throw std::runtime_error("cannot make a temporary directory for the test CA");
    const CaMaker maker(storage->path());
    const QString localhost = u"DNS:localhost,IP:127.0.0.1"_s;
    maker.root(u"ca"_s, u"Kanorive Test CA"_s);
    maker.leaf(u"server"_s, u"ca"_s, u"localhost"_s, localhost);
    // Its issuer is the same as the server's, so a client that trusts ca.pem can object only to
    // the host name.
    maker.leaf(u"wrong-host"_s, u"ca"_s, u"wrong.example"_s, u"DNS:wrong.example"_s);
    // The reverse case: the leaf below carries the right host names, but its chain ends at a root
    // that ca.pem does not contain.
    maker.root(u"untrusted-ca"_s, u"Kanorive Untrusted CA"_s);
    maker.leaf(u"untrusted"_s, u"untrusted-ca"_s, u"localhost"_s, localhost);

    TestCa ca;
    ca.caFile = maker.path(u"ca.pem"_s);
    ca.serverCert = maker.path(u"server.pem"_s);
    ca.serverKey = maker.path(u"server.key"_s);
    ca.wrongHostCert = maker.path(u"wrong-host.pem"_s);
    ca.wrongHostKey = maker.path(u"wrong-host.key"_s);
    ca.untrustedCaFile = maker.path(u"untrusted-ca.pem"_s);
    ca.untrustedCert = maker.path(u"untrusted.pem"_s);
    ca.untrustedKey = maker.path(u"untrusted.key"_s);
    return ca;
}

}  // namespace

const TestCa& TestCertificates() {
    // A static local is initialised once, even with concurrent callers. If makeCertificates()
    // throws, the next call tries again.
    static const TestCa ca = makeCertificates();
    return ca;
}

}  // namespace kanorive::test
