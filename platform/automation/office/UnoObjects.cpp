/*
 * Wraps UNO references and property values as objects that scripts call by member name, and keeps
 * a register of the live ones. Construction enters an object in the register and destruction takes
 * it out, so ReleaseAll can drop the UNO values still held at shutdown. Calls on a UnoObject go
 * through Invoke to RunUnoMember, while PropertyValueObject answers from its own structure.
 */
#include "platform/automation/office/UnoObjects.h"

#include <unordered_set>

#include "platform/automation/office/UnoValues.h"

namespace {

// Never destroyed: an object the program keeps in a static may outlive the
// plug-in's own statics.
std::unordered_set<UnoHandle*>& LiveHandles() {
    static auto* handles = new std::unordered_set<UnoHandle*>;
    return *handles;
}

}  // namespace

UnoHandle::UnoHandle() { LiveHandles().insert(this); }

UnoHandle::~UnoHandle() { LiveHandles().erase(this); }

// Handles stay registered here and leave only in their destructor. A ReleaseUno must therefore not
// create or destroy a handle, which would change the set during the loop.
void UnoHandle::ReleaseAll() {
    for (UnoHandle* handle : LiveHandles()) handle->ReleaseUno();
}

UnoObject::UnoObject(css::uno::Reference<css::uno::XInterface> object) : object_(std::move(object)) {}

const css::uno::Reference<css::uno::XInterface>& UnoObject::Object() const {
    if (!object_.is())
        throw EOleError("A conexão com o LibreOffice caiu (ele foi fechado durante a exportação?): exporte de novo.");
    return object_;
}

// Every failure of a member reaches the caller as EOleError: UNO's own
// exceptions with their message, and arguments that do not convert.
Variant UnoObject::Invoke(std::string_view member, InvokeKind kind, std::vector<Variant> args) {
    // Object() is evaluated inside the try, but its EOleError already has the right type for the
    // caller. A bridge that dies during the call raises DisposedException, which is a
    // css::uno::Exception and is turned below.
    try {
        return RunUnoMember(Object(), member, kind, args);
    } catch (const css::uno::Exception& e) {
        const std::string message = FromUno(e.Message);
        throw EOleError(message.empty() ? "LibreOffice failed in \"" + std::string(member) + "\"" : message);
    } catch (const EConvertError& e) {
        throw EOleError("Type mismatch in \"" + std::string(member) + "\": " + e.Message);
    }
}

// The accessors capture this, which stays valid because UnoHandle forbids copying.
PropertyValueObject::PropertyValueObject() : DispatchObject("com.sun.star.beans.PropertyValue") {
    AddMember(
        "Name",
        [this](Args& a) {
            RequireArgs("Name", a, 0);
            return Variant(FromUno(value_.Name));
        },
        [this](Variant v) { value_.Name = ToUno(v.AsString()); });
    AddMember(
        "Value",
        [this](Args& a) {
            RequireArgs("Value", a, 0);
            return FromAny(value_.Value);
        },
        [this](Variant v) { value_.Value = ToAny(v); });
}

Variant Wrap(const css::uno::Reference<css::uno::XInterface>& object) {
    if (!object.is()) return {};
    return Variant(std::shared_ptr<IDispatch>(std::make_shared<UnoObject>(object)));
}

css::uno::Reference<css::uno::XInterface> UnwrapObject(const Variant& value) {
    // A PropertyValueObject is a dispatch too, but fails the cast and raises.
    if (value.VarType() == varDispatch)
        if (auto* object = dynamic_cast<UnoObject*>(value.AsDispatch().get())) return object->Object();
    throw EOleError("Type mismatch: a LibreOffice object was expected");
}
