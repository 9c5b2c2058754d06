/*
 * Relays a data set's events to the listening controls. SetDataSet moves the subscription, kept in
 * linkId_, from one data set to the next, and OnDataEvent hands on what arrives. When the data set
 * goes first, both are reset, so the destructor does not call into it.
 */
#include "platform/db/MyQuery.h"
#include "platform/db/DataSource.h"

TDataSource::~TDataSource() {
    if (dataSet_) dataSet_->RemoveDataLink(linkId_);
    Forward(TDataEvent::Destroying);  // the controls let go of this data source
}

void TDataSource::SetDataSet(TMyQuery* dataSet) {
    if (dataSet == dataSet_) return;
    if (dataSet_) dataSet_->RemoveDataLink(linkId_);
    dataSet_ = dataSet;
    linkId_ = dataSet_ ? dataSet_->AddDataLink([this](TDataEvent e) { OnDataEvent(e); }) : -1;
    Forward(TDataEvent::DataSetChanged);
}

int TDataSource::AddListener(TDataEventHandler handler) {
    listeners_.emplace_back(nextId_, std::move(handler));
    return nextId_++;
}

void TDataSource::RemoveListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void TDataSource::OnDataEvent(TDataEvent event) {
    if (event == TDataEvent::Destroying) {  // the data set goes away before its data source
        dataSet_ = nullptr;
        linkId_ = -1;
        event = TDataEvent::DataSetChanged;
    }
    Forward(event);
}

void TDataSource::Forward(TDataEvent event) {
    // A copy is walked, so a handler may add or remove listeners during the event.
    const auto listeners = listeners_;
    for (const auto& l : listeners) l.second(event);
}
