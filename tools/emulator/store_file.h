// The record sets, their probes, the accounts, directional groups, alerts, events and
// notifications kept in a JSON file (--store), so that a trial survives a restart:
// {"rrsets":[{"zone","ownerName","rrtype","ttl","rdata","profile"}...],
// "probes":[{"zone","ownerName","probe"}...], "accounts":[...],
// "dirgroups":[{"account","kind","group"}...],
// "pool_items":[{"zone","ownerName","rrtype","collection","item"}...]}, the admin store's form.
#pragma once

#include <string>

#include "state.h"

namespace emulator {

// Fills the state's store, directory and pool items from `path`; a file that does not exist yet
// leaves them as they are. False, with `error` set, when the file cannot be read or is not such
// a document.
bool LoadStoreFile(const std::string& path, State& state, std::string& error);

// Writes the store to state.store_file (whole, through a temporary file and a rename) when the
// emulator keeps one; a failure is logged and the emulator goes on in memory.
void KeepStore(const State& state);

}  // namespace emulator
