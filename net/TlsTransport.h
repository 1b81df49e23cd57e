#pragma once

#include <QObject>
#include <QString>

namespace kanorive {

// The TLS side of the client: which roots the server's certificate must chain to.
class TlsTransport : public QObject {
    Q_OBJECT
public:
    explicit TlsTransport(QObject* parent = nullptr);

    // A PEM file of trusted root certificates used instead of the system's store; empty: the system's store.
    void SetCaFile(const QString& pemFile);
    QString CaFile() const;

private:
    QString caFile_;
};

}  // namespace kanorive
