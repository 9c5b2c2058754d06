#include "platform/db/MyAuthentication.h"

#include <errmsg.h>
#include <mysql.h>
#include <mysql/client_plugin.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/db/MyGreeting.h"
#include "platform/sys/ScopeGuard.h"

// Exported by the library, not declared in its headers: a function that
// sees every read (mode 0) and write of every connection, on the thread
// doing it, before the library acts on what was read.
extern "C" int ma_pvio_register_callback(my_bool registering,
                                         void (*callback)(int mode, MYSQL* mysql, const uchar* buffer, size_t length));

namespace {

thread_local AuthenticationRecord* tCurrent = nullptr;

constexpr size_t kScrambleLength = 20;
constexpr unsigned char kFastPathDone = 3;
constexpr unsigned char kFullPathNeeded = 4;

AuthenticationRecord& Current() {
    static thread_local AuthenticationRecord unused;
    return tCurrent ? *tCurrent : unused;
}

void Begin(MYSQL* mysql, const char* method) {
    AuthenticationRecord& r = Current();
    r.Method = method;
    if (mysql->server_version) r.ServerVersion = mysql->server_version;
}

// A read that ends the method: an error, or the server switching to another
// method (the library then carries on with that one).
int EndOnRead(MYSQL* mysql) {
    if (mysql->net.read_pos && mysql->net.read_pos[0] == 254)
        Current().SwitchedTo = reinterpret_cast<const char*>(mysql->net.read_pos + 1);
    return CR_ERROR;
}

int Refuse(const char* method, bool fullPath) {
    AuthenticationRecord& r = Current();
    r.Refused = method;
    r.FullPathRefused = fullPath;
    return CR_ERROR;
}

// The methods a connection may use, completed once by
// AllowedAuthenticationMethods with those registered here.
std::string& AllowedList() {
    static std::string allowed = "mysql_native_password,client_ed25519";
    return allowed;
}

// Whether the list holds the method as one of its whole names.
bool IsAllowed(const std::string& method) {
    const std::string& list = AllowedList();
    for (size_t at = 0; at <= list.size();) {
        const size_t comma = std::min(list.find(',', at), list.size());
        if (list.compare(at, comma - at, method) == 0) return true;
        at = comma + 1;
    }
    return false;
}

// What the server said during the log-in, as it is read: its packets in
// order, the greeting first, until the log-in ends (an OK or error packet).
// A method it names that the list does not hold whole ends the log-in
// there: the socket is shut before the library answers, so nothing is sent
// after and no answer is waited for.
struct LoginReading {
    std::string Bytes;
    size_t Parsed = 0;
    int Packets = 0;
    bool Over = false;
};

thread_local LoginReading tReading;

void RefuseNamed(MYSQL* mysql, const std::string& method) {
    AuthenticationRecord& r = Current();
    r.Refused = method;
    r.RefusedUnnamed = method.empty();
    r.FullPathRefused = false;
    tReading.Over = true;
    shutdown(mysql_get_socket(mysql), SHUT_RDWR);
}

// The method a packet of the log-in names: the greeting's, or the one an
// authentication switch (0xFE, the name, its data) asks for; nullopt when
// it names none.
std::optional<std::string> MethodNamed(const std::string& payload, bool greeting) {
    if (greeting) {
        const TMyGreeting g = ParseGreeting(payload);
        if (!g.Version.empty()) Current().ServerVersion = g.Version;
        return g.NamesMethod ? std::optional(g.Method) : std::nullopt;
    }
    if (payload.empty() || payload[0] != '\xfe') return std::nullopt;
    // 0xFE alone is the old servers' switch to their pre-4.1 method.
    if (payload.size() == 1) return "mysql_old_password";
    return payload.substr(1, payload.find('\0', 1) - 1);
}

void OnLoginPacket(MYSQL* mysql, const std::string& payload) {
    const bool greeting = tReading.Packets++ == 0;
    if (!greeting && !payload.empty() && (payload[0] == '\0' || payload[0] == '\xff')) {
        tReading.Over = true;
        return;
    }
    if (const auto method = MethodNamed(payload, greeting); method && !IsAllowed(*method)) RefuseNamed(mysql, *method);
}

void ReadLoginPackets(MYSQL* mysql, const uchar* buffer, size_t length) {
    LoginReading& r = tReading;
    r.Bytes.append(reinterpret_cast<const char*>(buffer), length);
    while (!r.Over && r.Bytes.size() >= r.Parsed + 4) {
        const auto* h = reinterpret_cast<const unsigned char*>(r.Bytes.data() + r.Parsed);
        const size_t size = h[0] | (h[1] << 8) | (h[2] << 16);
        if (r.Bytes.size() < r.Parsed + 4 + size) break;
        const std::string payload = r.Bytes.substr(r.Parsed + 4, size);
        r.Parsed += 4 + size;
        OnLoginPacket(mysql, payload);
    }
}

// Called from inside the library's C code: nothing may escape. A failed
// read comes with the length -1 (as size_t).
void OnRead(int mode, MYSQL* mysql, const uchar* buffer, size_t length) {
    if (mode != 0 || !tCurrent || tReading.Over || !mysql || static_cast<ssize_t>(length) <= 0) return;
    try {
        ReadLoginPackets(mysql, buffer, length);
    } catch (...) {
        tReading.Over = true;  // out of memory: the library's own check is left
    }
}

const char* Password(MYSQL* mysql) { return mysql->passwd ? mysql->passwd : ""; }

bool TlsActive(MYSQL* mysql) { return mysql_get_ssl_cipher(mysql) != nullptr; }

const char* PinnedKeyFile() {
    const std::string& file = Current().PinnedKeyFile;
    return file.empty() ? nullptr : file.c_str();
}

std::vector<unsigned char> Sha256(const unsigned char* a, size_t na, const unsigned char* b = nullptr, size_t nb = 0) {
    std::vector<unsigned char> out(32);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const ScopeGuard release([ctx] { EVP_MD_CTX_free(ctx); });
    unsigned n = 0;
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    EVP_DigestUpdate(ctx, a, na);
    if (b) EVP_DigestUpdate(ctx, b, nb);
    EVP_DigestFinal_ex(ctx, out.data(), &n);
    return out;
}

// XOR(SHA256(password), SHA256(SHA256(SHA256(password)), nonce)).
std::vector<unsigned char> Scramble(const char* password, const unsigned char* nonce) {
    const auto* p = reinterpret_cast<const unsigned char*>(password);
    const std::vector<unsigned char> once = Sha256(p, std::strlen(password));
    const std::vector<unsigned char> twice = Sha256(once.data(), once.size());
    const std::vector<unsigned char> salted = Sha256(twice.data(), twice.size(), nonce, kScrambleLength);
    std::vector<unsigned char> out(32);
    for (size_t i = 0; i < out.size(); ++i) out[i] = once[i] ^ salted[i];
    return out;
}

// The password and its terminator, XORed with the nonce and encrypted with
// the pinned key (RSA OAEP). Empty when the key file is unreadable.
std::vector<unsigned char> EncryptWithPinnedKey(const char* file, const char* password, const unsigned char* nonce) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream pem;
    pem << in.rdbuf();
    const std::string text = pem.str();
    BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
    EVP_PKEY* key = bio ? PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr) : nullptr;
    EVP_PKEY_CTX* ctx = key ? EVP_PKEY_CTX_new(key, nullptr) : nullptr;
    const ScopeGuard release([bio, key, ctx] {
        EVP_PKEY_CTX_free(ctx);
        EVP_PKEY_free(key);
        BIO_free(bio);
    });
    if (!ctx || EVP_PKEY_encrypt_init(ctx) <= 0 || EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING) <= 0)
        return {};
    std::vector<unsigned char> plain(password, password + std::strlen(password) + 1);
    for (size_t i = 0; i < plain.size(); ++i) plain[i] ^= nonce[i % kScrambleLength];
    size_t size = 0;
    if (EVP_PKEY_encrypt(ctx, nullptr, &size, plain.data(), plain.size()) <= 0) return {};
    std::vector<unsigned char> out(size);
    if (EVP_PKEY_encrypt(ctx, out.data(), &size, plain.data(), plain.size()) <= 0) return {};
    out.resize(size);
    OPENSSL_cleanse(plain.data(), plain.size());
    return out;
}

