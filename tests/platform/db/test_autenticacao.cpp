// Whoever answers on the server's address must never receive the password:
// a fake server on 127.0.0.1 asks for mysql_clear_password, in its greeting
// or by switching methods after the log-in packet, and records every byte
// the client sends.

#include <QtTest>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "platform/db/MyDac.h"

namespace {

const std::string kSenha = "Senha-Da-Loja-123";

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
    g += std::string("\x07\x00\x00\x00", 4);        // connection id
    g += "abcdefgh";                                // scramble, first part
    g += '\0';
    g += Le16(caps & 0xffff);
    g += '\x21';                                    // utf8
    g += Le16(0x0002);                              // autocommit
    g += Le16(static_cast<uint16_t>(caps >> 16));
    g += static_cast<char>(21);
    g += std::string(10, '\0');
    g += std::string("ijklmnopqrst") + '\0';        // scramble, second part
    g += metodo + '\0';
    return Packet(0, g);
}

std::string AuthSwitch(const std::string& metodo) {
    return Packet(2, std::string("\xfe") + metodo + '\0' + "abcdefghijklmnopqrst" + '\0');
}

// Accepts one client, greets it, optionally switches its method after its
// first packet, and keeps every byte until the client hangs up.
class ServidorFalso {
public:
    ServidorFalso(std::string metodoNaSaudacao, bool trocar)
        : saudacao_(std::move(metodoNaSaudacao)), trocar_(trocar) {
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
        thread_.join();
        return recebido_;
    }

private:
    void Atender() {
        pollfd espera{fd_, POLLIN, 0};
        if (poll(&espera, 1, 10'000) != 1) return;
        const int cliente = accept(fd_, nullptr, nullptr);
        const std::string g = Greeting(saudacao_);
        if (write(cliente, g.data(), g.size()) != static_cast<ssize_t>(g.size())) qFatal("greeting");
        bool trocou = false;
        pollfd leitura{cliente, POLLIN, 0};
        char buffer[4096];
        while (poll(&leitura, 1, 3'000) == 1) {
            const ssize_t n = read(cliente, buffer, sizeof buffer);
            if (n <= 0) break;
            recebido_.append(buffer, static_cast<size_t>(n));
            if (trocar_ && !trocou) {
                trocou = true;
                const std::string s = AuthSwitch("mysql_clear_password");
                if (write(cliente, s.data(), s.size()) != static_cast<ssize_t>(s.size())) break;
            }
        }
        close(cliente);
    }

    int fd_ = -1;
    int porta_ = 0;
    std::string saudacao_;
    bool trocar_;
    std::string recebido_;
    std::thread thread_;
};

}  // namespace

class TestAutenticacao : public QObject {
    Q_OBJECT

private slots:
    void senhaNuncaChegaAoServidor_data() {
        QTest::addColumn<QString>("saudacao");
        QTest::addColumn<bool>("trocar");
        QTest::newRow("clear password in the greeting") << QString("mysql_clear_password") << false;
        QTest::newRow("switch to clear password") << QString("mysql_native_password") << true;
    }
    void senhaNuncaChegaAoServidor() {
        QFETCH(QString, saudacao);
        QFETCH(bool, trocar);
        ServidorFalso servidor(saudacao.toStdString(), trocar);
        TMyConnection conexao;
        conexao.Server = "127.0.0.1";
        conexao.Port = servidor.Porta();
        conexao.Username = "loja";
        conexao.Password = kSenha;
        conexao.ConnectTimeout = 5;
        conexao.ReadWriteTimeout = 5;
        QVERIFY_THROWS_EXCEPTION(EMyError, conexao.SetConnected(true));
        const std::string recebido = servidor.Recebido();
        if (trocar) QVERIFY2(recebido.find("loja") != std::string::npos, "the client never sent its log-in");
        QVERIFY(recebido.find(kSenha) == std::string::npos);
    }
};

QTEST_GUILESS_MAIN(TestAutenticacao)
#include "test_autenticacao.moc"
