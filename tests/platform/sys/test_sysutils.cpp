/*
 * Exercises the system helpers against the running kernel and C library: connect errors, core dump
 * settings, error wording, date arithmetic and formatting, integer parsing and ASCII handling.
 * Where a method has a partner ending in _data, QtTest calls the partner first to fill a table and
 * then runs the test once per row. The connect rows take their port from a local socket that lives
 * until the call has returned. Turning core dumps off changes the whole process and is not undone,
 * so it also holds for the tests that follow. No application object is created.
 */
#include <QtTest>

#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/sys/Ascii.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/System.h"

namespace {

// A TCP port of 127.0.0.1, listening or closed again.
struct PortaLocal {
    // The zeroed address leaves the port at 0, so the kernel picks a free one and getsockname
    // reads it back. With escuta false the socket is closed once the number is known, which leaves
    // a port where a connect is refused.
    explicit PortaLocal(bool escuta) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        bind(fd, reinterpret_cast<sockaddr*>(&a), n);
        listen(fd, 4);
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        numero = ntohs(a.sin_port);
        if (!escuta) Fechar();
    }
    ~PortaLocal() { Fechar(); }
    // Setting fd to -1 makes a second call do nothing. That matters for a closed port, where both
    // the constructor and the destructor come here, and the descriptor number may already belong
    // to something else.
    void Fechar() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    int fd = -1;
    // In host byte order, as ntohs gives it.
    int numero = 0;
};

}  // namespace

// Lets std::string travel through the test table as a QVariant. It stands at global scope and
// ahead of the class, since inteiros_data already needs it.
Q_DECLARE_METATYPE(std::string)

