#pragma once
// The provider "com.sun.star.ServiceManager": LibreOffice reached over UNO,
// through a plug-in loaded on first use.

// Registers the provider; creating it loads the plug-in and starts the office.
void RegisterOfficeProvider();
