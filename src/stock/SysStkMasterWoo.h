#pragma once

// The stock item's web-shop product tables and notification rows (part of the stock master
// handler). Every routine works on the trigger row's item for the service's web-shop
// application sAppID and queues its statements in SQL buffer 1, so they commit with the
// item's batch or not at all.
namespace SysStkMaster {

// Replaces the item's rows of the eight product tables with head office's (each table read
// first, then its delete and inserts queued), then queues the notification rows when system
// parameter "222" of the trigger row's company and branch is "Y". The first table that cannot
// be read ends it with false.
bool stkms_WooProductTables();

// One OnlineSvrTrig row per active web-shop application for the trigger row's change.
bool stkms_WriteOnlineSvrTrig();

}  // namespace SysStkMaster
