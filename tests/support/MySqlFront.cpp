/*
 * Forwards loopback connections to a server port and rewrites the first packet the server sends on
 * each. One thread accepts; each connection becomes a Link with two more threads, one per
 * direction, and the one from the server handles the greeting before it copies the rest. Each
 * direction adds one to the link's count as it ends, and the acceptor clears away links that
 * reached two. The destructor joins the acceptor before it reaps the rest, so no link can appear
 * meanwhile.
 */
#include "tests/support/MySqlFront.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

constexpr uint32_t kLongPassword = 1;  // CLIENT_LONG_PASSWORD, which MariaDB leaves clear
constexpr uint32_t kSecureConnection = 1u << 15;
constexpr uint32_t kPluginAuth = 1u << 19;

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("MySQL front: " + what + ": " + std::strerror(errno));
}

// send may take only part of the bytes, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a vanished peer into an error instead of a SIGPIPE, which would end the test process.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Also false when the peer closes before size bytes have come; data is then only partly filled.
bool ReadAll(int fd, char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = recv(fd, data, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Copies bytes from one socket to the other until either side ends. An end
// of file is passed on as one (the write side shut); an error ends both.
void Pump(int from, int to) {
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = recv(from, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) {
            // Only half the connection ends here: the other direction can still carry an answer to
            // what was sent before.
            shutdown(to, SHUT_WR);
            return;
        }
        if (n < 0 || !WriteAll(to, buffer, static_cast<size_t>(n))) break;
    }
    // Shut but not closed: the thread of the other direction wakes from its recv, and the
    // descriptors stay valid until Reap has joined both threads.
    shutdown(from, SHUT_RDWR);
    shutdown(to, SHUT_RDWR);
}

// Passes the server's first packet on rewritten, then everything else as is.
void PumpGreeting(int server, int client, const MySqlGreeting& greeting) {
    unsigned char header[4];
    if (ReadAll(server, reinterpret_cast<char*>(header), 4)) {
        // The packet length is three bytes, low byte first, so 4a 00 00 means 74. The fourth
        // header byte is the sequence number.
        const size_t size = header[0] | (header[1] << 8) | (header[2] << 16);
        std::string payload(size, '\0');
        if (ReadAll(server, payload.data(), size)) {
            const std::string rewritten = RewriteGreeting(payload, greeting);
            const size_t n = rewritten.size();
            // The version and method can change the size, so the length is written anew, while the
            // sequence number goes out as it came.
            const char out[4] = {static_cast<char>(n & 0xff), static_cast<char>((n >> 8) & 0xff),
                                 static_cast<char>((n >> 16) & 0xff), static_cast<char>(header[3])};
            if (WriteAll(client, out, 4) && WriteAll(client, rewritten.data(), n)) return Pump(server, client);
        }
    }
    shutdown(server, SHUT_RDWR);
    shutdown(client, SHUT_RDWR);
}

int ListenOnLoopback(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) Fail("socket");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 64) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
        close(fd);
        Fail("listen on 127.0.0.1");
    }
    // The address was bound with port 0, which lets the kernel pick a free port; getsockname has
    // told which.
    port = ntohs(a.sin_port);
    return fd;
}

