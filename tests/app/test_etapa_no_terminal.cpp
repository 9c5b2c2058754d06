// The progress a terminal mode tells on standard error: nothing for a quick
// step or when not on a terminal; the name, the rows and the time for a slow one.
#include <QtTest>

#include <sstream>
#include <thread>

#include "app/UEtapaNoTerminal.h"

using namespace std::chrono_literals;

class TestEtapaNoTerminal : public QObject {
    Q_OBJECT

private slots:
    void rapidaOuSemTerminalNaoDizNada() {
        std::ostringstream erros;
        {
            TEtapaNoTerminal rapida(&erros, "Carregando a lista de produtos", 5s);
            rapida.Progresso(10, 10);
        }
        {
            TEtapaNoTerminal semTerminal(nullptr, "Exportando", 0ms);
            std::this_thread::sleep_for(50ms);
            semTerminal.Progresso(10, 10);
        }
        QCOMPARE(erros.str(), std::string());
    }

    void lentaDizONomeAsLinhasEOTempo() {
        std::ostringstream erros;
        {
            TEtapaNoTerminal lenta(&erros, "Exportando a lista para a planilha", 20ms);
            lenta.Progresso(1, 100'000);  // before it is shown: nothing
            std::this_thread::sleep_for(200ms);
            lenta.Progresso(12'000, 100'000);
            lenta.Progresso(12'500, 100'000);   // within a tenth of a second: left out
            lenta.Progresso(100'000, 100'000);  // the end is always told
        }
        const std::string texto = erros.str();
        QVERIFY2(texto.rfind("Exportando a lista para a planilha...", 0) == 0, texto.c_str());
        QVERIFY(texto.find(": 12.000 de 100.000 linhas") != std::string::npos);
        QVERIFY(texto.find("12.500") == std::string::npos);
        QVERIFY(texto.find(": 100.000 de 100.000 linhas") != std::string::npos);
        QVERIFY(texto.find("\x1b[KExportando a lista para a planilha: 0,") != std::string::npos);
        QVERIFY(texto.size() > 2 && texto.substr(texto.size() - 3) == " s\n");
    }
};

QTEST_GUILESS_MAIN(TestEtapaNoTerminal)
#include "test_etapa_no_terminal.moc"
