#pragma once
// Makes every installed window reachable by its command name.
void registerLedgerWindows();
