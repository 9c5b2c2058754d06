#pragma once
// What a server says before anyone logs in: its greeting (version, the
// authentication method it names, whether it offers TLS) and, on request,
// the certificate it shows when TLS starts. Nothing of a user or a password
// is sent: a connection of its own, closed right after.

#include <string>

struct TMyGreeting {
    std::string Version;       // as the greeting says it ("8.0.36", "5.5.5-10.11.6-MariaDB-...")
    std::string Method;        // the authentication method it names
    bool NamesMethod = false;  // it names one (an old server names none; a new one may name "")
    bool OffersTls = false;
    // The certificate's fingerprints: hex, upper case, ":" between bytes;
    // empty without TLS. SHA-1 is the one the client library can pin.
    std::string CertificateSha1;
    std::string CertificateSha256;
};

// The greeting in a packet's payload; nothing is filled in for a payload
// that is not a protocol-10 greeting.
TMyGreeting ParseGreeting(const std::string& payload);

// Reads the greeting of the server at host:port (TCP), with TLS started
// when asked and offered. Raises EMyError when the server cannot be reached
// or does not greet.
TMyGreeting ReadGreeting(const std::string& host, int port, int timeoutSeconds, bool withCertificate);

// What a server at host:port sends first, before anything is sent to it,
// within the time given: nothing at all (or it could not be reached), the
// start of a MySQL or MariaDB greeting (or of the error packet such a
// server sends instead), or bytes of another kind: another program listens
// on that port.
enum class TFirstBytes { None, Greeting, Other };
TFirstBytes ReadFirstBytes(const std::string& host, int port, int timeoutSeconds);

// True when the version text is a MariaDB server's ("10.11.6-MariaDB-...",
// "5.5.5-10.11.6-MariaDB"); any other is taken for MySQL.
bool IsMariaDbVersion(const std::string& version);

// "MySQL 8.0.36" or "MariaDB 10.11.6": the server's kind and version from
// its version text.
std::string ServerDescription(const std::string& version);
