// apagar-mensagem-venda-senha run as the store's technician runs it: the
// password on standard input (a pipe, or a terminal that must not show
// it), the scrambled form on standard output, which the program's own
// DesembaralharSenha with this build's key turns back into the password.
// Passwords are compared, never printed.

#include <QRegularExpression>
#include <QtTest>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "data/DeploySettings.h"
#include "data/UDao.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestUtil.h"

using namespace testutil;

namespace {

const QString Ferramenta = QStringLiteral(AMV_FERRAMENTA_SENHA);

struct Execucao {
    int codigo = -1;
    QByteArray saida;
    QByteArray erros;
};

Execucao Executar(const QStringList& argumentos, const QByteArray& entrada) {
    ProgramOptions opcoes;
    opcoes.Input = entrada;
    opcoes.TimeoutMs = 30000;
    const ProgramRun r = RunProgram(Ferramenta, argumentos, opcoes);
    return {r.ExitCode, r.Out, r.Err};
}

// The one line of upper-case hex pairs that the helper prints, without its
// line end; empty when the output is anything else.
QByteArray LinhaGravada(const QByteArray& saida) {
    static const QRegularExpression forma(QStringLiteral("^((?:[0-9A-F]{2})+)\r?\n$"));
    const QRegularExpressionMatch m = forma.match(QString::fromLatin1(saida));
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

QByteArray Desembaralhada(const QByteArray& gravada) {
    return Bytes(DesembaralharSenha(Std(gravada), DeploySettings::ChaveSenha));
}

// Every byte from 1 to 254 but the line feed, which ends the line.
QByteArray TodosOsBytes() {
    QByteArray bytes;
    for (int c = 1; c <= 254; ++c)
        if (c != '\n') bytes.append(static_cast<char>(c));
    return bytes;
}

// A child on a new terminal; what it writes there comes back on the
// master side, the terminal's echo included.
class Terminal {
public:
    explicit Terminal(const QList<QByteArray>& argumentos) {
        pid_ = forkpty(&mestre_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            std::vector<char*> argv;
            for (const QByteArray& a : argumentos) argv.push_back(const_cast<char*>(a.constData()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Terminal() {
        if (mestre_ >= 0) close(mestre_);
        if (pid_ > 0 && !terminou_) waitpid(pid_, nullptr, 0);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool Iniciou() const { return pid_ > 0; }
    void Escrever(const QByteArray& bytes) { QVERIFY(write(mestre_, bytes.constData(), bytes.size()) == bytes.size()); }

    // Reads until the text appears (or, with an empty text, until the child
    // closes the terminal); what was read so far is in Lido().
    bool LerAte(const QByteArray& texto) {
        while (texto.isEmpty() || !lido_.contains(texto)) {
            pollfd p{mestre_, POLLIN, 0};
            if (poll(&p, 1, 20000) <= 0) return false;
            char buffer[256];
            const ssize_t n = read(mestre_, buffer, sizeof buffer);
            if (n <= 0) return texto.isEmpty();  // EIO once the child has closed its side
            lido_.append(buffer, n);
        }
        return true;
    }
    const QByteArray& Lido() const { return lido_; }
    bool EcoLigado() const {
        termios t{};
        return tcgetattr(mestre_, &t) == 0 && (t.c_lflag & ECHO);
    }
    int Esperar() {
        int estado = 0;
        waitpid(pid_, &estado, 0);
        terminou_ = true;
        return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    }

private:
    int mestre_ = -1;
    pid_t pid_ = -1;
    bool terminou_ = false;
    QByteArray lido_;
};

}  // namespace

class TestSenhaCli : public QObject {
    Q_OBJECT

private slots:
    void devolveASenha_data();
    void devolveASenha();
    void sementeAoAcaso();
    void recusaASenha_data();
    void recusaASenha();
    void recusaOsArgumentos_data();
    void recusaOsArgumentos();
    void naoMostraOQueSeDigita();
    void senhaReservaSoNoPrograma();
};

void TestSenhaCli::devolveASenha_data() {
    QTest::addColumn<QByteArray>("entrada");
    QTest::addColumn<QByteArray>("senha");
    QTest::addColumn<int>("semente");

    QTest::newRow("seed 0") << QByteArray("segredo\n") << QByteArray("segredo") << 0;
    QTest::newRow("seed 123") << QByteArray("segredo\n") << QByteArray("segredo") << 123;
    QTest::newRow("seed 255") << QByteArray("segredo\n") << QByteArray("segredo") << 255;
    QTest::newRow("Windows-1252 accents")
        << QByteArray("s\xe9nha\xe7\xe3o\x80\n") << QByteArray("s\xe9nha\xe7\xe3o\x80") << 7;
    QTest::newRow("longer than the key") << QByteArray("abcdefghijklmnopqrstuvwxyz\n")
                                         << QByteArray("abcdefghijklmnopqrstuvwxyz") << 200;
    QTest::newRow("every byte from 1 to 254 but LF") << TodosOsBytes() + '\n' << TodosOsBytes() << 77;
    QTest::newRow("blanks kept") << QByteArray(" a b \n") << QByteArray(" a b ") << 31;
    QTest::newRow("CR LF line end") << QByteArray("segredo\r\n") << QByteArray("segredo") << 5;
    QTest::newRow("no line end") << QByteArray("segredo") << QByteArray("segredo") << 5;
    QTest::newRow("only the first line") << QByteArray("segredo\noutra\n") << QByteArray("segredo") << 5;
}

void TestSenhaCli::devolveASenha() {
    QFETCH(QByteArray, entrada);
    QFETCH(QByteArray, senha);
    QFETCH(int, semente);

    const Execucao e = Executar({QStringLiteral("--seed"), QString::number(semente)}, entrada);
    QCOMPARE(e.codigo, 0);
    QCOMPARE(e.erros, QByteArray());
    const QByteArray gravada = LinhaGravada(e.saida);
    QCOMPARE(gravada.size(), 2 + 2 * senha.size());
    QCOMPARE(gravada.left(2).toInt(nullptr, 16), semente);
    QVERIFY2(Desembaralhada(gravada) == senha, "the scrambled form does not unscramble to the password");
    QVERIFY2(!e.saida.contains(senha), "the password shows in the output");
}

// Without --seed, each run picks its own seed; the form still unscrambles.
void TestSenhaCli::sementeAoAcaso() {
    QSet<QByteArray> sementes;
    for (int i = 0; i < 12; ++i) {
        const Execucao e = Executar({}, "segredo\n");
        QCOMPARE(e.codigo, 0);
        const QByteArray gravada = LinhaGravada(e.saida);
        QVERIFY(Desembaralhada(gravada) == "segredo");
        sementes.insert(gravada.left(2));
    }
    QVERIFY2(sementes.size() > 1, "twelve runs, one seed");
}

void TestSenhaCli::recusaASenha_data() {
    QTest::addColumn<QByteArray>("entrada");
    QTest::newRow("byte 0") << QByteArray("seg\0redo\n", 9);
    QTest::newRow("byte 255") << QByteArray("segredo\xff\n");
    QTest::newRow("empty line") << QByteArray("\n");
    QTest::newRow("no input") << QByteArray();
}

// Exit 1, a message on stderr, nothing on stdout, and the password nowhere.
void TestSenhaCli::recusaASenha() {
    QFETCH(QByteArray, entrada);
    const Execucao e = Executar({QStringLiteral("--seed"), QStringLiteral("1")}, entrada);
    QCOMPARE(e.codigo, 1);
    QCOMPARE(e.saida, QByteArray());
    QVERIFY(e.erros.startsWith("apagar-mensagem-venda-senha: "));
    QVERIFY(!e.erros.contains("seg"));
}

void TestSenhaCli::recusaOsArgumentos_data() {
    QTest::addColumn<QStringList>("argumentos");
    QTest::newRow("password as an argument") << QStringList{QStringLiteral("segredo")};
    QTest::newRow("seed 256") << QStringList{QStringLiteral("--seed"), QStringLiteral("256")};
    QTest::newRow("negative seed") << QStringList{QStringLiteral("--seed"), QStringLiteral("-1")};
    QTest::newRow("seed not a number") << QStringList{QStringLiteral("--seed"), QStringLiteral("1a")};
    QTest::newRow("seed missing") << QStringList{QStringLiteral("--seed")};
}

// Exit 2 before anything is read; an argument is never repeated.
void TestSenhaCli::recusaOsArgumentos() {
    QFETCH(QStringList, argumentos);
    const Execucao e = Executar(argumentos, "outra\n");
    QCOMPARE(e.codigo, 2);
    QCOMPARE(e.saida, QByteArray());
    QVERIFY(e.erros.contains("Uso: apagar-mensagem-venda-senha"));
    QVERIFY(!e.erros.contains("segredo"));
}

// On a terminal the prompt comes first and what is typed is not echoed;
// the terminal's echo is back on when the helper ends.
void TestSenhaCli::naoMostraOQueSeDigita() {
    Terminal terminal({Ferramenta.toLocal8Bit(), "--seed", "9"});
    QVERIFY(terminal.Iniciou());
    QVERIFY2(terminal.LerAte("Senha: "), terminal.Lido().constData());
    terminal.Escrever("segredo\n");
    QVERIFY(terminal.LerAte(QByteArray()));
    QVERIFY(terminal.EcoLigado());
    QCOMPARE(terminal.Esperar(), 0);

    const QByteArray lido = terminal.Lido();
    QVERIFY2(!lido.contains("segredo"), "the terminal showed the password");
    const QByteArray saida = lido.mid(lido.indexOf("Senha: ") + 7).trimmed();
    QVERIFY(saida.startsWith("09"));
    QVERIFY(Desembaralhada(saida) == "segredo");
}

// The fallback password is the program's alone: the helper, which never
// needs it, does not carry it (strings finds nothing there). The compiler
// may keep a short literal as the immediate operand of an instruction, 8
// bytes at most together, so those 8 are looked for.
void TestSenhaCli::senhaReservaSoNoPrograma() {
    const auto conteudo = ReadFile;
    const QByteArray marca = QByteArray(DeploySettings::SenhaReserva).left(8);
    const QByteArray programa = conteudo(QStringLiteral(AMV_PROGRAMA));
    QVERIFY(!programa.isEmpty());
    QVERIFY2(programa.contains(marca), "the program lost its fallback password: nothing to look for");
    QVERIFY2(!conteudo(Ferramenta).contains(marca), "the password helper carries the fallback password");
}

QTEST_GUILESS_MAIN(TestSenhaCli)
#include "test_senha_cli.moc"
