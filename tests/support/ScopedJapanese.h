#pragma once

#include <QCoreApplication>
#include <QString>
#include <QTranslator>

namespace kanorive::test {

// The programs' Japanese translation installed for the life of this object, for a test of what a text says in
// Japanese without changing the process's locale. loaded() says whether the built-in translation was found.
class ScopedJapanese {
public:
    ScopedJapanese() : loaded_(translator_.load(QStringLiteral(":/i18n/kanorive_ja.qm"))) {
        if (loaded_) {
            QCoreApplication::installTranslator(&translator_);
        }
    }
    ~ScopedJapanese() { QCoreApplication::removeTranslator(&translator_); }
    ScopedJapanese(const ScopedJapanese&) = delete;
    ScopedJapanese& operator=(const ScopedJapanese&) = delete;

    bool loaded() const { return loaded_; }

private:
    QTranslator translator_;
    bool loaded_;
};

}  // namespace kanorive::test