// The password itself, only to a server known to be the right one: inside
// verified TLS (a connection with TLS on was verified, or it would not have
// got this far), or encrypted with the key pinned from a file.
int SendPassword(MYSQL_PLUGIN_VIO* vio, MYSQL* mysql, const char* method, const unsigned char* nonce) {
    const char* password = Password(mysql);
    if (TlsActive(mysql)) {
        const auto* p = reinterpret_cast<const unsigned char*>(password);
        return vio->write_packet(vio, p, static_cast<int>(std::strlen(password) + 1)) ? CR_ERROR : CR_OK;
    }
    const char* key = PinnedKeyFile();
    if (!key) return Refuse(method, true);
    const std::vector<unsigned char> sealed = EncryptWithPinnedKey(key, password, nonce);
    if (sealed.empty()) return Refuse(method, true);
    return vio->write_packet(vio, sealed.data(), static_cast<int>(sealed.size())) ? CR_ERROR : CR_OK;
}

bool ReadNonce(MYSQL_PLUGIN_VIO* vio, unsigned char* nonce) {
    unsigned char* packet = nullptr;
    const int n = vio->read_packet(vio, &packet);
    if (n < static_cast<int>(kScrambleLength)) return false;
    std::memcpy(nonce, packet, kScrambleLength);
    return true;
}

