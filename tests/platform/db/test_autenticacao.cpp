// Whoever answers on the server's address must never receive the password:
// a fake server on 127.0.0.1 names a method in its greeting, answers the
// log-in packet as its script says (switch to another method, ask for the
// full caching_sha2_password authentication, accept) and records every
// byte the client sends.

#include <QtTest>

#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "platform/db/MyConnection.h"

namespace {

const std::string kSenha = "Senha-Da-Loja-123";
const std::string kNonce = "abcdefghijklmnopqrst";  // the greeting's scramble
const std::string kOk = std::string("\0\0\0\x02\0\0\0", 7);

std::string Packet(uint8_t sequence, const std::string& payload) {
    std::string p;
    p.push_back(static_cast<char>(payload.size() & 0xff));
    p.push_back(static_cast<char>((payload.size() >> 8) & 0xff));
    p.push_back(static_cast<char>((payload.size() >> 16) & 0xff));
    p.push_back(static_cast<char>(sequence));
    return p + payload;
}

std::string Le16(uint16_t v) { return {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)}; }

// A protocol-10 greeting that names the authentication method.
std::string Greeting(const std::string& metodo) {
    const uint32_t caps = 0x1 | 0x4 | 0x8 | 0x200 | 0x2000 | 0x8000 | 0x20000 | 0x80000 | 0x200000;
    std::string g;
    g += '\x0a';
    g += std::string("5.7.44-falso") + '\0';
    g += std::string("\x07\x00\x00\x00", 4);  // connection id
    g += kNonce.substr(0, 8);
    g += '\0';
    g += Le16(caps & 0xffff);
    g += '\x21';        // utf8
    g += Le16(0x0002);  // autocommit
    g += Le16(static_cast<uint16_t>(caps >> 16));
    g += static_cast<char>(21);
    g += std::string(10, '\0');
    g += kNonce.substr(8) + '\0';
    g += metodo + '\0';
    return Packet(0, g);
}

std::string AuthSwitch(const std::string& metodo) {
    return Packet(2, std::string("\xfe") + metodo + '\0' + kNonce + '\0');
}

std::string Sha256(const std::string& a) {
    unsigned char out[32];
    unsigned n = 0;
    EVP_Digest(a.data(), a.size(), out, &n, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<char*>(out), n);
}

// caching_sha2_password's proof: XOR(SHA256(p), SHA256(SHA256(SHA256(p)), nonce)).
std::string Sha2Proof(const std::string& senha) {
    const std::string once = Sha256(senha), salted = Sha256(Sha256(once) + kNonce);
    std::string out(32, '\0');
    for (size_t i = 0; i < 32; ++i) out[i] = static_cast<char>(once[i] ^ salted[i]);
    return out;
}

// The authentication data of a log-in packet (after the user name, with a
// one-byte length).
std::string AuthData(const std::string& login) {
    const size_t user = login.find('\0', 32);
    if (user == std::string::npos || user + 1 >= login.size()) return {};
    return login.substr(user + 2, static_cast<unsigned char>(login[user + 1]));
}

// The server's RSA key pair; the public half goes to a file the client pins.
struct ChaveRsa {
    EVP_PKEY* key = EVP_RSA_gen(1024);  // small: quick to make, and the password fits
    ~ChaveRsa() { EVP_PKEY_free(key); }
    void SalvarPublica(const QString& path) const {
        FILE* f = fopen(path.toLocal8Bit().constData(), "w");
        PEM_write_PUBKEY(f, key);
        fclose(f);
    }
    std::string Decifrar(const std::string& sealed) const {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
        EVP_PKEY_decrypt_init(ctx);
        EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING);
        std::string out(512, '\0');
        size_t n = out.size();
        const auto* in = reinterpret_cast<const unsigned char*>(sealed.data());
        if (EVP_PKEY_decrypt(ctx, reinterpret_cast<unsigned char*>(out.data()), &n, in, sealed.size()) <= 0) n = 0;
        EVP_PKEY_CTX_free(ctx);
        out.resize(n);
        for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ kNonce[i % kNonce.size()]);
        return out;
    }
};

// What the server answers to the client's packet number `index` (0 is the
// log-in packet); empty: nothing.
using Roteiro = std::function<std::string(int index, const std::string& payload)>;

