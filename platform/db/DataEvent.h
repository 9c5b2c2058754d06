#pragma once
// What a data set tells the controls attached to it.

#include <functional>

enum class TDataEvent { DataSetChanged, RecordChanged, Destroying };
using TDataEventHandler = std::function<void(TDataEvent)>;