// The method begins: the server's nonce, 20 bytes (usually with a
// terminator). False when the read ends the method instead.
bool Start(MYSQL_PLUGIN_VIO* vio, MYSQL* mysql, const char* method, unsigned char* nonce) {
    Begin(mysql, method);
    return ReadNonce(vio, nonce);
}

int CachingSha2(MYSQL_PLUGIN_VIO* vio, MYSQL* mysql) {
    unsigned char nonce[kScrambleLength];
    if (!Start(vio, mysql, "caching_sha2_password", nonce)) return EndOnRead(mysql);
    const char* password = Password(mysql);
    if (!*password) return vio->write_packet(vio, nullptr, 0) ? CR_ERROR : CR_OK;
    const std::vector<unsigned char> proof = Scramble(password, nonce);
    if (vio->write_packet(vio, proof.data(), static_cast<int>(proof.size()))) return CR_ERROR;
    unsigned char* answer = nullptr;
    const int n = vio->read_packet(vio, &answer);
    if (n < 0) return EndOnRead(mysql);
    if (n == 1 && answer[0] == kFastPathDone) return CR_OK;
    if (n == 1 && answer[0] == kFullPathNeeded) return SendPassword(vio, mysql, "caching_sha2_password", nonce);
    if (n > 0 && answer[0] == 0) return CR_OK_HANDSHAKE_COMPLETE;
    return CR_ERROR;
}

int Sha256Password(MYSQL_PLUGIN_VIO* vio, MYSQL* mysql) {
    unsigned char nonce[kScrambleLength];
    if (!Start(vio, mysql, "sha256_password", nonce)) return EndOnRead(mysql);
    if (!*Password(mysql))
        return vio->write_packet(vio, reinterpret_cast<const unsigned char*>(""), 1) ? CR_ERROR : CR_OK;
    return SendPassword(vio, mysql, "sha256_password", nonce);
}

// A method that hands the password over as it is: nothing is read or sent.
template <const char* Name>
int RefuseMethod(MYSQL_PLUGIN_VIO*, MYSQL* mysql) {
    Begin(mysql, Name);
    return Refuse(Name, false);
}

constexpr char kCachingSha2[] = "caching_sha2_password";
constexpr char kSha256[] = "sha256_password";
constexpr char kClearPassword[] = "mysql_clear_password";
constexpr char kDialog[] = "dialog";

st_mysql_client_plugin_AUTHENTICATION Plugin(const char* name, int (*authenticate)(MYSQL_PLUGIN_VIO*, MYSQL*)) {
    st_mysql_client_plugin_AUTHENTICATION p{};
    p.type = MYSQL_CLIENT_AUTHENTICATION_PLUGIN;
    p.interface_version = MYSQL_CLIENT_AUTHENTICATION_PLUGIN_INTERFACE_VERSION;
    p.name = name;
    p.author = "Apagar Mensagem na Venda";
    p.desc = "checked authentication";
    p.version[1] = 1;
    p.license = "LGPL";
    p.authenticate_user = authenticate;
    return p;
}

st_mysql_client_plugin_AUTHENTICATION gPlugins[] = {
    Plugin(kCachingSha2, CachingSha2),
    Plugin(kSha256, Sha256Password),
    Plugin(kClearPassword, RefuseMethod<kClearPassword>),
    Plugin(kDialog, RefuseMethod<kDialog>),
};

}  // namespace

AuthenticationScope::AuthenticationScope(AuthenticationRecord& record) : previous_(tCurrent) {
    tCurrent = &record;
    tReading = LoginReading();
}

AuthenticationScope::~AuthenticationScope() {
    tCurrent = previous_;
    tReading = LoginReading();
}

std::string AllowedAuthenticationMethods(MYSQL* mysql) {
    static std::once_flag once;
    std::call_once(once, [mysql] {
        for (auto& plugin : gPlugins) {
            if (mysql_client_register_plugin(mysql, reinterpret_cast<st_mysql_client_plugin*>(&plugin)))
                AllowedList() += std::string(",") + plugin.name;
        }
        ma_pvio_register_callback(1, OnRead);
    });
    return AllowedList();
}
