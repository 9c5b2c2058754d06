#pragma once
// The plug-in's one connection to an office: soffice started and reached on
// first use, and again when the office it reached has gone away.

#include <sys/types.h>

#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>

class UnoConnection {
public:
    static UnoConnection& Instance();

    // The office's service manager. Raises Exception (or a UNO exception)
    // when soffice cannot be started or does not answer in time.
    css::uno::Reference<css::lang::XMultiServiceFactory> ServiceManager();

    // Releases every UNO reference, the local context included. The office
    // keeps running.
    void Shutdown();

    // The soffice started here while it runs, else 0.
    pid_t OfficeProcessId();

private:
    UnoConnection() = default;
    const css::uno::Reference<css::uno::XComponentContext>& LocalContext();
    bool Connected();
    void Connect();
    css::uno::Reference<css::uno::XInterface> WaitForOffice(const std::string& pipeName);

    css::uno::Reference<css::uno::XComponentContext> local_;
    css::uno::Reference<css::uno::XComponentContext> remote_;
    css::uno::Reference<css::lang::XMultiServiceFactory> serviceManager_;
    pid_t office_ = 0;
};
