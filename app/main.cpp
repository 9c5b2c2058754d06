/*
 * Chooses between a terminal mode and the window, and turns the outcome into the exit status. The
 * first argument is looked up in MODOS and its function runs under a QCoreApplication, which needs
 * no display; without arguments the program checks for a screen and then opens the main window
 * under a QApplication. Errors that escape a mode become a message in ExecutarProtegido, while the
 * window runs inside HandleEvent. A mode that ran and the window both end by releasing
 * TConnectionInfo.
 */
#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "app/ModosLinhaDeComando.h"
#include "app/UPrincipal.h"
#include "app/Version.h"
#include "data/UConnectionInfoClass.h"
#include "platform/automation/Automation.h"
#include "platform/sys/System.h"
#include "platform/ui/Dialogs.h"

namespace {

using Modo = int (*)(const ArgumentosModo&, std::ostream&, std::ostream&);

// An option exactly as typed and the function that runs it. A new mode needs an entry in MODOS,
// and its lines in ImprimirUso are written by hand.
struct ModoNomeado {
    const char* nome;
    Modo executar;
};

// Declared ahead because MODOS, which comes before its definition, refers to it.
int ModoAjuda(const ArgumentosModo&, std::ostream& saida, std::ostream&);

// Every command-line mode; without an argument the program opens its window.
constexpr ModoNomeado MODOS[] = {
    {"--version", ModoVersao}, {"--verificar", ModoVerificar}, {"--restaurar", ModoRestaurar},
    {"--apagar", ModoApagar},  {"--help", ModoAjuda},          {"-h", ModoAjuda},
    {"--ajuda", ModoAjuda},
};

// Takes the stream because help that was asked for goes to standard output and help after an
// unknown option to the error stream. In the second case no QCoreApplication exists yet when
// ExecutableDir is called.
void ImprimirUso(std::ostream& saida) {
    saida << "Uso: apagar-mensagem-venda [--verificar | --restaurar [N [--de-novo | --mostrar | --planilha]] |"
             " --apagar [--sim] [--pasta PASTA] | --version | --help] [--json]\n"
             "\n"
             "Sem opção, abre a janela de " AMV_APPLICATION_TITLE
             " (precisa da área de trabalho gráfica).\n"
             "\n"
             "  --verificar            confere os arquivos de configuração, a conexão, o servidor e a lista\n"
             "  --restaurar            mostra as limpezas guardadas no diário, da mais nova à mais antiga\n"
             "  --restaurar N          devolve ao banco as mensagens que a limpeza número N apagou\n"
             "  --restaurar N --de-novo  devolve de novo uma limpeza já restaurada\n"
             "  --restaurar N --mostrar  mostra o que a limpeza N apagou, sem alterar nada\n"
             "  --restaurar N --planilha grava o que a limpeza N apagou numa planilha .xlsx na pasta\n"
             "                         \"Apagar Mensagem na Venda\" dos documentos, sem abrir janela, e\n"
             "                         mostra o caminho dela (pode vir junto com --mostrar)\n"
             "  --apagar               confere a loja e mostra o que a limpeza apagaria, sem alterar nada\n"
             "  --apagar --sim         faz a limpeza da tecla F3: grava a planilha na pasta \"Apagar Mensagem\n"
             "                         na Venda\" dos documentos (ou em --pasta PASTA), guarda a cópia no\n"
             "                         diário e apaga as mensagens\n"
             "  --json                 depois de --verificar, --restaurar ou --apagar: um objeto JSON na\n"
             "                         saída, em vez das linhas (as chaves estão em man apagar-mensagem-venda)\n"
             "  --version              mostra a versão do programa\n"
             "  --help, -h, --ajuda    mostra esta ajuda\n"
             "\n"
             "Arquivos de configuração, lidos na pasta do programa ("
          << ExecutableDir()
          << "):\n"
             "  sistema_qel.ini   seção [ip]: servidor (local), banco (database), usuário e senha;\n"
             "                    seção [FilialMatriz]: de onde vem o número da filial\n"
             "  connection.conf   a conexão com que o número da filial é lido de identificacao_servidor\n"
             "\n"
             "Opções e códigos de saída: man apagar-mensagem-venda\n"
             "Instalação, configuração e cada linha de --verificar: "
             "/usr/share/doc/apagar-mensagem-venda/guia-de-ti.md\n";
}

int ModoAjuda(const ArgumentosModo&, std::ostream& saida, std::ostream&) {
    ImprimirUso(saida);
    return 0;
}

// Status 2 tells a wrong command line from status 1, a command that failed.
int OpcaoDesconhecida(const char* opcao) {
    std::cerr << "Opção desconhecida: " << opcao << "\n\n";
    ImprimirUso(std::cerr);
    return 2;
}

void PrepararAplicacao() {
    QCoreApplication::setApplicationName(QStringLiteral("apagar-mensagem-venda"));
    QCoreApplication::setApplicationVersion(QStringLiteral(AMV_FILE_VERSION));
}

// A mode never ends in an abort: whatever error escapes it is a message and
// exit status 1, after what the mode printed so far.
int ExecutarProtegido(Modo modo, const ArgumentosModo& argumentos) {
    try {
        return modo(argumentos, std::cout, std::cerr);
    } catch (const std::exception& erro) {
        // Flushed first so that what the mode printed comes before the error when both streams go
        // to the same place.
        std::cout.flush();
        std::cerr << "ERRO: " << erro.what() << "\n";
    } catch (...) {
        std::cout.flush();
        std::cerr << "ERRO: falha inesperada.\n";
    }
    // Reached only after one of the catches, since a mode that returns leaves from inside the try.
    std::cerr << "O comando não terminou. Confira os arquivos de configuração com "
                 "\"apagar-mensagem-venda --verificar\".\n";
    return 1;
}

const ModoNomeado* ModoDe(const char* argumento) {
    // The whole text must match: "--restaura" finds nothing. The pointer returned leads into
    // MODOS, which lasts as long as the program.
    for (const ModoNomeado& modo : MODOS)
        if (std::strcmp(argumento, modo.nome) == 0) return &modo;
    return nullptr;
}

// The mode named by the first argument, run without a window; none when
// there is no argument. Anything else on the command line is refused.
std::optional<int> ExecutarModo(int argc, char* argv[]) {
    // No value means "open the window"; a refused option does return a status, so the window stays
    // closed.
    if (argc < 2) return std::nullopt;
    const ModoNomeado* modo = ModoDe(argv[1]);
    if (!modo) return OpcaoDesconhecida(argv[1]);
    QCoreApplication aplicacao(argc, argv);
    PrepararAplicacao();
    // Only what follows the option is passed on: "--restaurar 12 --mostrar" gives the mode "12"
    // and "--mostrar", and an option alone gives an empty range.
    const int status = ExecutarProtegido(modo->executar, ArgumentosModo(argv + 2, argv + argc));
    // Reached after a failed mode too, because ExecutarProtegido returns a status instead of
    // throwing.
    TConnectionInfo::Release();
    return status;
}

bool Definida(const char* nome) {
    const char* valor = std::getenv(nome);
    // A variable that is set but empty counts as not defined.
    return valor && *valor;
}

// Whether Qt will find a screen: a display server for the platform asked
// for (X11 or Wayland, or either when none is named), or a platform that
// needs none (offscreen, vnc...).
bool TemTela() {
    const char* plataforma = std::getenv("QT_QPA_PLATFORM");
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    const std::string nome = plataforma ? plataforma : "";
    if (nome.empty()) return Definida("DISPLAY") || Definida("WAYLAND_DISPLAY");
    // rfind with position 0 tests the beginning only, so "wayland-egl" is treated as Wayland on
    // the line below, while "offscreen" matches neither and needs no display variable.
    if (nome.rfind("xcb", 0) == 0) return Definida("DISPLAY");
    if (nome.rfind("wayland", 0) == 0) return Definida("WAYLAND_DISPLAY");
    return true;
}

// Called before any QApplication is created, because Qt aborts the process when it cannot start a
// platform; this way the user gets an explanation and status 1.
int SemTela() {
    std::cerr << AMV_APPLICATION_TITLE
        " precisa da área de trabalho gráfica para abrir a janela, e não há "
        "nenhuma aqui (nem DISPLAY nem WAYLAND_DISPLAY estão definidos).\n"
        "Abra o programa na área de trabalho da máquina, ou use no terminal um dos comandos que não "
        "abrem janela: --verificar, --restaurar, --apagar, --version, --help.\n";
    return 1;
}

int ExecutarJanela(int argc, char* argv[]) {
    QApplication application(argc, argv);
    PrepararAplicacao();
    QGuiApplication::setDesktopFileName(QStringLiteral("apagar-mensagem-venda"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("apagar-mensagem-venda")));
    InstallQtTranslations();
    SetApplicationTitle(AMV_APPLICATION_TITLE);
    RegisterStandardAutomationProviders();

    // Stays 1 if an exception ends the handler before exec returns, so a window that failed to
    // open is not reported as success.
    int result = 1;
    HandleEvent([&] {
        // Local to the handler, so the window is destroyed before TConnectionInfo is released and
        // before the QApplication goes.
        TFPrincipal FPrincipal;
        FPrincipal.show();
        result = QApplication::exec();
    });
    TConnectionInfo::Release();
    return result;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Comes first, before any mode or the window reads the configuration, which holds the database
    // password.
    DisableCoreDumps();
    // Tests whether there is a status, not its value: the 0 returned by "--help" ends the program
    // here as well.
    if (const std::optional<int> status = ExecutarModo(argc, argv)) return *status;
    if (!TemTela()) return SemTela();
    return ExecutarJanela(argc, argv);
}