int ConnectToLoopback(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Otherwise Nagle's algorithm may hold back the small packets of a request and answer, and slow
// each exchange through the front.
void NoDelay(int fd) {
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// The casts keep a byte of 0x80 or more from being sign-extended over the other half. The caller
// must know that at + 1 is inside the string.
uint16_t Le16At(const std::string& s, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}

void PutLe16At(std::string& s, size_t at, uint16_t v) {
    s[at] = static_cast<char>(v & 0xff);
    s[at + 1] = static_cast<char>(v >> 8);
}

}  // namespace

// Protocol 10: version NUL, id(4), scramble(8), filler(1), capabilities low(2),
// charset(1), status(2), capabilities high(2), scramble length(1), reserved(6),
// MariaDB's extended capabilities(4), scramble rest, method NUL.
std::string RewriteGreeting(const std::string& payload, const MySqlGreeting& greeting) {
    if (payload.empty() || payload[0] != '\x0a') return payload;
    const size_t versionEnd = payload.find('\0', 1);
    if (versionEnd == std::string::npos) return payload;
    // For the version "8.0.36" the NUL is at 7, so caps is 21, reserved 29 and rest 39.
    const size_t caps = versionEnd + 1 + 4 + 8 + 1;
    const size_t reserved = caps + 2 + 1 + 2 + 2 + 1;
    const size_t rest = reserved + 10;
    if (payload.size() < rest) return payload;
    // The high half of the flags starts 5 bytes after the low half: 2 for the low half itself, 1
    // for the charset, 2 for the status.
    const uint32_t flags = Le16At(payload, caps) | (static_cast<uint32_t>(Le16At(payload, caps + 5)) << 16);
    std::string out = std::string(1, '\x0a') + greeting.Version + '\0';
    std::string tail = payload.substr(versionEnd + 1, rest - versionEnd - 1);
    // The tail starts after the version's NUL, so a payload offset less shift is a tail offset:
    // with the NUL at 7, caps goes from 21 to 13.
    const size_t shift = versionEnd + 1;
    // The added flag is bit 0, so the high half needs no rewriting.
    PutLe16At(tail, caps - shift, static_cast<uint16_t>((flags | kLongPassword) & 0xffff));
    tail.replace(reserved + 6 - shift, 4, 4, '\0');
    out += tail;
    size_t at = rest;
    if (flags & kSecureConnection) {
        const size_t length = static_cast<unsigned char>(payload[reserved - 1]);
        // The length counts the whole scramble, of which 8 bytes came earlier, and at least 13
        // follow. So 21 gives 13 and 30 gives 22; the comparison also keeps a length below 8 from
        // wrapping round.
        const size_t scramble = length > 8 + 13 ? length - 8 : 13;
        out += payload.substr(at, scramble);
        at += scramble;
    }
    if (flags & kPluginAuth) return out + greeting.Method + '\0';
    // substr throws for a start beyond the end, which at can be when the payload stops inside the
    // scramble.
    return out + payload.substr(std::min(at, payload.size()));
}

MySqlFront::MySqlFront(int targetPort, MySqlGreeting greeting)
    : targetPort_(targetPort), greeting_(std::move(greeting)) {
    listenFd_ = ListenOnLoopback(port_);
    if (pipe2(wakeFds_, O_CLOEXEC) != 0) {
        // The destructor does not run for a constructor that throws, so the socket is closed here.
        close(listenFd_);
        Fail("pipe");
    }
    // Started last, since the thread uses the listening socket and the pipe at once.
    acceptor_ = std::thread([this] { Accept(); });
}

MySqlFront::~MySqlFront() {
    const char stop = 0;
    if (write(wakeFds_[1], &stop, 1) != 1) shutdown(listenFd_, SHUT_RDWR);
    // The acceptor must be gone before its links are reaped and the descriptors it polls are
    // closed.
    acceptor_.join();
    Reap(true);
    close(listenFd_);
    close(wakeFds_[0]);
    close(wakeFds_[1]);
}

void MySqlFront::Accept() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        // The timeout of 1 s lets ended links be reaped even when no new client comes.
        const int ready = poll(fds, 2, 1000);
        if (ready < 0 && errno != EINTR) return;
        if (fds[1].revents) return;
        Reap(false);
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            const int client = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            // Counted before the server is tried, so a client dropped because the server is down
            // counts too.
            ++connections_;
            Open(client);
        }
    }
}

void MySqlFront::Open(int client) {
    const int server = ConnectToLoopback(targetPort_);
    if (server < 0) {
        close(client);
        return;
    }
    NoDelay(client);
    NoDelay(server);
    std::lock_guard<std::mutex> lock(mutex_);
    // The threads keep a reference to the link, which a std::list leaves in place while others are
    // added or erased.
    Link& link = links_.emplace_back();
    link.client = client;
    link.server = server;
    link.down = std::thread([&link, this] {
        PumpGreeting(link.server, link.client, greeting_);
        ++link.ended;
    });
    link.up = std::thread([&link] {
        Pump(link.client, link.server);
        ++link.ended;
    });
}

// Joins and closes the links whose two directions ended (all of them, ended
// first, when the front goes away).
void MySqlFront::Reap(bool all) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = links_.begin(); it != links_.end();) {
        if (all) {
            // This wakes threads blocked on the sockets; without it the joins could wait for as
            // long as the client stays connected.
            shutdown(it->client, SHUT_RDWR);
            shutdown(it->server, SHUT_RDWR);
        } else if (it->ended < 2) {
            ++it;
            continue;
        }
        // Joined before the close, or a thread could use a descriptor number already given to
        // another connection.
        it->up.join();
        it->down.join();
        close(it->client);
        close(it->server);
        it = links_.erase(it);
    }
}
