#pragma once
// The client side of the authentication methods that a connection may use,
// beyond the library's own mysql_native_password and client_ed25519:
//
// - caching_sha2_password: the fast path proves the password with a scramble;
//   the full path (an account the server has not cached) needs the password
//   itself, which goes only over TLS whose certificate was verified (clear,
//   inside TLS) or encrypted with the server's RSA key pinned from a file.
//   Without either the log-in stops before anything of the password leaves;
//   the server is never asked for its key.
// - sha256_password: always the full path, with the same rules.
// - mysql_clear_password and dialog: refused before anything is sent, and the
//   refusal names the method the server asked for.
//
// Every method the server names, in its greeting or when it switches, is
// compared whole with the allowed list as it arrives (the library's own
// check takes any part of the list, "password" or an empty name included).
// Any other is refused at once: the connection is shut before the client
// answers, so nothing more is sent and nothing is waited for.
//
// Each runs inside the library's log-in, on the thread that connects; what
// it saw is kept in the AuthenticationRecord of that thread's connect.

#include <string>

struct st_mysql;

struct AuthenticationRecord {
    // Given before the connect: the file of the server's RSA public key
    // that the full path may encrypt the password with (empty: none).
    std::string PinnedKeyFile;
    // Seen during the connect.
    std::string ServerVersion;     // the greeting's version
    std::string Method;            // the last of our methods that ran
    std::string SwitchedTo;        // the method the server switched to, if it did
    std::string Refused;           // a method refused (never allowed, or its full path unprotected)
    bool RefusedUnnamed = false;   // the server asked for a method with an empty name
    bool FullPathRefused = false;  // Refused is caching_sha2/sha256 wanting the password unprotected
};

// Makes the record the current thread's for the scope of one connect.
class AuthenticationScope {
public:
    explicit AuthenticationScope(AuthenticationRecord& record);
    ~AuthenticationScope();
    AuthenticationScope(const AuthenticationScope&) = delete;
    AuthenticationScope& operator=(const AuthenticationScope&) = delete;

private:
    AuthenticationRecord* previous_;
};

// Registers the methods above with the library (once per process) and
// returns the list of methods a connection may use. A method whose
// registration failed (the library's own was loaded first) is left out of
// the list, so it is refused rather than run unchecked.
std::string AllowedAuthenticationMethods(st_mysql* mysql);
