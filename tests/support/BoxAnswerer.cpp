#include "tests/support/BoxAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>

namespace {
constexpr const char* kAnswered = "amvAnswered";
}

BoxAnswerer::BoxAnswerer(std::vector<QMessageBox::StandardButton> answers) : answers_(std::move(answers)) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, this, &BoxAnswerer::Poll);
    timer_.start();
}

BoxAnswerer::~BoxAnswerer() { timer_.stop(); }

std::vector<std::string> BoxAnswerer::Texts() const {
    std::vector<std::string> texts;
    for (const ShownBox& box : boxes_) texts.push_back(box.Text);
    return texts;
}

void BoxAnswerer::Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || box->property(kAnswered).toBool()) return;
    box->setProperty(kAnswered, true);

    ShownBox shown;
    shown.Text = box->property("amvText").toString().toStdString();
    shown.Caption = box->property("amvCaption").toString().toStdString();
    shown.Style = box->property("amvStyle").isValid() ? box->property("amvStyle").toInt() : -1;
    shown.WaitCursor = QApplication::overrideCursor() != nullptr;
    if (QPushButton* def = box->defaultButton()) shown.DefaultButton = box->standardButton(def);

    const size_t index = boxes_.size();
    QAbstractButton* button = index < answers_.size() ? box->button(answers_[index]) : nullptr;
    if (!button) button = box->defaultButton();
    if (!button && !box->buttons().isEmpty()) button = box->buttons().first();
    shown.Pressed = button ? box->standardButton(button) : QMessageBox::NoButton;
    boxes_.push_back(shown);
    if (button) button->click();
}
