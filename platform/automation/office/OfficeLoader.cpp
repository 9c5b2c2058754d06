#include "platform/automation/office/OfficeProvider.h"

void RegisterOfficeProvider() {}
