#pragma once
// A message box would stop the benchmark (nobody answers it offscreen):
// while this lives every modal box is closed as it appears and its text
// kept, so that a run that showed one can fail with what it said.

#include <QObject>
#include <QTimer>
#include <string>
#include <vector>

class ModalBoxCloser : public QObject {
public:
    ModalBoxCloser();
    // Raises Exception with the texts of the boxes shown since the last call.
    void ThrowIfShown(const std::string& what);

private:
    void Poll();
    QTimer timer_;
    std::vector<std::string> texts_;
};
