#pragma once
// Small helpers shared by the tests: bytes and texts, the stored form of a
// password, a refused port, files written and read, a folder that stands for
// the executable's directory.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

#include "platform/sys/System.h"

namespace testutil {

inline QByteArray Bytes(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string Std(const QByteArray& bytes) {
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The stored form of a clear password: the seed, then for each character
// ((c + previous) mod 255) XOR the key's next character, as hex pairs.
inline QByteArray Embaralhar(const QByteArray& clear, const QByteArray& key, int seed, bool lowerCase = false) {
    int previous = seed;
    QByteArray stored = QByteArray::number(seed, 16).rightJustified(2, '0');
    for (qsizetype i = 0; i < clear.size(); ++i) {
        const int c = static_cast<unsigned char>(clear[i]);
        previous = ((c + previous) % 255) ^ static_cast<unsigned char>(key[i % key.size()]);
        stored += QByteArray::number(previous, 16).rightJustified(2, '0');
    }
    return lowerCase ? stored.toLower() : stored.toUpper();
}

// A 127.0.0.1 port that nothing listens on.
inline int RefusedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        qFatal("no free port");
    close(fd);
    return ntohs(address.sin_port);
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The file's bytes; empty when it cannot be read.
inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A folder that stands for the executable's directory while it lives.
class ExecutableDirFixture {
public:
    ExecutableDirFixture() { SetExecutableDirOverride(dir_.path().toStdString()); }
    ~ExecutableDirFixture() { SetExecutableDirOverride(""); }
    ExecutableDirFixture(const ExecutableDirFixture&) = delete;
    ExecutableDirFixture& operator=(const ExecutableDirFixture&) = delete;

    QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    void Write(const char* name, const QByteArray& bytes) const { WriteFile(Path(name), bytes); }

private:
    QTemporaryDir dir_;
};

}  // namespace testutil
