#pragma once
// A base for automation objects that answer a fixed table of members.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/Automation.h"
#include "platform/sys/Ascii.h"

// The member name in lower case (ASCII letters only): the key under which
// names are compared without regard to case.
inline std::string LowerCaseName(std::string_view name) { return LowerAscii(name); }

// An object whose members are registered by name. Late binding does not tell
// a method from a property get, so one reader answers both; a member with a
// writer also answers property puts. Anything else raises EOleError naming
// the member and the object's class.
class DispatchObject : public IDispatch {
public:
    Variant Invoke(std::string_view member, InvokeKind kind, std::vector<Variant> args) override;

protected:
    using Args = std::vector<Variant>;
    using Reader = std::function<Variant(Args& args)>;
    using Writer = std::function<void(Variant value)>;

    explicit DispatchObject(std::string className) : className_(std::move(className)) {}
    void AddMember(std::string_view name, Reader read, Writer write = {});
    // Raises EOleError unless args holds between min and max arguments.
    void RequireArgs(std::string_view member, const Args& args, size_t min, size_t max) const;
    void RequireArgs(std::string_view member, const Args& args, size_t count) const {
        RequireArgs(member, args, count, count);
    }

private:
    struct Member {
        Reader Read;
        Writer Write;
    };
    std::string className_;
    std::map<std::string, Member, std::less<>> members_;
};
