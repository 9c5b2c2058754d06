/*
 * Speaks just enough of the MySQL client protocol to take a server's greeting off a plain socket.
 * ReadGreeting connects, reads one packet, has ParseGreeting split it and, when asked, goes on to
 * TLS over the same socket to collect fingerprints. That order is fixed, since the TLS request is
 * a reply to the greeting. ReadFirstBytes takes at most five bytes and classifies them. The first
 * reports failure by throwing, the second by its result.
 */
#include "platform/db/MyGreeting.h"

#include <errmsg.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/db/DbErrors.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/sys/System.h"

namespace {

// Capability bits. kPluginAuth is bit 19, so it travels in the upper of the greeting's two 16-bit
// halves, and ParseGreeting has to join them before testing it.
constexpr uint32_t kProtocol41 = 0x200;
constexpr uint32_t kSsl = 0x800;
constexpr uint32_t kSecureConnection = 0x8000;
constexpr uint32_t kPluginAuth = 0x80000;

[[noreturn]] void Fail(const std::string& host, int port, const std::string& what) {
    throw EMyError(CR_CONN_HOST_ERROR, "Não foi possível ler a saudação do servidor " + host + ":" +
                                           std::to_string(port) + " (" + what + ").");
}

// The caller owns the returned descriptor. The socket timeouts bound a single recv or send, not
// the whole exchange, and 0 would mean waiting without limit.
int Connect(const std::string& host, int port, int timeoutSeconds) {
    int error = 0;
    const int fd = TcpConnect(host, port, timeoutSeconds * 1000, &error);
    if (fd < 0) Fail(host, port, error == EADDRNOTAVAIL ? "nome não encontrado" : "sem conexão");
    timeval t{timeoutSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
    return fd;
}

bool ReadAll(int fd, unsigned char* data, size_t size) {
    while (size > 0) {
        // recv may deliver less than was asked, hence the loop; a closed connection (0) and a
        // timeout or error (-1) both end in false.
        const ssize_t n = recv(fd, data, size, 0);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The first bytes of a packet: its 4-byte header (length, sequence 0) and
// its first byte, which is 10 for a greeting and 255 for an error.
bool LooksLikeGreeting(const unsigned char* start) {
    // Text protocols fail on the length: "HTTP/" gives 0x48 | 0x54 << 8 | 0x54 << 16 = 5526600.
    const uint32_t length = start[0] | (start[1] << 8) | (start[2] << 16);
    return length > 0 && length < 65536 && start[3] == 0 && (start[4] == 0x0a || start[4] == 0xff);
}

// The packet, or empty; silent tells whether not one byte came.
std::string ReadPacket(int fd, bool& silent) {
    unsigned char header[4];
    // One byte is read by itself so that silence can be told from a packet cut short; both return
    // empty, but silent differs.
    const ssize_t first = recv(fd, header, 1, 0);
    silent = first <= 0;
    if (silent || !ReadAll(fd, header + 1, 3)) return {};
    std::string payload(header[0] | (header[1] << 8) | (header[2] << 16), '\0');
    if (!ReadAll(fd, reinterpret_cast<unsigned char*>(payload.data()), payload.size())) return {};
    return payload;
}

// Little-endian; at + 1 must lie inside s. The casts keep bytes from 0x80 up from being
// sign-extended.
uint32_t Le16(const std::string& s, size_t at) {
    return static_cast<unsigned char>(s[at]) | (static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8);
}

// An SSL request: the client's capabilities with TLS, then TLS begins.
bool RequestTls(int fd) {
    const uint32_t caps = kProtocol41 | kSsl | kSecureConnection | kPluginAuth;
    // The header announces 32 bytes with sequence 1, following the greeting's 0. The capabilities,
    // 0x88a00, go out as 00 8a 08 00.
    unsigned char p[4 + 32] = {32, 0, 0, 1};
    for (int i = 0; i < 4; ++i) p[4 + i] = static_cast<unsigned char>(caps >> (8 * i));
    p[8 + 2] = 1;  // max packet 64 KiB
    p[12] = 45;    // utf8mb4
    return send(fd, p, sizeof p, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof p);
}

std::string Hex(const unsigned char* data, unsigned size) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned i = 0; i < size; ++i) {
        if (i) out += ':';
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

// The fingerprints of the certificate the server shows; it is only looked
// at, not trusted for anything.
void ReadCertificate(int fd, TMyGreeting& greeting) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL* ssl = ctx ? SSL_new(ctx) : nullptr;
    const ScopeGuard release([ctx, ssl] {
        SSL_free(ssl);
        SSL_CTX_free(ctx);
    });
    // OpenSSL's client default does not verify the chain, so a self-signed certificate gets
    // through too. If the handshake fails, the fingerprints stay empty and ReadGreeting still
    // returns the greeting.
    if (!ssl || SSL_set_fd(ssl, fd) != 1 || SSL_connect(ssl) != 1) return;
    X509* cert = SSL_get1_peer_certificate(ssl);
    if (!cert) return;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    if (X509_digest(cert, EVP_sha1(), digest, &size) == 1) greeting.CertificateSha1 = Hex(digest, size);
    if (X509_digest(cert, EVP_sha256(), digest, &size) == 1) greeting.CertificateSha256 = Hex(digest, size);
    X509_free(cert);
    SSL_shutdown(ssl);
}

}  // namespace

TMyGreeting ParseGreeting(const std::string& g) {
    TMyGreeting out;
    if (g.empty() || g[0] != '\x0a') return out;
    const size_t versionEnd = g.find('\0', 1);
    if (versionEnd == std::string::npos) return out;
    out.Version = g.substr(1, versionEnd - 1);
    // Skips the terminator, thread id, first 8 scramble bytes and a filler. For "8.0.36"
    // versionEnd is 7, so caps is 21, the upper capability half is at 26, the scramble length at
    // 28, and the fixed part ends at 39.
    const size_t caps = versionEnd + 1 + 4 + 8 + 1;
    if (g.size() < caps + 2 + 1 + 2 + 2 + 1 + 10) return out;
    const uint32_t flags = Le16(g, caps) | (Le16(g, caps + 5) << 16);
    out.OffersTls = flags & kSsl;
    size_t at = caps + 2 + 1 + 2 + 2 + 1 + 10;
    if (flags & kSecureConnection) {
        const size_t length = static_cast<unsigned char>(g[caps + 7]);
        // The rest of the scramble takes at least 13 bytes: a length of 21 moves at from 39 to 52,
        // a length of 30 to 61.
        at += length > 21 ? length - 8 : 13;
    }
    out.NamesMethod = flags & kPluginAuth;
    // Without a closing zero byte the name runs to the end of the payload, as substr clamps the
    // count.
    if (out.NamesMethod && at < g.size()) out.Method = g.substr(at, g.find('\0', at) - at);
    return out;
}

TMyGreeting ReadGreeting(const std::string& host, int port, int timeoutSeconds, bool withCertificate) {
    const int fd = Connect(host, port, timeoutSeconds);
    const ScopeGuard release([fd] { close(fd); });
    bool silent = false;
    const std::string packet = ReadPacket(fd, silent);
    TMyGreeting greeting = ParseGreeting(packet);
    if (silent)
        Fail(host, port, "o servidor aceitou a conexão e não disse nada em " + std::to_string(timeoutSeconds) + " s");
    // An error packet (first byte 255) ends here as well, although ReadFirstBytes counts it as a
    // Greeting.
    if (greeting.Version.empty()) Fail(host, port, "resposta que não é de um servidor MySQL ou MariaDB");
    if (withCertificate && greeting.OffersTls && RequestTls(fd)) ReadCertificate(fd, greeting);
    return greeting;
}

TFirstBytes ReadFirstBytes(const std::string& host, int port, int timeoutSeconds) {
    int fd = -1;
    try {
        fd = Connect(host, port, timeoutSeconds);
    } catch (const EMyError&) {
        return TFirstBytes::None;
    }
    const ScopeGuard release([fd] { close(fd); });
    unsigned char start[5];
    const ssize_t first = recv(fd, start, 1, 0);
    if (first <= 0) return TFirstBytes::None;
    // Something was sent, but fewer than five bytes, so this is Other and not None.
    if (!ReadAll(fd, start + 1, sizeof start - 1)) return TFirstBytes::Other;
    return LooksLikeGreeting(start) ? TFirstBytes::Greeting : TFirstBytes::Other;
}

bool IsMariaDbVersion(const std::string& version) { return version.find("-MariaDB") != std::string::npos; }

std::string ServerDescription(const std::string& version) {
    if (!IsMariaDbVersion(version)) return "MySQL " + version.substr(0, version.find('-'));
    // "5.5.5-10.11.6-MariaDB-log" is cut to "5.5.5-10.11.6", then loses its six-character prefix.
    // Cutting first keeps a plain "5.5.5-MariaDB" whole, because its dash is gone by then.
    std::string v = version.substr(0, version.find("-MariaDB"));
    if (v.rfind("5.5.5-", 0) == 0) v = v.substr(6);
    return "MariaDB " + v;
}
