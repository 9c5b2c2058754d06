/*
 * Turns every message into one modal Qt box: ShowMessage and ShowException go through MessageBox
 * with the title kept here as caption. MessageBox splits the style number into icon, buttons and
 * default button, then waits in exec() for the answer. The boxes and InstallQtTranslations need
 * the Qt application to exist already.
 */
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

namespace {

QString Lines(const std::string& text) {
    QString s = QString::fromStdString(text);
    // The pair is replaced first; otherwise the CR and the LF of one line end would each count and
    // leave a blank line.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

QMessageBox::Icon IconOf(int style) {
    // The icon sits in bits 4 to 7: style 292 (4 + 32 + 256) masks to 32, the question. The values
    // are compared whole because 48 is also 16 + 32.
    switch (style & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// Kept here, not as Qt's application display name: on X11 Qt appends that
// name to every window title that does not already end with it, and a
// box's caption must reach the window manager exactly as given.
std::string& Title() {
    static std::string title;
    return title;
}

}  // namespace

void SetApplicationTitle(const std::string& title) { Title() = title; }

std::string ApplicationTitle() { return Title(); }

int MessageBox(const std::string& text, const std::string& caption, int style) {
    QMessageBox box(IconOf(style), QString::fromStdString(caption), Lines(text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText);
    // Stores the text as given, before Lines() changes its line ends.
    box.setProperty("amvText", QString::fromStdString(text));
    box.setProperty("amvCaption", QString::fromStdString(caption));
    box.setProperty("amvStyle", style);
    if ((style & 0x0F) == MB_YESNO) {
        QPushButton* yes = box.addButton(QMessageBox::Yes);
        QPushButton* no = box.addButton(QMessageBox::No);
        box.setDefaultButton((style & MB_DEFBUTTON2) ? no : yes);
        box.exec();
        // Anything but a click on Yes counts as No, including closing the box.
        return box.clickedButton() == yes ? IDYES : IDNO;
    }
    box.setDefaultButton(box.addButton(QMessageBox::Ok));
    box.exec();
    return IDOK;
}

void ShowMessage(const std::string& text) { MessageBox(text, ApplicationTitle(), MB_OK); }

void ShowException(const std::exception& error) { MessageBox(error.what(), ApplicationTitle(), MB_ICONERROR); }

bool InstallQtTranslations() {
    auto* translator = new QTranslator(qApp);
    if (translator->load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        return true;
    }
    // Otherwise the unused translator would stay with the application until it ends.
    delete translator;
    return false;
}
