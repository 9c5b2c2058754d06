#pragma once
// The automation objects of the plug-in: UNO objects and property-value
// structures reached by member name.

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XInterface.hpp>

#include "platform/automation/Automation.h"
#include "platform/automation/DispatchObject.h"

// Every object handed out is known here, so that the UNO values it holds can
// be released at a well-defined point however long the caller keeps it.
class UnoHandle {
public:
    UnoHandle();
    virtual ~UnoHandle();
    UnoHandle(const UnoHandle&) = delete;
    UnoHandle& operator=(const UnoHandle&) = delete;

    // Drops the UNO values this object holds; calls on it fail afterwards.
    virtual void ReleaseUno() = 0;
    static void ReleaseAll();
};

// A UNO object. Its members are the typed calls of UnoMembers.cpp whose
// interface the object supports.
class UnoObject final : public IDispatch, public UnoHandle {
public:
    explicit UnoObject(css::uno::Reference<css::uno::XInterface> object);
    Variant Invoke(std::string_view member, InvokeKind kind, std::vector<Variant> args) override;
    void ReleaseUno() override { object_.clear(); }
    // EOleError once released.
    const css::uno::Reference<css::uno::XInterface>& Object() const;

private:
    css::uno::Reference<css::uno::XInterface> object_;
};

// A "com.sun.star.beans.PropertyValue" with its "Name" and "Value".
class PropertyValueObject final : public DispatchObject, public UnoHandle {
public:
    PropertyValueObject();
    void ReleaseUno() override { value_ = css::beans::PropertyValue(); }
    const css::beans::PropertyValue& Value() const { return value_; }

private:
    css::beans::PropertyValue value_;
};

// The object as a Variant; a null reference gives the empty Variant.
Variant Wrap(const css::uno::Reference<css::uno::XInterface>& object);

// The UNO object that a Variant holds; EOleError when it holds none.
css::uno::Reference<css::uno::XInterface> UnwrapObject(const Variant& value);

// Carries out a member on a UNO object (UnoMembers.cpp). A member may take
// what it is given (setDataArray empties its rows as it turns them).
Variant RunUnoMember(const css::uno::Reference<css::uno::XInterface>& object, std::string_view member, InvokeKind kind,
                     std::vector<Variant>& args);
