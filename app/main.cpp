#include <QApplication>
#include <QIcon>

#include "app/UPrincipal.h"
#include "app/Version.h"
#include "data/UConnectionInfoClass.h"
#include "platform/automation/Automation.h"
#include "platform/ui/Dialogs.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("apagar-mensagem-venda"));
    QApplication::setApplicationVersion(QStringLiteral(AMV_FILE_VERSION));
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
