/*
 * Holds the CA file's path, which HttpClient::Get reads anew for each request.
 */
#include "net/TlsTransport.h"

namespace kanorive {

TlsTransport::TlsTransport(QObject* parent) : QObject(parent) {}

void TlsTransport::SetCaFile(const QString& pemFile) {
    caFile_ = pemFile;
}

QString TlsTransport::CaFile() const {
    return caFile_;
}

}  // namespace kanorive
