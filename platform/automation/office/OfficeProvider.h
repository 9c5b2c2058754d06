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
//
// Its data array is a one-dimensional array of rows, each a one-dimensional
// array of texts and numbers; a wrong value is an EOleError naming its row
// and what is wrong. In an ordinary array every row is checked before
// anything is written, and one that does not fit the range goes to the
// office whole, which refuses it (an EOleError with the office's message).
// An array whose rows are made as they are read (VarArray::FromRows) is
// taken a block at a time, its rows made while the block before is sent, so
// that it is never held whole: its number of rows is checked first, but a
// wrong value, or a row of other than the range's columns (an EOleError
// naming it), can raise only at its own block, the blocks before it written
// already.
inline constexpr int OfficeDataArrayBlockRows = 5000;
