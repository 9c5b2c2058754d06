#include "platform/automation/office/UnoConnection.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <cppuhelper/bootstrap.hxx>

#include "platform/automation/office/OfficeProcess.h"
#include "platform/automation/office/UnoObjects.h"
#include "platform/automation/office/UnoValues.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/System.h"

using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

// A new soffice opens its pipe in about 2 s (fresh profile or not); the
// user waits no longer than this before the export says the office could
// not be opened.
constexpr auto ConnectDeadline = std::chrono::seconds(15);
constexpr auto PollInterval = std::chrono::milliseconds(100);

std::string UniquePipeName() {
    std::random_device random;
    return "amv_office_" + std::to_string(getpid()) + "_" + std::to_string(random());
}

}  // namespace

// Never destroyed: its references must not be released by a static
// destructor that may run after UNO's own statics are gone.
UnoConnection& UnoConnection::Instance() {
    static auto* connection = new UnoConnection;
    return *connection;
}

const Reference<css::uno::XComponentContext>& UnoConnection::LocalContext() {
    if (!local_.is()) {
        setenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:" AMV_LIBREOFFICE_PROGRAM_DIR "/fundamentalrc", 1);
        local_ = cppu::defaultBootstrap_InitialComponentContext();
    }
    return local_;
}

bool UnoConnection::Connected() {
    if (!remote_.is()) return false;
    try {
        return remote_->getServiceManager().is();
    } catch (const css::uno::RuntimeException&) {
        return false;  // the office has gone away and the bridge with it
    }
}

Reference<css::lang::XMultiServiceFactory> UnoConnection::ServiceManager() {
    if (!Connected()) Connect();
    return serviceManager_;
}

void UnoConnection::Connect() {
    serviceManager_.clear();
    remote_.clear();
    OfficeProcessId();  // reaps an office that has ended
    const std::string pipeName = UniquePipeName();
    // The bridge writes to the office's pipe with a plain send(): an office
    // that ends meanwhile must fail the call, not end the program.
    IgnoreBrokenPipes();
    office_ = StartOffice(pipeName);
    remote_.set(WaitForOffice(pipeName), UNO_QUERY_THROW);
    serviceManager_.set(remote_->getServiceManager(), UNO_QUERY_THROW);
    // Exit handlers run in reverse order of registration: registered now,
    // after UNO has set up what the connection needs, this one releases the
    // references while that is still there.
    std::atexit([] { Instance().Shutdown(); });
}

// Polls the pipe until the office answers. soffice ending with status 0
// has handed the request over to an office already running on the profile,
// which opens the pipe in its stead.
Reference<css::uno::XInterface> UnoConnection::WaitForOffice(const std::string& pipeName) {
    const auto resolver = css::bridge::UnoUrlResolver::create(LocalContext());
    const auto url = ToUno("uno:pipe,name=" + pipeName + ";urp;StarOffice.ComponentContext");
    const auto deadline = std::chrono::steady_clock::now() + ConnectDeadline;
    for (;;) {
        try {
            return resolver->resolve(url);
        } catch (const css::connection::NoConnectException&) {
        }
        if (office_ != 0) {
            if (const auto status = OfficeExitStatus(office_)) {
                office_ = 0;
                if (*status != 0) throw Exception("soffice ended at start with status " + std::to_string(*status));
            }
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            if (office_ != 0) StopOffice(office_);
            office_ = 0;
            throw Exception("LibreOffice did not answer within " + std::to_string(ConnectDeadline.count()) + " s");
        }
        std::this_thread::sleep_for(PollInterval);
    }
}

void UnoConnection::Shutdown() {
    UnoHandle::ReleaseAll();
    serviceManager_.clear();
    remote_.clear();
    if (local_.is()) {
        Reference<css::lang::XComponent> component(local_, UNO_QUERY);
        local_.clear();
        if (component.is()) component->dispose();
    }
}

pid_t UnoConnection::OfficeProcessId() {
    if (office_ != 0 && OfficeExitStatus(office_)) office_ = 0;
    return office_;
}
