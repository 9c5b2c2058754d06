#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <cstring>
#include <iostream>
#include <optional>

#include "app/ModosLinhaDeComando.h"
#include "app/UPrincipal.h"
#include "app/Version.h"
#include "data/UConnectionInfoClass.h"
#include "platform/automation/Automation.h"
#include "platform/ui/Dialogs.h"

namespace {

using Modo = int (*)(const ArgumentosModo&, std::ostream&, std::ostream&);

struct ModoNomeado {
    const char* nome;
    Modo executar;
};

// Every command-line mode; anything else on the command line goes to Qt.
constexpr ModoNomeado MODOS[] = {
    {"--version", ModoVersao},
    {"--verificar", ModoVerificar},
    {"--restaurar", ModoRestaurar},
};

void PrepararAplicacao() {
    QCoreApplication::setApplicationName(QStringLiteral("apagar-mensagem-venda"));
    QCoreApplication::setApplicationVersion(QStringLiteral(AMV_FILE_VERSION));
}

// The mode named by the first argument, run without a window; none when the
// first argument names no mode.
std::optional<int> ExecutarModo(int argc, char* argv[]) {
    if (argc < 2) return std::nullopt;
    for (const ModoNomeado& modo : MODOS) {
        if (std::strcmp(argv[1], modo.nome) != 0) continue;
        QCoreApplication aplicacao(argc, argv);
        PrepararAplicacao();
        const int status = modo.executar(ArgumentosModo(argv + 2, argv + argc), std::cout, std::cerr);
        TConnectionInfo::Release();
        return status;
    }
    return std::nullopt;
}

int ExecutarJanela(int argc, char* argv[]) {
    QApplication application(argc, argv);
    PrepararAplicacao();
    QGuiApplication::setDesktopFileName(QStringLiteral("apagar-mensagem-venda"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("apagar-mensagem-venda")));
    InstallQtTranslations();
    SetApplicationTitle(AMV_APPLICATION_TITLE);
    RegisterStandardAutomationProviders();

    int result = 0;
    {
        TFPrincipal FPrincipal;
        FPrincipal.show();
        result = QApplication::exec();
    }
    TConnectionInfo::Release();
    return result;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (const std::optional<int> status = ExecutarModo(argc, argv)) return *status;
    return ExecutarJanela(argc, argv);
}
