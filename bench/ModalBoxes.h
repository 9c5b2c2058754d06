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
    // answerYes: a box that asks is answered Yes instead of closed.
    explicit ModalBoxCloser(bool answerYes = false);
    // Raises Exception with the texts of the boxes shown since the last call.
    void ThrowIfShown(const std::string& what);
    // The texts of the boxes shown since the last call.
    std::vector<std::string> Take();

private:
    void Poll();
    QTimer timer_;
    std::vector<std::string> texts_;
    bool answerYes_;
};
