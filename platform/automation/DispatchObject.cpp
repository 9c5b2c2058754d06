/*
 * Answers late-bound calls from a table of named readers and writers, keyed by lower-cased name.
 * Members are registered first; Invoke then hands the arguments to the reader, or the single value
 * to the writer. A missing name, reader or writer raises EOleError.
 */
#include "platform/automation/DispatchObject.h"

void DispatchObject::AddMember(std::string_view name, Reader read, Writer write) {
    members_[LowerCaseName(name)] = Member{std::move(read), std::move(write)};
}

void DispatchObject::RequireArgs(std::string_view member, const Args& args, size_t min, size_t max) const {
    if (args.size() < min || args.size() > max)
        throw EOleError("Wrong number of arguments for \"" + std::string(member) + "\" of " + className_);
}

Variant DispatchObject::Invoke(std::string_view member, InvokeKind kind, std::vector<Variant> args) {
    const auto found = members_.find(LowerCaseName(member));
    if (found == members_.end()) throw EOleError("Unknown member \"" + std::string(member) + "\" of " + className_);
    const Member& m = found->second;
    // Checking the argument count is left to the reader here.
    if (kind != InvokeKind::PropertyPut) {
        if (!m.Read) throw EOleError("Property \"" + std::string(member) + "\" of " + className_ + " cannot be read");
        return m.Read(args);
    }
    if (!m.Write) throw EOleError("Property \"" + std::string(member) + "\" of " + className_ + " cannot be set");
    // Ensures that front() below has an element.
    RequireArgs(member, args, 1);
    m.Write(std::move(args.front()));
    return {};
}
