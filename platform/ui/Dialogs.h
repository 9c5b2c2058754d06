#pragma once
// The application's modal message boxes, its plain message dialog and its
// default error report; the title they carry; Qt's own translations.

#include <exception>
#include <string>

#include "platform/sys/SysUtils.h"

// Message-box styles: sums of the flags below.
enum : int {
    MB_OK = 0,
    MB_YESNO = 4,
    MB_ICONERROR = 16,
    MB_ICONQUESTION = 32,
    MB_ICONWARNING = 48,
    MB_ICONINFORMATION = 64,
    MB_DEFBUTTON2 = 256
};
// What a box returns: the button pressed.
enum : int { IDOK = 1, IDYES = 6, IDNO = 7 };

// The caption of the plain message dialog and of the default error report.
// Qt's application display name is left unset, so that every window title
// reaches the window manager as it was given.
void SetApplicationTitle(const std::string& title);
std::string ApplicationTitle();

// A modal box with the text (CR LF, or a lone CR, starts a new line), the
// caption and the style; returns the button pressed. The box keeps the text,
// caption and style it was given in its properties "amvText", "amvCaption"
// and "amvStyle", for whoever needs to check what it showed.
int MessageBox(const std::string& text, const std::string& caption, int style);

// The plain message dialog: OK, no icon, the application title as caption.
void ShowMessage(const std::string& text);

// The default error report: error icon, the message, the application title.
void ShowException(const std::exception& error);

// Runs an event handler so that no exception reaches Qt: the silent abort is
// dropped, every other error goes to the default error report.
template <class F>
void HandleEvent(F&& handler) noexcept {
    try {
        handler();
    } catch (const EAbort&) {
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(Exception("Erro desconhecido"));
    }
}

// Loads Qt's own Brazilian Portuguese translation whatever the locale: the
// program speaks Portuguese, so its buttons read "Sim" and "Não" under C or
// English too. Numbers and dates still follow the user's locale. Returns
// false when the translation is not installed (qt6-translations-l10n).
bool InstallQtTranslations();
