/*
 * Polls on a timer for the active modal widget, keeps its text and dismisses it, which lets the
 * code waiting on that box go on. Callers then collect the texts through Take or ThrowIfShown, and
 * both leave the list empty.
 */
#include "bench/ModalBoxes.h"

#include <QApplication>
#include <QDialog>
#include <QAbstractButton>
#include <QMessageBox>
#include <utility>

#include "platform/sys/SysUtils.h"

ModalBoxCloser::ModalBoxCloser(bool answerYes) : answerYes_(answerYes) {
    connect(&timer_, &QTimer::timeout, this, &ModalBoxCloser::Poll);
    timer_.start(50);
}

void ModalBoxCloser::Poll() {
    QWidget* box = QApplication::activeModalWidget();
    if (!box) return;
    const auto* message = qobject_cast<QMessageBox*>(box);
    texts_.push_back(message ? message->text().toStdString() : box->windowTitle().toStdString());
    // A message box without a Yes button is rejected even when answerYes_ is set.
    if (QAbstractButton* yes = message ? message->button(QMessageBox::Yes) : nullptr; yes && answerYes_) yes->click();
    else if (auto* dialog = qobject_cast<QDialog*>(box)) dialog->done(QDialog::Rejected);
    else box->close();
}

std::vector<std::string> ModalBoxCloser::Take() { return std::exchange(texts_, {}); }

void ModalBoxCloser::ThrowIfShown(const std::string& what) {
    if (texts_.empty()) return;
    std::string shown;
    for (const std::string& text : texts_) shown += "\n  " + text;
    // Emptied before the throw, so the next call does not report these boxes again.
    texts_.clear();
    throw Exception(what + " showed a message box:" + shown);
}
