// The members that the plug-in's objects carry out, each with the typed UNO
// call that does it. An object has a member when it supports the member's
// interface. Nothing goes through com.sun.star.script.Invocation: calling an
// unknown name through it ends the connection; here it raises EOleError.
#include <algorithm>
#include <future>
#include <string>
#include <utility>

#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDispatchHelper.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include "platform/automation/office/OfficeProvider.h"
#include "platform/automation/office/UnoObjects.h"
#include "platform/automation/office/UnoValues.h"

using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::XInterface;

namespace {

using Args = std::vector<Variant>;

// The object lacks the interface of the member tried: another member of the
// same name may fit, else the name is unknown to it.
struct NotSupported {};

template <class I>
Reference<I> Target(const Reference<XInterface>& object) {
    Reference<I> typed(object, UNO_QUERY);
    if (!typed.is()) throw NotSupported{};
    return typed;
}

template <class I>
Reference<I> ObjectArgument(const Variant& value) {
    Reference<I> typed(UnwrapObject(value), UNO_QUERY);
    if (!typed.is()) throw EOleError("Type mismatch: the object passed is not of the kind expected");
    return typed;
}

rtl::OUString Text(const Variant& value) { return ToUno(value.AsString()); }

Variant Property(const Reference<XInterface>& object, const char* name) {
    return FromAny(Target<css::beans::XPropertySet>(object)->getPropertyValue(rtl::OUString::createFromAscii(name)));
}

void SetProperty(const Reference<XInterface>& object, const char* name, const Any& value) {
    Target<css::beans::XPropertySet>(object)->setPropertyValue(rtl::OUString::createFromAscii(name), value);
}

Variant CreateInstance(const Reference<XInterface>& object, Args& a) {
    const auto instance = Target<css::lang::XMultiServiceFactory>(object)->createInstance(Text(a[0]));
    if (!instance.is()) throw EOleError("LibreOffice cannot create \"" + a[0].AsString() + "\"");
    return Wrap(instance);
}

// UNO has no such call: a structure built here is the same structure.
Variant BridgeGetStruct(const Reference<XInterface>& object, Args& a) {
    Target<css::lang::XMultiServiceFactory>(object);
    if (a[0].AsString() != "com.sun.star.beans.PropertyValue")
        throw EOleError("Unknown structure \"" + a[0].AsString() + "\"");
    return Variant(std::shared_ptr<IDispatch>(std::make_shared<PropertyValueObject>()));
}

Variant ExecuteDispatch(const Reference<XInterface>& object, Args& a) {
    return FromAny(Target<css::frame::XDispatchHelper>(object)->executeDispatch(
        ObjectArgument<css::frame::XDispatchProvider>(a[0]), Text(a[1]), Text(a[2]), a[3].AsInteger(),
        ToPropertyValues(a[4])));
}

// Whether every row has as many values as the range has columns, and there
// are as many rows as it has rows.
bool FitsRange(const std::vector<Variant>& rows, const css::table::CellRangeAddress& range) {
    if (rows.size() != static_cast<size_t>(range.EndRow - range.StartRow + 1)) return false;
    const auto columns = static_cast<size_t>(range.EndColumn - range.StartColumn + 1);
    for (const Variant& row : rows)
        if (row.AsArray().Elements().size() != columns) return false;
    return true;
}

// Rows that fit the range of cells go to the office a block at a time,
// each through its own part of the range, turned into UNO values and let go
// after: the whole array never exists in UNO values at once, nor the whole
// call marshalled for the pipe, which for a long list would hold it twice
// more. While one block is on its way the program turns the next.
//
// Only one thread speaks to the office at any moment: the block's own
// thread takes its part of the range, sends it and lets the part go, and
// the next block leaves only when that thread has ended. When the office
// dies, the one thread in a call meets the dying bridge alone; two threads
// meeting it at once (the caller taking the next part while another thread
// sent) crashed inside the bridge's own exception handling. A failed block
// raises its error in the caller, and nothing more is sent.
class BlockSender {
public:
    BlockSender(Reference<css::table::XCellRange> cells, size_t columns)
        : cells_(std::move(cells)), lastColumn_(static_cast<sal_Int32>(columns) - 1) {}
    BlockSender(const BlockSender&) = delete;
    BlockSender& operator=(const BlockSender&) = delete;
    // A block still on its way is waited for, its outcome dropped: the
    // caller is leaving with an error of its own.
    ~BlockSender() {
        if (sending_.valid()) sending_.wait();
    }