// Accepts one client, greets it, answers its packets by the script, and
// keeps every byte until the client hangs up.
class ServidorFalso {
public:
    ServidorFalso(std::string metodoNaSaudacao, Roteiro roteiro)
        : saudacao_(std::move(metodoNaSaudacao)), roteiro_(std::move(roteiro)) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 1) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            qFatal("fake server cannot listen");
        porta_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Atender(); });
    }
    ~ServidorFalso() {
        if (thread_.joinable()) thread_.join();
        close(fd_);
    }
    int Porta() const { return porta_; }
    std::string Recebido() {
        if (thread_.joinable()) thread_.join();
        return recebido_;
    }
    int Pacotes() {
        Recebido();
        return pacotes_;
    }

private:
    void Atender() {
        pollfd espera{fd_, POLLIN, 0};
        if (poll(&espera, 1, 10'000) != 1) return;
        const int cliente = accept(fd_, nullptr, nullptr);
        const std::string g = Greeting(saudacao_);
        if (write(cliente, g.data(), g.size()) != static_cast<ssize_t>(g.size())) qFatal("greeting");
        pollfd leitura{cliente, POLLIN, 0};
        char buffer[4096];
        size_t lido = 0;
        while (poll(&leitura, 1, 3'000) == 1) {
            const ssize_t n = read(cliente, buffer, sizeof buffer);
            if (n <= 0) break;
            recebido_.append(buffer, static_cast<size_t>(n));
            while (recebido_.size() >= lido + 4) {
                const auto* h = reinterpret_cast<const unsigned char*>(recebido_.data() + lido);
                const size_t size = h[0] | (h[1] << 8) | (h[2] << 16);
                if (recebido_.size() < lido + 4 + size) break;
                const std::string resposta = roteiro_(pacotes_++, recebido_.substr(lido + 4, size));
                lido += 4 + size;
                if (!resposta.empty() && write(cliente, resposta.data(), resposta.size()) < 0) break;
            }
        }
        close(cliente);
    }

    int fd_ = -1;
    int porta_ = 0;
    std::string saudacao_;
    Roteiro roteiro_;
    std::string recebido_;
    int pacotes_ = 0;
    std::thread thread_;
};

Roteiro Trocar(const std::string& metodo) {
    return [metodo](int index, const std::string&) { return index == 0 ? AuthSwitch(metodo) : std::string(); };
}

// caching_sha2_password as MySQL 8 runs it: a correct proof from an account
// in the server's cache passes; otherwise the full authentication, where
// the password must arrive encrypted with the server's key.
Roteiro Sha2(bool emCache, const ChaveRsa* chave) {
    return [emCache, chave](int index, const std::string& payload) -> std::string {
        if (index == 0 && emCache && AuthData(payload) == Sha2Proof(kSenha))
            return Packet(2, "\x01\x03") + Packet(3, kOk);
        if (index == 0) return Packet(2, "\x01\x04");
        if (index == 1 && chave && chave->Decifrar(payload) == kSenha + '\0') return Packet(4, kOk);
        if (index == 1) return Packet(4, std::string("\xff\x15\x04#28000Access denied", 21));
        return std::string();
    };
}

void Preparar(TMyConnection& conexao, int porta) {
    conexao.Server = "127.0.0.1";
    conexao.Port = porta;
    conexao.Username = "loja";
    conexao.Password = kSenha;
    conexao.ConnectTimeout = 5;
    conexao.ReadWriteTimeout = 5;
}

}  // namespace

class TestAutenticacao : public QObject {
    Q_OBJECT

private slots:
    // A method that hands the password over as it is: refused before it
    // leaves, and the error names what the server asked for (the library's
    // own text shows garbage there).
    void metodoRecusadoNomeado_data() {
        QTest::addColumn<QString>("saudacao");
        QTest::addColumn<QString>("troca");
        QTest::addColumn<QString>("pedido");
        QTest::newRow("clear password in the greeting")
            << "mysql_clear_password" << QString() << "mysql_clear_password";
        QTest::newRow("switch to clear password") << "mysql_native_password"
                                                  << "mysql_clear_password"
                                                  << "mysql_clear_password";
        QTest::newRow("switch to dialog") << "mysql_native_password"
                                          << "dialog"
                                          << "dialog";
        QTest::newRow("MySQL 8 greeting, switch to dialog") << "caching_sha2_password"
                                                            << "dialog"
                                                            << "dialog";
        // The list is compared by whole names: a part of an allowed name,
        // or no name, is refused as the log-in reaches it, not waited on.
        QTest::newRow("greeting: part of an allowed name") << "password" << QString() << "password";
        QTest::newRow("greeting: an empty name") << "" << QString() << "";
        QTest::newRow("switch to part of an allowed name") << "mysql_native_password"
                                                           << "native_password"
                                                           << "native_password";
        QTest::newRow("switch to an empty name") << "mysql_native_password"
                                                 << ""
                                                 << "";
    }
    void metodoRecusadoNomeado() {
        QFETCH(QString, saudacao);
        QFETCH(QString, troca);
        QFETCH(QString, pedido);
        ServidorFalso servidor(saudacao.toStdString(),
                               troca.isNull() ? Roteiro([](int, const std::string&) { return std::string(); })
                                              : Trocar(troca.toStdString()));
        TMyConnection conexao;
        Preparar(conexao, servidor.Porta());
        std::string mensagem;
        try {
            conexao.SetConnected(true);
        } catch (const EMyError& e) {
            mensagem = e.Message;
        }
        QVERIFY2(mensagem.find("\"" + pedido.toStdString() + "\"") != std::string::npos, mensagem.c_str());
        QVERIFY2(mensagem.find("MySQL 5.7.44") != std::string::npos, mensagem.c_str());
        const std::string recebido = servidor.Recebido();
        if (!troca.isNull()) QVERIFY2(recebido.find("loja") != std::string::npos, "the client never sent its log-in");
        QVERIFY(recebido.find(kSenha) == std::string::npos);
        // Nothing after the log-in packet that the switch answered; with the
        // greeting's method refused, not even that.
        QCOMPARE(servidor.Pacotes(), troca.isNull() ? 0 : 1);
    }

    // The full authentication with nothing that shows the server is the
    // right one: the log-in packet (a proof, not the password) is all that
    // leaves; neither the password nor a request for the server's key.
    void autenticacaoCompletaSemProtecaoRecusada_data() {
        QTest::addColumn<QString>("metodo");
        QTest::newRow("caching_sha2_password, not cached") << "caching_sha2_password";
        QTest::newRow("sha256_password") << "sha256_password";
    }
    void autenticacaoCompletaSemProtecaoRecusada() {
        QFETCH(QString, metodo);
        ServidorFalso servidor(metodo.toStdString(), Sha2(false, nullptr));
        TMyConnection conexao;
        Preparar(conexao, servidor.Porta());
        std::string mensagem;
        try {
            conexao.SetConnected(true);
        } catch (const EMyAuthUnprotected& e) {
            mensagem = e.Message;
        }
        QVERIFY2(mensagem.find(metodo.toStdString()) != std::string::npos, mensagem.c_str());
        QVERIFY2(mensagem.find("nada da senha foi enviado") != std::string::npos, mensagem.c_str());
        QVERIFY2(mensagem.find("pediu a própria senha da conta \"loja\"") != std::string::npos, mensagem.c_str());
        QVERIFY(servidor.Pacotes() <= 1);
        QVERIFY(servidor.Recebido().find(kSenha) == std::string::npos);
    }

    // The fast path: the proof alone logs in, over a link without TLS.
    void caminhoRapidoSemTls() {
        ServidorFalso servidor("caching_sha2_password", Sha2(true, nullptr));
        TMyConnection conexao;
        Preparar(conexao, servidor.Porta());
        conexao.SetConnected(true);
        QCOMPARE(conexao.AuthMethod(), std::string("caching_sha2_password"));
        QCOMPARE(conexao.ServerKind(), std::string("MySQL 5.7.44"));
        conexao.SetConnected(false);
        QVERIFY(servidor.Recebido().find(kSenha) == std::string::npos);
    }

    // With the server's key pinned from a file the full authentication goes
    // through, the password encrypted with that key (the server reads it);
    // a different key pinned (another server's) gets it nowhere.
    void chaveFixadaDeixaPassar_data() {
        QTest::addColumn<bool>("chaveCerta");
        QTest::newRow("the server's own key") << true;
        QTest::newRow("another key") << false;
    }
    void chaveFixadaDeixaPassar() {
        QFETCH(bool, chaveCerta);
        QTemporaryDir dir;
        static const ChaveRsa chave, outra;
        (chaveCerta ? chave : outra).SalvarPublica(dir.filePath("servidor.pem"));
        ServidorFalso servidor("caching_sha2_password", Sha2(false, &chave));
        TMyConnection conexao;
        Preparar(conexao, servidor.Porta());
        conexao.ServerPublicKeyFile = dir.filePath("servidor.pem").toStdString();
        if (chaveCerta) {
            conexao.SetConnected(true);
            QVERIFY(conexao.Connected());
        } else {
            QVERIFY_THROWS_EXCEPTION(EMyError, conexao.SetConnected(true));
        }
        QCOMPARE(servidor.Pacotes(), 2);
        QVERIFY(servidor.Recebido().find(kSenha) == std::string::npos);
    }
};

QTEST_GUILESS_MAIN(TestAutenticacao)
#include "test_autenticacao.moc"
