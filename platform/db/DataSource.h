#pragma once
// The link between a data set and the controls that show it.

#include <utility>
#include <vector>

#include "platform/db/DataEvent.h"

class TMyQuery;

// Joins a data set to the controls that show it.
class TDataSource {
public:
    TDataSource() = default;
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    TMyQuery* DataSet() const { return dataSet_; }
    void SetDataSet(TMyQuery* dataSet);

    // Controls listen here; they are told what the data set tells (its own
    // Destroying as DataSetChanged), and Destroying when this data source
    // goes: a listener then lets go of it, whichever is destroyed first.
    int AddListener(TDataEventHandler handler);
    void RemoveListener(int id);

private:
    void OnDataEvent(TDataEvent event);
    void Forward(TDataEvent event);
    TMyQuery* dataSet_ = nullptr;
    int linkId_ = -1;
    std::vector<std::pair<int, TDataEventHandler>> listeners_;
    int nextId_ = 0;
};
