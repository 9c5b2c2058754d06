#pragma once
// Answers the application's modal message boxes while a test's call runs,
// and records what each box showed. Arm it before the call; check what it
// recorded after the call returns (a failed check while a box is open would
// leave the box open and hang the test).
//
//   BoxAnswerer caixas({QMessageBox::No});
//   ExportarGrade(grade);
//   QCOMPARE(caixas.Boxes().size(), size_t(1));
//   QCOMPARE(caixas.Boxes()[0].Caption, std::string("Confirmação..."));

#include <QMessageBox>
#include <QObject>
#include <QTimer>
#include <string>
#include <vector>

struct ShownBox {
    std::string Text;     // as the program passed it ("amvText"), UTF-8
    std::string Caption;  // "amvCaption"
    int Style = -1;       // "amvStyle": the sum of the MB_ flags
    QMessageBox::StandardButton DefaultButton = QMessageBox::NoButton;
    QMessageBox::StandardButton Pressed = QMessageBox::NoButton;
    bool WaitCursor = false;  // an application override cursor was up while it showed
};

class BoxAnswerer : public QObject {
public:
    // Each box is answered with the next of the answers; a box met after the
    // answers ran out gets its default button (as Enter would). An answer
    // that is not a button of its box fails the running test (the box is
    // then closed with its default button, so the call still returns).
    explicit BoxAnswerer(std::vector<QMessageBox::StandardButton> answers = {});
    ~BoxAnswerer() override;

    const std::vector<ShownBox>& Boxes() const { return boxes_; }
    // The texts of the boxes shown, in order.
    std::vector<std::string> Texts() const;

private:
    void Poll();

    std::vector<QMessageBox::StandardButton> answers_;
    std::vector<ShownBox> boxes_;
    QTimer timer_;
};
