#pragma once
// The provider "com.sun.star.ServiceManager": LibreOffice reached over UNO,
// through a plug-in loaded on first use.

// Registers the provider; creating it loads the plug-in and starts the office.
void RegisterOfficeProvider();

// The process id of the soffice that the provider started, 0 when it started
// none (or the office it started has ended). The office is left running on
// purpose, with the user's document in it; tests end it by this id.
int OfficeProcessId();

// Releases every UNO reference of the provider. Runs by itself when the
// program exits; objects handed out before fail afterwards.
void ShutdownOfficeProvider();

// setDataArray on a cell range sends its rows to the office in blocks of
// this many rows, one call each, so that a long list is never held whole in
// UNO values, nor marshalled whole for the pipe.
inline constexpr int OfficeDataArrayBlockRows = 5000;