    // The block for the rows from first on, sent once the one before it has
    // gone; raises what the one before raised.
    void Send(size_t first, css::uno::Sequence<css::uno::Sequence<Any>> data) {
        Finish();
        const auto top = static_cast<sal_Int32>(first);
        sending_ = std::async(std::launch::async,
                              [cells = cells_, lastColumn = lastColumn_, top, data = std::move(data)] {
                                  const Reference<css::sheet::XCellRangeData> part(
                                      cells->getCellRangeByPosition(0, top, lastColumn, top + data.getLength() - 1),
                                      css::uno::UNO_QUERY_THROW);
                                  part->setDataArray(data);
                              });
    }

    // Waits for the last block; raises what its call raised.
    void Finish() {
        if (sending_.valid()) sending_.get();
    }

private:
    Reference<css::table::XCellRange> cells_;
    sal_Int32 lastColumn_;
    std::future<void> sending_;
};

const auto BlockRows = static_cast<size_t>(OfficeDataArrayBlockRows);

void SetDataArrayInBlocks(const Reference<css::table::XCellRange>& cells, std::vector<Variant>& rows) {
    BlockSender sender(cells, rows[0].AsArray().Elements().size());
    for (size_t first = 0; first < rows.size(); first += BlockRows)
        sender.Send(first, TakeDataRows(rows, first, std::min(first + BlockRows, rows.size())));
    sender.Finish();
}

// "1 row", "2 rows".
std::string Count(size_t count, const char* what) {
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// A data array whose rows are made as they are read (VarArray::FromRows)
// is taken a block at a time: its rows made and checked, the block turned
// into UNO values and sent while the next is made, so that the array is
// never held whole. Its number of rows must be the range's; a row that is
// wrong raises when it is made, the blocks before it written already.
void SetDataArrayAsMade(const Reference<css::table::XCellRange>& cells, const css::table::CellRangeAddress& range,
                        VarArray& rows) {
    if (rows.DimCount() != 1) throw EOleError("Type mismatch: a one-dimensional array was expected");
    const auto rangeRows = static_cast<size_t>(range.EndRow - range.StartRow + 1);
    const auto columns = static_cast<size_t>(range.EndColumn - range.StartColumn + 1);
    if (rows.Count() != rangeRows)
        throw EOleError("setDataArray: " + Count(rows.Count(), "row") + " for a range of " + Count(rangeRows, "row"));
    BlockSender sender(cells, columns);
    std::vector<Variant> block;
    size_t first = 0;
    const auto send = [&] {
        sender.Send(first, TakeDataRows(block, 0, block.size()));
        first += block.size();
        block.clear();
    };
    rows.TakeRows([&](int32_t index, std::vector<Variant>& row) {
        const size_t values = CheckedDataRow(row[0], index).size();
        if (values != columns)
            throw EOleError("setDataArray: row " + std::to_string(index) + " has " + Count(values, "value") +
                            " for a range of " + Count(columns, "column"));
        block.push_back(std::move(row[0]));
        if (block.size() == BlockRows) send();
    });
    if (!block.empty()) send();
    sender.Finish();
}

// An ordinary data array is checked whole first, so that a wrong value
// raises before anything is written; one that does not fit the range goes
// in one call, which the office refuses.
Variant SetDataArray(const Reference<XInterface>& object, Args& a) {
    const auto range = Target<css::sheet::XCellRangeData>(object);
    const Reference<css::table::XCellRange> cells(object, UNO_QUERY);
    const Reference<css::sheet::XCellRangeAddressable> addressable(object, UNO_QUERY);
    const bool ranged = cells.is() && addressable.is();
    if (ranged && a[0].VarType() == varArray && a[0].AsArray().HasUnreadRows()) {
        SetDataArrayAsMade(cells, addressable->getRangeAddress(), a[0].AsArray());
        return Variant();
    }
    std::vector<Variant>& rows = CheckedDataRows(a[0]);
    if (rows.size() > BlockRows && ranged && FitsRange(rows, addressable->getRangeAddress()))
        SetDataArrayInBlocks(cells, rows);
    else range->setDataArray(TakeDataRows(rows, 0, rows.size()));
    return Variant();
}

// Call: a method, or a property get; Put: a property put.
enum class Access { Call, Put };

struct Member {
    const char* Name;
    Access Kind;
    size_t ArgumentCount;
    Variant (*Run)(const Reference<XInterface>& object, Args& args);
};

using O = const Reference<XInterface>&;

const Member Members[] = {
    // service manager
    {"createInstance", Access::Call, 1, CreateInstance},
    {"Bridge_GetStruct", Access::Call, 1, BridgeGetStruct},
    // desktop
    {"LoadComponentFromURL", Access::Call, 4,
     [](O o, Args& a) {
         return Wrap(Target<css::frame::XComponentLoader>(o)->loadComponentFromURL(
             Text(a[0]), Text(a[1]), a[2].AsInteger(), ToPropertyValues(a[3])));
     }},
    // document
    {"Sheets", Access::Call, 0,
     [](O o, Args&) { return Wrap(Target<css::sheet::XSpreadsheetDocument>(o)->getSheets()); }},
    {"getCurrentController", Access::Call, 0,
     [](O o, Args&) { return Wrap(Target<css::frame::XModel>(o)->getCurrentController()); }},
    // sheets
    {"getByIndex", Access::Call, 1,
     [](O o, Args& a) { return FromAny(Target<css::container::XIndexAccess>(o)->getByIndex(a[0].AsInteger())); }},
    // sheet
    {"getCellRangeByPosition", Access::Call, 4,
     [](O o, Args& a) {
         return Wrap(Target<css::table::XCellRange>(o)->getCellRangeByPosition(a[0].AsInteger(), a[1].AsInteger(),
                                                                               a[2].AsInteger(), a[3].AsInteger()));
     }},
    {"GetColumns", Access::Call, 0,
     [](O o, Args&) { return Wrap(Target<css::table::XColumnRowRange>(o)->getColumns()); }},
    // cell range
    {"setDataArray", Access::Call, 1, SetDataArray},
    // controller
    {"GetActiveSheet", Access::Call, 0,
     [](O o, Args&) { return Wrap(Target<css::sheet::XSpreadsheetView>(o)->getActiveSheet()); }},
    {"getFrame", Access::Call, 0, [](O o, Args&) { return Wrap(Target<css::frame::XController>(o)->getFrame()); }},
    // columns
    {"OptimalWidth", Access::Put, 1,
     [](O o, Args& a) {
         SetProperty(o, "OptimalWidth", Any(a[0].AsBoolean()));
         return Variant();
     }},
    // frame
    {"getContainerWindow", Access::Call, 0,
     [](O o, Args&) { return Wrap(Target<css::frame::XFrame>(o)->getContainerWindow()); }},
    // window
    {"setVisible", Access::Call, 1,
     [](O o, Args& a) {
         Target<css::awt::XWindow>(o)->setVisible(a[0].AsBoolean());
         return Variant();
     }},
    // dispatch helper
    {"executeDispatch", Access::Call, 5, ExecuteDispatch},

    // Reading back, for the tests: cells, their formats, the selection,
    // column widths.
    {"getCellByPosition", Access::Call, 2,
     [](O o, Args& a) {
         return Wrap(Target<css::table::XCellRange>(o)->getCellByPosition(a[0].AsInteger(), a[1].AsInteger()));
     }},
    {"getString", Access::Call, 0,
     [](O o, Args&) { return Variant(FromUno(Target<css::text::XTextRange>(o)->getString())); }},
    {"getValue", Access::Call, 0, [](O o, Args&) { return Variant(Target<css::table::XCell>(o)->getValue()); }},
    {"getType", Access::Call, 0,
     [](O o, Args&) { return Variant(static_cast<int32_t>(Target<css::table::XCell>(o)->getType())); }},
    {"NumberFormat", Access::Call, 0, [](O o, Args&) { return Property(o, "NumberFormat"); }},
    {"AbsoluteName", Access::Call, 0, [](O o, Args&) { return Property(o, "AbsoluteName"); }},
    {"Width", Access::Call, 0, [](O o, Args&) { return Property(o, "Width"); }},
    {"getSelection", Access::Call, 0,
     [](O o, Args&) { return FromAny(Target<css::view::XSelectionSupplier>(o)->getSelection()); }},
};

// For messages: the implementation's name, as far as the object tells it.
std::string ClassName(const Reference<XInterface>& object) {
    try {
        const Reference<css::lang::XServiceInfo> info(object, UNO_QUERY);
        if (info.is()) return FromUno(info->getImplementationName());
    } catch (const css::uno::Exception&) {
    }
    return "a LibreOffice object";
}

}  // namespace

Variant RunUnoMember(const Reference<XInterface>& object, std::string_view member, InvokeKind kind,
                     std::vector<Variant>& args) {
    const Access access = kind == InvokeKind::PropertyPut ? Access::Put : Access::Call;
    const std::string name = LowerCaseName(member);
    bool wrongCount = false;
    for (const Member& candidate : Members) {
        if (candidate.Kind != access || LowerCaseName(candidate.Name) != name) continue;
        if (candidate.ArgumentCount != args.size()) {
            wrongCount = true;
            continue;
        }
        try {
            return candidate.Run(object, args);
        } catch (const NotSupported&) {
        }
    }
    throw EOleError((wrongCount ? "Wrong number of arguments for \"" : "Unknown member \"") + std::string(member) +
                    "\" of " + ClassName(object));
}