class TestSysUtils : public QObject {
    Q_OBJECT
private slots:
    // What the system's own connect meets, where the client library only
    // says it could not connect.
    void conexaoTcp_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<int>("erro");
        QTest::newRow("listening") << "escuta" << 0;
        QTest::newRow("nothing listens: refused") << "fechada" << int(ECONNREFUSED);
        // The .invalid top-level domain is reserved and does not resolve, so this row fails before
        // any connect and expects EADDRNOTAVAIL in its place.
        QTest::newRow("name that does not resolve") << "nome" << int(EADDRNOTAVAIL);
    }
    void conexaoTcp() {
        QFETCH(QString, caso);
        QFETCH(int, erro);
        PortaLocal porta(caso == "escuta");
        const std::string host = caso == "nome" ? "amv-nao-existe.invalid" : "127.0.0.1";
        // Nobody calls accept: the kernel completes the handshake from the listen backlog, so one
        // thread is enough for the listening row.
        QCOMPARE(TcpConnectError(host, porta.numero, 2000), erro);
    }

    void semCoreDump() {
        DisableCoreDumps();
        rlimit limite{};
        QCOMPARE(getrlimit(RLIMIT_CORE, &limite), 0);
        QCOMPARE(limite.rlim_cur, rlim_t(0));
        // prctl returns the flag itself, so 0 means "not dumpable" here, not "success" as in the
        // getrlimit check.
        QCOMPARE(prctl(PR_GET_DUMPABLE), 0);
    }

    void motivoEmPortugues() {
        QCOMPARE(SystemErrorText(ENOSPC), std::string("o disco está cheio"));
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; what follows the parenthesis is left open.
        QVERIFY(SystemErrorText(EXDEV).rfind("erro do sistema EXDEV (", 0) == 0);
    }

    void datas_data() {
        QTest::addColumn<int>("ano");
        QTest::addColumn<int>("mes");
        QTest::addColumn<int>("dia");
        QTest::addColumn<int>("hora");
        QTest::addColumn<int>("minuto");
        QTest::addColumn<double>("valor");
        QTest::newRow("dia zero") << 1899 << 12 << 30 << 0 << 0 << 0.0;
        // Whole days count from 30 December 1899 and the time is a fraction of a day: 18:30 is
        // 18.5 hours, so 1 + 18.5 / 24, about 1.7708.
        QTest::newRow("dia 1 às 18:30") << 1899 << 12 << 31 << 18 << 30 << 1.0 + 18.5 / 24;
        QTest::newRow("bissexto") << 2000 << 2 << 29 << 0 << 0 << 36585.0;
        QTest::newRow("hoje") << 2026 << 12 << 18 << 12 << 0 << 46374.5;
        // For negative values the time still adds to the magnitude: day -1 at 6:00 is -1.25, not
        // -0.75.
        QTest::newRow("antes do dia zero") << 1899 << 12 << 29 << 6 << 0 << -1.25;
    }
    void datas() {
        QFETCH(int, ano);
        QFETCH(int, mes);
        QFETCH(int, dia);
        QFETCH(int, hora);
        QFETCH(int, minuto);
        QFETCH(double, valor);
        const TDateTime d = EncodeDateTime({ano, mes, dia, hora, minuto, 0, 0});
        QCOMPARE(d.Value, valor);
        // Decoding the value just encoded checks the way back too. A fraction such as 18.5 / 24
        // has no exact binary form, yet the minute must come out as 30 and not 29.
        const TDateParts p = DecodeDateTime(d);
        QCOMPARE(std::make_tuple(p.Year, p.Month, p.Day, p.Hour, p.Minute),
                 std::make_tuple(ano, mes, dia, hora, minuto));
    }
    void dataInvalida() {
        QVERIFY_THROWS_EXCEPTION(EConvertError, EncodeDateTime({2023, 2, 29}));
        QVERIFY_THROWS_EXCEPTION(EConvertError, EncodeDateTime({0, 0, 0}));
    }
    void formato() {
        const TDateTime d = EncodeDateTime({2024, 3, 7, 9, 5, 4, 0});
        QCOMPARE(FormatDateTime("MM/dd/yyyy", d), std::string("03/07/2024"));
        // A slash in the pattern stands for the date separator, which the third argument replaces.
        // Minutes are nn, as MM is the month.
        QCOMPARE(FormatDateTime("MM/dd/yyyy", d, '.'), std::string("03.07.2024"));
        QCOMPARE(FormatDateTime("dd/MM/yyyy hh:nn:ss", d), std::string("07/03/2024 09:05:04"));
    }

    void inteiros_data() {
        QTest::addColumn<std::string>("texto");
        QTest::addColumn<bool>("valido");
        QTest::addColumn<int>("valor");
        QTest::newRow("simples") << std::string("12") << true << 12;
        QTest::newRow("brancos") << std::string("  -7 \t") << true << -7;
        QTest::newRow("mais") << std::string("+3") << true << 3;
        QTest::newRow("mínimo") << std::string("-2147483648") << true << INT32_MIN;
        // One more than INT32_MAX must throw, not wrap around. In the rows with valido false,
        // valor is a filler that is not compared.
        QTest::newRow("estouro") << std::string("2147483648") << false << 0;
        QTest::newRow("vazio") << std::string("") << false << 0;
        QTest::newRow("só sinal") << std::string("-") << false << 0;
        QTest::newRow("letra") << std::string("x") << false << 0;
        QTest::newRow("decimal") << std::string("1.0") << false << 0;
        QTest::newRow("branco no meio") << std::string("1 2") << false << 0;
        QTest::newRow("hexadecimal") << std::string("0x10") << false << 0;
    }
    void inteiros() {
        QFETCH(std::string, texto);
        QFETCH(bool, valido);
        QFETCH(int, valor);
        if (valido) QCOMPARE(StrToInt(texto), valor);
        else QVERIFY_THROWS_EXCEPTION(EConvertError, StrToInt(texto));
    }
    // ASCII letters and digits only: the bytes of accented text (UTF-8 or
    // Windows-1252) are never taken for letters.
    void ascii() {
        // C3 87 and C3 83 are the UTF-8 forms of Ç and Ã and must stay as they are. '@' and '['
        // are the neighbours of 'A' and 'Z', so they catch a range that is one too wide.
        QCOMPARE(LowerAscii("LoJA\xC3\x87\xC3\x83O [IP] Z@["), std::string("loja\xC3\x87\xC3\x83o [ip] z@["));
        QCOMPARE(LowerAscii("\xC7\xC3\xC9"), std::string("\xC7\xC3\xC9"));
        const std::string digitos = "0123456789ABCDEF";
        for (int v = 0; v < 16; ++v) {
            QCOMPARE(HexDigitValue(digitos[v]), v);
            QCOMPARE(HexDigitValue(LowerAscii(digitos.substr(v, 1))[0]), v);
        }
        // Mostly the characters just outside the three valid ranges: '/' and ':' around the
        // digits, '@' and 'G' around A-F, '`' and 'g' around a-f. '\xC3' is negative where char is
        // signed.
        for (const char c : {'/', ':', '@', 'G', '`', 'g', ' ', '\0', '\xC3'}) QCOMPARE(HexDigitValue(c), -1);
    }
};

QTEST_APPLESS_MAIN(TestSysUtils)
#include "test_sysutils.moc"
