/*
 * Watches from a timer for an open modal QMessageBox, records what it shows and clicks the button
 * scripted for it. This works because a modal box runs an event loop of its own while the call
 * that showed it is blocked, so the timer still fires. The number of boxes recorded so far is also
 * the index of the next answer, so the two lists advance together.
 */
#include "tests/support/BoxAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace {
constexpr const char* kAnswered = "amvAnswered";

// A value without a key in the enumerator, for which valueToKey returns null, is written as its
// number.
QByteArray ButtonName(QMessageBox::StandardButton button) {
    const QMetaObject& meta = QMessageBox::staticMetaObject;
    const char* key = meta.enumerator(meta.indexOfEnumerator("StandardButtons")).valueToKey(button);
    return key ? QByteArray(key) : QByteArray::number(int(button));
}

// Fails the running test without returning from here: the box must still
// be closed, or the call that showed it never returns.
void FailNotOnBox(QMessageBox::StandardButton answer, const QMessageBox& box) {
    QByteArrayList buttons;
    for (QAbstractButton* b : box.buttons()) buttons << ButtonName(box.standardButton(b));
    const QByteArray message = "The scripted answer " + ButtonName(answer) + " is not a button of the box \"" +
                               box.property("amvText").toString().toUtf8() + "\" (its buttons: " + buttons.join(", ") +
                               ")";
    QTest::qFail(message.constData(), __FILE__, __LINE__);
}
}  // namespace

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
    // The mark sits on the box itself, so a later tick that meets the same box neither records it
    // twice nor uses up a second answer.
    box->setProperty(kAnswered, true);

    ShownBox shown;
    shown.Text = box->property("amvText").toString().toStdString();
    shown.Caption = box->property("amvCaption").toString().toStdString();
    // -1 tells a box that carries no style from one whose style is 0.
    shown.Style = box->property("amvStyle").isValid() ? box->property("amvStyle").toInt() : -1;
    shown.WaitCursor = QApplication::overrideCursor() != nullptr;
    if (QPushButton* def = box->defaultButton()) shown.DefaultButton = box->standardButton(def);

    const size_t index = boxes_.size();
    QAbstractButton* button = nullptr;
    if (index < answers_.size()) {
        button = box->button(answers_[index]);
        if (!button) FailNotOnBox(answers_[index], *box);
    }
    // Reached both when the answers ran out and when the scripted one is not on the box. The first
    // button is the last resort for a box without a default.
    if (!button) button = box->defaultButton();
    if (!button && !box->buttons().isEmpty()) button = box->buttons().first();
    shown.Pressed = button ? box->standardButton(button) : QMessageBox::NoButton;
    // Stored before the click, so whatever the click sets off finds this box already counted.
    boxes_.push_back(shown);
    if (button) button->click();
}
