/*
 * Registers the Excel provider, then the office provider, in the shared table.
 */
#include "platform/automation/Automation.h"
#include "platform/automation/excel/ExcelApplication.h"
#include "platform/automation/office/OfficeProvider.h"

void RegisterStandardAutomationProviders() {
    RegisterExcelProvider();
    RegisterOfficeProvider();
}
